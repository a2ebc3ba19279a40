#include "MVMediaInfo.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::ffprobe;
using testsupport::mediaPath;

namespace {

bool isRealVideo(const QJsonObject& s)
{
    return s["codec_type"].toString() == "video" && s["disposition"].toObject()["attached_pic"].toInt() == 0
        && s["width"].toInt() > 0;
}

// ffprobe's streams of one kind, the real pictures only for video.
QList<QJsonObject> streamsOf(const QJsonObject& probe, const QString& type)
{
    QList<QJsonObject> out;
    for (const auto& v : probe["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        if (type == "video" ? isRealVideo(s) : s["codec_type"].toString() == type)
            out << s;
    }
    return out;
}

double number(const QJsonValue& v)
{
    return v.toString().toDouble();
}

bool probe(MVMediaInfoItem& item, const QString& path, QString* error = nullptr)
{
    FFMpegInit();
    item.setFilePath(path);
    return MVMediaInfo::dumpMediaInfo(item, error);
}

} // namespace

class MediaInfoProbe : public testing::TestWithParam<QString> {};

// Our facts agree with ffprobe for every real-world file.
TEST_P(MediaInfoProbe, AgreesWithFfprobe)
{
    const QString path = mediaPath(GetParam());
    MVMediaInfoItem item;
    QString error;
    ASSERT_TRUE(probe(item, path, &error)) << error.toStdString();
    const QJsonObject ref = ffprobe(path);
    ASSERT_FALSE(ref.isEmpty());
    const QJsonObject format = ref["format"].toObject();

    EXPECT_NEAR(item.duration(), number(format["duration"]), 0.001);
    EXPECT_NEAR(item.startTime(), number(format["start_time"]), 0.001);
    EXPECT_EQ(item.streamCount(), format["nb_streams"].toInt());
    EXPECT_EQ(item.formatName(), format["format_name"].toString());
    EXPECT_NEAR(item.bitrate(), number(format["bit_rate"]), 1.0);

    const auto videos = streamsOf(ref, "video");
    const auto audios = streamsOf(ref, "audio");
    EXPECT_EQ(item.eumMediaType(), videos.isEmpty() ? 1 : 0);
    if (!videos.isEmpty()) {
        bool matched = false;
        for (const auto& v : videos)
            matched |= v["width"].toInt() == item.pixWidth() && v["height"].toInt() == item.pixHeight()
                && v["codec_name"].toString() == item.videoCodecName();
        EXPECT_TRUE(matched) << item.pixWidth() << "x" << item.pixHeight() << " "
                             << item.videoCodecName().toStdString();
        EXPECT_GT(item.videoFps(), 0.0);
    } else {
        EXPECT_EQ(item.pixWidth(), 0);
        EXPECT_TRUE(item.videoCodecName().isEmpty());
    }
    if (!audios.isEmpty()) {
        bool matched = false;
        for (const auto& a : audios)
            matched |= a["codec_name"].toString() == item.audioCodecName()
                && a["channels"].toInt() == item.audioChannels()
                && number(a["sample_rate"]) == item.audioSamplerate();
        EXPECT_TRUE(matched) << item.audioCodecName().toStdString() << " " << item.audioChannels() << " "
                             << item.audioSamplerate();
    } else {
        EXPECT_TRUE(item.audioCodecName().isEmpty());
        EXPECT_EQ(item.audioChannels(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(SharedMedia, MediaInfoProbe, testing::ValuesIn(testsupport::allMediaFiles()),
                         [](const testing::TestParamInfo<QString>& info) {
                             QString name = info.param;
                             for (QChar& c : name)
                                 if (!c.isLetterOrNumber())
                                     c = '_';
                             return name.toStdString();
                         });

// The files that carry the cases probing must get right.
struct Expectation {
    const char* file;
    int mediaType;
    int width, height;
    MVRatio sar, dar;
    double startTime;
    int channels;
};

void PrintTo(const Expectation& e, std::ostream* os)
{
    *os << e.file;
}

class MediaInfoCases : public testing::TestWithParam<Expectation> {};

TEST_P(MediaInfoCases, Facts)
{
    const Expectation& e = GetParam();
    MVMediaInfoItem item;
    QString error;
    ASSERT_TRUE(probe(item, mediaPath(e.file), &error)) << error.toStdString();
    EXPECT_EQ(item.eumMediaType(), e.mediaType);
    EXPECT_EQ(item.pixWidth(), e.width);
    EXPECT_EQ(item.pixHeight(), e.height);
    EXPECT_EQ(item.sample_aspect_ratio(), e.sar);
    EXPECT_EQ(item.display_aspect_ratio(), e.dar);
    EXPECT_NEAR(item.startTime(), e.startTime, 0.001);
    EXPECT_EQ(item.audioChannels(), e.channels);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MediaInfoCases,
    testing::Values(
        // Non-zero start times.
        Expectation{"androidx/sample_h264.ts", 0, 854, 480, {0, 0}, {0, 0}, 1.466667, 0},
        Expectation{"androidx/bbb_800x640_768kbps_30fps_avc_2b_firstpts_10_sec.mp4", 0, 800, 640, {1137, 800},
                    {1137, 640}, 10.0, 0},
        // Anamorphic: sample aspect 16:9 on 1:1 storage gives 64:27.
        Expectation{"mp4parse/h264_white_frame_sar_16_9.mp4", 0, 640, 480, {16, 9}, {64, 27}, 0, 0},
        Expectation{"debian/devede/base_pal_wide.mpg", 0, 720, 576, {64, 45}, {16, 9}, 0.24, 2},
        // Rotated files keep their stored pixel size.
        Expectation{"mp4parse/video_rotation_90.mp4", 0, 100, 60, {1, 1}, {5, 3}, 0, 0},
        // Cover art is not video.
        Expectation{"androidx/bear-id3.mp3", 1, 0, 0, {0, 0}, {0, 0}, 0, 2},
        Expectation{"mutagen/has-tags.m4a", 1, 0, 0, {0, 0}, {0, 0}, 0.02322, 2},
        // Video without audio; 5.1 audio.
        Expectation{"androidx/sample_video_only.mp4", 0, 1080, 720, {1, 1}, {3, 2}, 0, 0},
        Expectation{"androidx/opus-5.1.mka", 1, 0, 0, {0, 0}, {0, 0}, -0.007, 6},
        Expectation{"debian/janus/ChID-BLITS-EBU.mp4", 0, 800, 600, {0, 0}, {0, 0}, 0, 6}));

TEST(MediaInfoProbeBitrate, VideoWithoutDeclaredBitrateGetsTheContainersLessAudio)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.mkv");
    testsupport::makeMedia(path, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi",
                                  "-i", "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-b:v", "400k", "-c:a",
                                  "mp2", "-b:a", "128k", "-shortest"});
    MVMediaInfoItem item;
    ASSERT_TRUE(probe(item, path));
    ASSERT_GT(item.bitrate(), 0);
    EXPECT_GT(item.videoBitrate(), 0);
    EXPECT_NEAR(item.videoBitrate(), item.bitrate() - item.audioBitrate(), 1.0);
    EXPECT_DOUBLE_EQ(item.audioBitrate(), 128000);
}

TEST(MediaInfoProbeMetadata, ContainerTagsAreText)
{
    MVMediaInfoItem item;
    ASSERT_TRUE(probe(item, mediaPath("androidx/bear-id3.mp3")));
    EXPECT_EQ(item.metaData().value("artist"), "Test Artist");
    EXPECT_EQ(item.metaData().value("album"), "Test Album");
}
