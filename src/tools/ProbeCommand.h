#pragma once

#include <QJsonObject>
#include <QStringList>

class MVMediaInfoItem;

// The probed facts of an item as JSON, under the item's field names.
QJsonObject mediaFactsToJson(const MVMediaInfoItem& item);

// Probes each file, and the files a folder gives for conversion, and prints
// one JSON object a line to standard output. Returns the number of files that
// failed; skipped, when given, counts the files of the folders left out for
// their extension.
int runProbeCommand(const QStringList& paths, int* skipped = nullptr);
