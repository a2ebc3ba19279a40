#include "MVMediaInfo.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>

#include <cmath>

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

// A stream's size as ffmpeg filters it: ffprobe reports the stored size and,
// apart, the display matrix's rotation; ffmpeg transposes a quarter turn.
QSize uprightSize(const QJsonObject& s)
{
    const QSize stored(s["width"].toInt(), s["height"].toInt());
    for (const auto& v : s["side_data_list"].toArray()) {
        const QJsonValue rotation = v.toObject()["rotation"];
        if (!rotation.isUndefined() && std::abs(qRound(rotation.toDouble())) % 180 == 90)
            return stored.transposed();
    }
    return stored;
}

MVRatio ratio(const QJsonValue& v)
{
    const QStringList parts = v.toString().split(':');
    return parts.size() == 2 ? MVRatio{parts[0].toInt(), parts[1].toInt()} : MVRatio{};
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
            matched |= uprightSize(v) == QSize(item.pixWidth(), item.pixHeight())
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
    int rotation = 0;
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
    EXPECT_EQ(item.rotation(), e.rotation);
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
        // Rotated files: the upright picture, stored as 100x60 and 1080x720.
        Expectation{"mp4parse/video_rotation_90.mp4", 0, 60, 100, {1, 1}, {3, 5}, 0, 0, 90},
        Expectation{"androidx/sample_rotate_and_reflect.mp4", 0, 720, 1080, {1, 1}, {2, 3}, 0, 1, 90},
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

// The turned picture against what ffmpeg really hands its filters, for real
// files and for clips whose display matrix comes from a rotate tag.
struct Turn {
    const char* name;
    const char* file;      // shared media; nullptr for a generated clip
    const char* rotateTag; // the generated clip's rotate tag
    const char* sar;       // the generated clip's sample aspect ratio
    int rotation;          // the clockwise turn ffmpeg gives it
    bool pureTurn;         // turned without a mirror, so frames compare once turned
};

void PrintTo(const Turn& t, std::ostream* os)
{
    *os << t.name;
}

class MediaInfoRotation : public testing::TestWithParam<Turn> {
protected:
    QString frame(const QStringList& before, const QString& path, const QString& name)
    {
        const QString out = dir.filePath(name);
        testsupport::makeMedia(out, before + QStringList{"-i", path, "-frames:v", "1", "-an", "-update", "1"});
        return out;
    }
    QTemporaryDir dir;
};

TEST_P(MediaInfoRotation, DescribesThePictureFfmpegFilters)
{
    const Turn& t = GetParam();
    QString path;
    if (t.file) {
        path = mediaPath(t.file);
    } else {
        const QString plain = dir.filePath("plain.mp4");
        testsupport::makeMedia(plain, {"-f", "lavfi", "-i", "testsrc=size=160x96:rate=10:duration=1", "-vf",
                                       QStringLiteral("setsar=%1").arg(t.sar), "-c:v", "mpeg4", "-q:v", "2"});
        // ffmpeg 5.1 writes a display matrix from a rotate tag when it copies
        // the stream into mp4 (it has no -display_rotation yet).
        path = dir.filePath("turned.mp4");
        testsupport::makeMedia(path, {"-i", plain, "-c", "copy", "-metadata:s:v:0",
                                      QStringLiteral("rotate=%1").arg(t.rotateTag)});
    }
    MVMediaInfoItem item;
    QString error;
    ASSERT_TRUE(probe(item, path, &error)) << error.toStdString();
    EXPECT_EQ(item.rotation(), t.rotation);

    // One frame as ffmpeg passes it on: raw pictures keep the size and the
    // sample aspect ratio the filters saw.
    const QString raw = dir.filePath("frame.nut");
    testsupport::makeMedia(raw, {"-i", path, "-frames:v", "1", "-an", "-c:v", "rawvideo", "-f", "nut"});
    const QJsonObject filtered = testsupport::streamOf(ffprobe(raw), "video");
    ASSERT_FALSE(filtered.isEmpty());
    EXPECT_EQ(item.pixWidth(), filtered["width"].toInt());
    EXPECT_EQ(item.pixHeight(), filtered["height"].toInt());
    EXPECT_EQ(item.sample_aspect_ratio(), ratio(filtered["sample_aspect_ratio"]));
    EXPECT_EQ(item.display_aspect_ratio(), ratio(filtered["display_aspect_ratio"]));

    if (!t.pureTurn)
        return;
    // The stored frame turned clockwise by the fact is ffmpeg's upright frame.
    const QImage stored(frame({"-noautorotate"}, path, "stored.png"));
    const QImage upright(frame({}, path, "upright.png"));
    ASSERT_FALSE(stored.isNull());
    ASSERT_FALSE(upright.isNull());
    const QImage turned = stored.transformed(QTransform().rotate(item.rotation()));
    ASSERT_EQ(turned.size(), upright.size());
    double difference = 0;
    for (int y = 0; y < upright.height(); ++y)
        for (int x = 0; x < upright.width(); ++x)
            difference += std::abs(qGray(turned.pixel(x, y)) - qGray(upright.pixel(x, y)));
    EXPECT_LT(difference / (upright.width() * upright.height()), 4.0);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, MediaInfoRotation,
    testing::Values(Turn{"Shared90", "mp4parse/video_rotation_90.mp4", nullptr, nullptr, 90, true},
                    // Its matrix turns and mirrors: ffmpeg transposes it.
                    Turn{"SharedTurnedAndMirrored", "androidx/sample_rotate_and_reflect.mp4", nullptr, nullptr, 90,
                         false},
                    Turn{"Tag0", nullptr, "0", "1", 0, true},
                    // ffmpeg 5.1 writes a rotate tag as a counter-clockwise turn.
                    Turn{"Tag90Anamorphic", nullptr, "90", "4/3", 270, true},
                    Turn{"Tag180", nullptr, "180", "1", 180, true},
                    Turn{"Tag270", nullptr, "270", "1", 90, true},
                    // ffmpeg turns other angles inside the stored frame.
                    Turn{"Tag45", nullptr, "45", "1", 0, false}),
    [](const testing::TestParamInfo<Turn>& info) { return std::string(info.param.name); });

namespace {

// A copy of the first share of a file's bytes.
QString cutCopy(const QString& from, const QString& to, double share)
{
    QFile in(from), out(to);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
    out.write(in.read(qint64(in.size() * share)));
    return to;
}

} // namespace

// A fragmented MP4 whose video track states "unknown" with every bit of its
// length set (2^32 ticks of 1/30000 s, 39:46:05): the streams' packets end at
// 6 s, and the length and bit rates follow them, not the header.
TEST(MediaInfoProbeLength, AHeaderThatStatesFarMoreIsNotBelieved)
{
    QTemporaryDir dir;
    const QString made = dir.filePath("made.mp4");
    testsupport::makeMedia(made, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30000/1001:duration=6", "-f",
                                  "lavfi", "-i", "sine=duration=6", "-c:v", "libx264", "-c:a", "aac",
                                  "-video_track_timescale", "30000", "-movflags", "frag_keyframe+empty_moov"});
    QFile in(made);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    // The first media header is the video track's: its 32-bit length follows
    // the box type, version and flags, two dates and the time scale.
    const qsizetype mdhd = bytes.indexOf("mdhd");
    ASSERT_GT(mdhd, 0);
    ASSERT_EQ(bytes.at(mdhd + 4), 0); // version 0: 32-bit fields
    bytes.replace(mdhd + 20, 4, QByteArray(4, char(0xff)));
    const QString path = dir.filePath("fragmented.mp4");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    ASSERT_GT(number(ffprobe(path)["format"].toObject()["duration"]), 143000.0); // what the header states

    MVMediaInfoItem item;
    QString error;
    ASSERT_TRUE(probe(item, path, &error)) << error.toStdString();
    EXPECT_NEAR(item.duration(), 6.0, 0.2);
    EXPECT_NEAR(item.videoDuration(), 6.0, 0.2);
    EXPECT_NEAR(item.audioDuration(), 6.0, 0.2);
    EXPECT_NEAR(item.bitrate(), bytes.size() * 8.0 / item.duration(), 1.0);
    EXPECT_GT(item.videoBitrate(), 10000.0);
    EXPECT_LT(item.videoBitrate(), item.bitrate());

    // The same file unaltered is probed as ffprobe sees it.
    MVMediaInfoItem plain;
    ASSERT_TRUE(probe(plain, made));
    EXPECT_NEAR(plain.duration(), number(ffprobe(made)["format"].toObject()["duration"]), 0.001);
}

