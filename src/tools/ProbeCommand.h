#pragma once

#include <QJsonObject>
#include <QStringList>

class MVMediaInfoItem;

// The probed facts of an item as JSON, under the item's field names.
QJsonObject mediaFactsToJson(const MVMediaInfoItem& item);

// Probes each file and prints one JSON object a line to standard output.
// Returns the number of files that failed.
int runProbeCommand(const QStringList& files);
