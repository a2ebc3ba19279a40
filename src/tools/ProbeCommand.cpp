/*
 * Prints the probed facts of files as JSON, one object a line, on standard output. runProbeCommand
 * expands a real folder into the files conversion would take from it and probes everything else as
 * named. Each file gives either its facts from mediaFactsToJson or an object with filePath and
 * error, and each error adds to the failure count that is returned.
 */
#include "ProbeCommand.h"

#include "KTMediaAdder.h"
#include "MVMediaInfo.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {
QJsonArray ratio(MVRatio r)
{
    // A ratio becomes a two-element array, numerator then denominator.
    return QJsonArray{r.num, r.den};
}
} // namespace

QJsonObject mediaFactsToJson(const MVMediaInfoItem& item)
{
    QJsonObject meta;
    const auto metaData = item.metaData();
    // Each metadata entry is copied under its own key, so metaData holds the same keys as the
    // item.
    for (auto it = metaData.cbegin(); it != metaData.cend(); ++it)
        meta.insert(it.key(), it.value());
    return QJsonObject{
        {"filePath", item.filePath()},
        {"duration", item.duration()},
        {"startTime", item.startTime()},
        {"videoDuration", item.videoDuration()},
        {"audioDuration", item.audioDuration()},
        {"eumMediaType", item.eumMediaType()},
        {"pixWidth", item.pixWidth()},
        {"pixHeight", item.pixHeight()},
        {"streamCount", item.streamCount()},
        {"audioChannels", item.audioChannels()},
        {"rotation", item.rotation()},
        {"display_aspect_ratio", ratio(item.display_aspect_ratio())},
        {"sample_aspect_ratio", ratio(item.sample_aspect_ratio())},
        {"formatName", item.formatName()},
        {"videoCodecName", item.videoCodecName()},
        {"pixfmtName", item.pixfmtName()},
        {"audioCodecName", item.audioCodecName()},
        {"audioSampleFmt", item.audioSampleFmt()},
        {"bitrate", item.bitrate()},
        {"videoBitrate", item.videoBitrate()},
        {"audioBitrate", item.audioBitrate()},
        {"videoFps", item.videoFps()},
        {"audioSamplerate", item.audioSamplerate()},
        {"metaData", meta},
    };
}

namespace {
void printJsonLine(const QJsonObject& line)
{
    // Compact output stays on one line, so each object is exactly one line.
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
}
} // namespace

int runProbeCommand(const QStringList& paths, int* skipped)
{
    int failures = 0;
    for (const QString& path : paths) {
        // A folder gives what conversion takes from it; anything else is
        // probed as named, so that its own error is the answer.
        const QFileInfo given(path);
        QStringList files{given.absoluteFilePath()};
        // A symlink to a folder is not expanded: it is probed as named and gets its own error.
        if (given.isDir() && !given.isSymLink()) {
            QList<KTMediaAddFailure> unusable;
            files = KTMediaAdder::collectFiles({path}, &unusable, nullptr, skipped);
            for (const KTMediaAddFailure& f : std::as_const(unusable)) {
                ++failures;
                // Files of the folder that cannot be used are reported with their reason and
                // counted as failures without being probed.
                printJsonLine(QJsonObject{{"filePath", f.path}, {"error", f.reason}});
            }
        }
        for (const QString& file : std::as_const(files)) {
            MVMediaInfoItem item;
            item.setFilePath(file);
            QString error;
            if (MVMediaInfo::dumpMediaInfo(item, &error)) {
                printJsonLine(mediaFactsToJson(item));
            } else {
                ++failures;
                printJsonLine(QJsonObject{{"filePath", item.filePath()}, {"error", error}});
            }
        }
    }
    // printJsonLine does not flush, so the lines are flushed once, after the last file.
    std::fflush(stdout);
    return failures;
}