// A stream that starts after the file's start ends as much later: the time
// line reaches the end of the last stream, not the longest stream's length
// counted from the start.
TEST(MediaInfoProbeLength, AStreamThatStartsLateLengthensTheTimeLine)
{
    QTemporaryDir dir;
    const QString both = dir.filePath("both.mp4");
    testsupport::makeMedia(both, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-f", "lavfi",
                                  "-i", "sine=duration=6", "-c:v", "libx264", "-c:a", "aac"});
    // The first input starts 2 s late; each case takes its streams from
    // the inputs named.
    const struct {
        const char* name;
        const char* video;
        const char* audio;
        double length;
    } cases[] = {{"late-video.mp4", "0:v", "1:a", 8.0},
                 {"late-audio.mp4", "1:v", "0:a", 8.0},
                 {"together.mp4", "1:v", "1:a", 6.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        QStringList args{"-itsoffset", "2", "-i", both, "-i", both, "-map", c.video, "-map", c.audio};
        args += QStringList{"-c", "copy"};
        testsupport::makeMedia(path, args);
        MVMediaInfoItem item;
        QString error;
        ASSERT_TRUE(probe(item, path, &error)) << error.toStdString();
        EXPECT_NEAR(item.timeLineLength(), c.length, 0.1);
        EXPECT_NEAR(item.timeLineLength(), number(ffprobe(path)["format"].toObject()["duration"]), 0.1);
    }
}

