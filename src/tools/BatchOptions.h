#pragma once

#include "KTMediaAdder.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

// What velmo-batch was asked to do.
struct BatchOptions {
    QStringList inputs; // files and folders
    QList<KTMediaAddFailure> unusableInputs; // given names that cannot be carried to ffmpeg
    QString profile;    // empty: the default profile of each item's kind
    std::optional<double> trimStart;  // seconds from the beginning of the file
    std::optional<double> trimLength; // seconds
    std::optional<QRectF> crop;       // pixels of the picture as shown
    std::optional<int> aspect;        // 0..3
    QString watermark;
    int jobs = 0;       // 0: the setting
    QString outDir;     // empty: the settings' folders
    bool dryRun = false;

    // Reads "A,B" and "X,Y,W,H" style values in the C locale; false with a
    // message when a value does not read.
    static bool parseNumbers(const QString& text, int count, QList<double>* out);
};
