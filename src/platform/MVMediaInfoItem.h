#pragma once

#include <QMap>
#include <QtGlobal>
#include <QString>

#include <cstdint>

// What a probed file holds.
enum MVMediaType : int {
    MVMediaTypeVideo = 0,
    MVMediaTypeAudio = 1, // audio only
};

// A rational such as a display or sample aspect ratio; num 0 means none.
struct MVRatio {
    int32_t num = 0;
    int32_t den = 0;
    bool operator==(const MVRatio&) const = default;
};

// What probing learned about a media file. Everything but the path is filled
// in by MVMediaInfo::dumpMediaInfo and read-only for the rest of the system.
class MVMediaInfoItem {
public:
    MVMediaInfoItem() = default;
    virtual ~MVMediaInfoItem() = default;

    QString filePath() const { return m_filePath; }
    void setFilePath(const QString& path) { m_filePath = path; }

    double duration() const { return m_facts.duration; }
    double startTime() const { return m_facts.startTime; }
    double videoDuration() const { return m_facts.videoDuration; }
    double audioDuration() const { return m_facts.audioDuration; }
    int eumMediaType() const { return m_facts.eumMediaType; }
    int pixWidth() const { return m_facts.pixWidth; }
    int pixHeight() const { return m_facts.pixHeight; }
    int streamCount() const { return m_facts.streamCount; }
    int audioChannels() const { return m_facts.audioChannels; }
    int rotation() const { return m_facts.rotation; }
    MVRatio display_aspect_ratio() const { return m_facts.display_aspect_ratio; }
    MVRatio sample_aspect_ratio() const { return m_facts.sample_aspect_ratio; }
    QString formatName() const { return m_facts.formatName; }
    QString videoCodecName() const { return m_facts.videoCodecName; }
    QString pixfmtName() const { return m_facts.pixfmtName; }
    QString audioCodecName() const { return m_facts.audioCodecName; }
    QString audioSampleFmt() const { return m_facts.audioSampleFmt; }
    double bitrate() const { return m_facts.bitrate; }
    double videoBitrate() const { return m_facts.videoBitrate; }
    double audioBitrate() const { return m_facts.audioBitrate; }
    double videoFps() const { return m_facts.videoFps; }
    double audioSamplerate() const { return m_facts.audioSamplerate; }
    QMap<QString, QString> metaData() const { return m_facts.metaData; }

    // The length of the item's time line, which runs from startTime(): the
    // span in which the file holds pictures or sound. A container may state
    // more (an MP4 whose first picture stands at 10 s states 14 s for 4 s of
    // pictures); its streams know better. Kept and part ranges, the players
    // and the conversion's -ss all count seconds from startTime() on this
    // time line.
    // A stream that starts late ends as late: its span counts from the
    // time line's start.
    double timeLineLength() const
    {
        const double videoEnd = m_facts.videoDuration > 0 ? m_facts.videoOffset + m_facts.videoDuration : 0;
        const double audioEnd = m_facts.audioDuration > 0 ? m_facts.audioOffset + m_facts.audioDuration : 0;
        const double streams = videoEnd > audioEnd ? videoEnd : audioEnd;
        return streams > 0 && streams < m_facts.duration ? streams : m_facts.duration;
    }

    // The probed facts as one value, written by probing only.
    struct Facts {
        double duration = 0;
        double startTime = 0;
        double videoDuration = 0;
        double audioDuration = 0;
        // Where each stream starts, in seconds after startTime.
        double videoOffset = 0;
        double audioOffset = 0;
        int eumMediaType = MVMediaTypeVideo;
        // The picture as ffmpeg hands it to the filters: turned upright by
        // `rotation`, so for a quarter turn the size and both aspect ratios
        // are those of the stored frames swapped.
        int pixWidth = 0;
        int pixHeight = 0;
        int rotation = 0; // clockwise degrees that turn a stored frame upright: 0, 90, 180 or 270
        int streamCount = 0;
        int audioChannels = 0;
        MVRatio display_aspect_ratio;
        MVRatio sample_aspect_ratio;
        QString formatName;
        QString videoCodecName;
        QString pixfmtName;
        QString audioCodecName;
        QString audioSampleFmt;
        double bitrate = 0;      // bit/s
        double videoBitrate = 0; // bit/s
        double audioBitrate = 0; // bit/s
        double videoFps = 0;
        double audioSamplerate = 0; // Hz
        QMap<QString, QString> metaData;
        // The file as it was when it was probed: what tells that it changed
        // since (rewritten, cut short, replaced by another file).
        qint64 fileSize = 0; // 0: not probed
        qint64 fileModifiedNs = 0;
        quint64 fileDevice = 0;
        quint64 fileInode = 0;
        // The video stream ffmpeg converts, by its index in the file; -1 for none.
        int videoStreamIndex = -1;
    };
    const Facts& facts() const { return m_facts; }

protected:
    MVMediaInfoItem(const MVMediaInfoItem&) = default;
    MVMediaInfoItem& operator=(const MVMediaInfoItem&) = default;

private:
    friend class MVMediaInfo;
    QString m_filePath;
    Facts m_facts;
};