// Where a file's content really ends, whatever its header states.
TEST(MediaInfoContentEnd, ReadsTheLastPackets)
{
    QTemporaryDir dir;
    const QString mkv = dir.filePath("whole.mkv");
    testsupport::makeMedia(mkv, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=40", "-f", "lavfi", "-i",
                                 "sine=duration=40", "-c:v", "mpeg4", "-g", "25", "-c:a", "mp2"});
    const QString m4a = dir.filePath("indexed.m4a");
    testsupport::makeMedia(m4a, {"-f", "lavfi", "-i", "sine=duration=40", "-c:a", "aac", "-movflags", "+faststart"});
    const QString text = dir.filePath("notes.mp4");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not media at all");
    notes.close();

    struct Case {
        QString path;
        double stated; // what the header says
        double low, high; // where the content ends; low > high: no answer
    };
    const Case cases[] = {
        {mkv, 40, 39.9, 40.1},
        {cutCopy(mkv, dir.filePath("half.mkv"), 0.5), 40, 15, 25},
        {m4a, 40, 39.9, 40.1},
        {cutCopy(m4a, dir.filePath("third.m4a"), 1.0 / 3), 40, 8, 18},
        {text, 0, 1, 0},
        {dir.filePath("missing.mkv"), 0, 1, 0},
    };
    FFMpegInit();
    for (const Case& c : cases) {
        double end = -1;
        QString error;
        const bool known = MVMediaInfo::contentEnd(c.path, &end, &error);
        if (c.low > c.high) {
            EXPECT_FALSE(known) << c.path.toStdString();
            EXPECT_FALSE(error.isEmpty()) << c.path.toStdString();
            continue;
        }
        ASSERT_TRUE(known) << c.path.toStdString() << ": " << error.toStdString();
        EXPECT_GE(end, c.low) << c.path.toStdString();
        EXPECT_LE(end, c.high) << c.path.toStdString();
        MVMediaInfoItem item;
        ASSERT_TRUE(probe(item, c.path));
        EXPECT_NEAR(item.duration(), c.stated, 0.1) << c.path.toStdString();
    }
}

// The picture on show at a time: the latest one at or before it, by the
// packets' own times on the file's time line; none for pictures an edit list
// hides, a stream without times, or a file without video.
TEST(MediaInfoPictureTime, IsTheLatestPictureAtOrBeforeTheTime)
{
    QTemporaryDir dir;
    // 12 s at 25 pictures a second, pictures that refer to later ones.
    const QString base = dir.filePath("base.mp4");
    testsupport::makeMedia(base, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=12", "-c:v", "libx264",
                                  "-bf", "2", "-g", "25"});
    // Copied from 0.5 s in: the edit list hides the pictures from 0 s, and
    // the time line starts at the picture shown at 0.5 s.
    const QString hidden = dir.filePath("hidden.mp4");
    testsupport::makeMedia(hidden, {"-ss", "0.5", "-i", base, "-c", "copy"});
    // A time line that starts at 10 s.
    const QString offset = dir.filePath("offset.ts");
    testsupport::makeMedia(offset, {"-i", base, "-c", "copy", "-output_ts_offset", "10"});
    const QString raw = dir.filePath("raw.h264");
    testsupport::makeMedia(raw, {"-i", base, "-c", "copy", "-f", "h264"});
    const QString tone = dir.filePath("tone.m4a");
    testsupport::makeMedia(tone, {"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac"});
    struct Case {
        QString path;
        double at;
        double picture; // below 0: no answer
    };
    const Case cases[] = {
        {base, 0.0, 0.0},   {base, 0.5, 0.48},   {base, 0.52, 0.52},  {base, 7.99, 7.96},
        {base, 100, 11.96}, {hidden, 0.0, 0.0},  {hidden, 0.03, 0.0}, {hidden, 8.01, 8.0},
        {offset, 0.0, 0.0}, {offset, 6.05, 6.04}, {raw, 1.0, -1},     {tone, 0.5, -1},
    };
    FFMpegInit();
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QFileInfo(c.path).fileName()).arg(c.at).toStdString());
        MVMediaInfoItem item;
        item.setFilePath(c.path);
        ASSERT_TRUE(MVMediaInfo::dumpMediaInfo(item));
        double picture = -1;
        const bool known = MVMediaInfo::pictureTimeAt(item, c.at, &picture);
        EXPECT_EQ(known, c.picture >= 0);
        if (known && c.picture >= 0) {
            EXPECT_NEAR(picture, c.picture, 1e-3);
        }
    }
}

