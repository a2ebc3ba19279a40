#include "ProbeCommand.h"

#include "MVMediaInfo.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {
QJsonArray ratio(MVRatio r)
{
    return QJsonArray{r.num, r.den};
}
} // namespace

QJsonObject mediaFactsToJson(const MVMediaInfoItem& item)
{
    QJsonObject meta;
    const auto metaData = item.metaData();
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

int runProbeCommand(const QStringList& files)
{
    int failures = 0;
    for (const QString& file : files) {
        MVMediaInfoItem item;
        item.setFilePath(QFileInfo(file).absoluteFilePath());
        QString error;
        QJsonObject line;
        if (MVMediaInfo::dumpMediaInfo(item, &error)) {
            line = mediaFactsToJson(item);
        } else {
            ++failures;
            line = QJsonObject{{"filePath", item.filePath()}, {"error", error}};
        }
        const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    return failures;
}