// The facts an output check reads from a header alone are those the full
// search finds, in every container a conversion writes; a header that leaves
// something out (a raw stream, a transport stream, a fragmented MP4) is
// searched as before, so the two never disagree.
TEST(MediaInfoStatedFacts, AgreeWithTheSearchedOnes)
{
    QTemporaryDir dir;
    const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3"};
    const QStringList sound{"-f", "lavfi", "-i", "sine=duration=3:sample_rate=44100"};
    struct Case {
        QString name;
        QStringList codecs; // after the inputs
        bool video;
    };
    const QList<Case> cases{
        {"both.mp4", {"-c:v", "libx264", "-c:a", "aac"}, true},
        {"both.mov", {"-c:v", "mpeg4", "-c:a", "aac"}, true},
        {"both.mkv", {"-c:v", "libx264", "-c:a", "libvorbis"}, true},
        {"both.avi", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}, true},
        {"both.flv", {"-c:v", "flv1", "-c:a", "libmp3lame"}, true},
        {"both.ts", {"-c:v", "mpeg2video", "-c:a", "mp2"}, true},
        {"both.mpg", {"-c:v", "mpeg1video", "-c:a", "mp2"}, true},
        {"both.3gp", {"-c:v", "h263", "-s", "176x144", "-c:a", "aac", "-ar", "8000", "-ac", "1"}, true},
        {"both.wmv", {"-c:v", "wmv2", "-c:a", "wmav2"}, true},
        {"picture.mp4", {"-an", "-c:v", "libx264"}, true},
        {"fragmented.mp4", {"-c:v", "libx264", "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov"}, true},
        {"sound.m4a", {"-vn", "-c:a", "aac"}, false},
        {"sound.mp3", {"-vn", "-c:a", "libmp3lame"}, false},
        {"sound.wav", {"-vn", "-c:a", "pcm_s16le"}, false},
        {"sound.ogg", {"-vn", "-c:a", "libvorbis"}, false},
        {"sound.flac", {"-vn", "-c:a", "flac"}, false},
        {"sound.aac", {"-vn", "-c:a", "aac"}, false},
    };
    FFMpegInit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = dir.filePath(c.name);
        testsupport::makeMedia(path, picture + sound + c.codecs);
        MVMediaInfoItem searched, stated;
        searched.setFilePath(path);
        stated.setFilePath(path);
        QString error;
        ASSERT_TRUE(MVMediaInfo::dumpMediaInfo(searched, &error)) << error.toStdString();
        ASSERT_TRUE(MVMediaInfo::dumpStatedMediaInfo(stated, &error)) << error.toStdString();
        EXPECT_EQ(stated.eumMediaType(), c.video ? MVMediaTypeVideo : MVMediaTypeAudio);
        EXPECT_EQ(stated.eumMediaType(), searched.eumMediaType());
        EXPECT_EQ(stated.audioCodecName(), searched.audioCodecName());
        EXPECT_NEAR(stated.duration(), searched.duration(), 0.05);
        EXPECT_NEAR(stated.duration(), 3.0, 0.15);
    }

    // What cannot be read at all is refused with the full search's reason.
    const QString text = dir.filePath("notes.mp4");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture nor a sound\n");
    notes.close();
    MVMediaInfoItem refused;
    refused.setFilePath(text);
    QString stated, searched;
    EXPECT_FALSE(MVMediaInfo::dumpStatedMediaInfo(refused, &stated));
    EXPECT_FALSE(MVMediaInfo::dumpMediaInfo(refused, &searched));
    EXPECT_EQ(stated, searched);
}
