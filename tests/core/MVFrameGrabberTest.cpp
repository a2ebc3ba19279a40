#include "MVFrameGrabber.h"
#include "MVMediaInfo.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int kMaxSide = 256;
// The grab's own time bound (a guard against files that never end) set ten
// times the usual: on a busy machine the large files here take that long, and
// what is compared is the picture.
constexpr int kGrabTimeoutMs = 200000;

// The picture ffmpeg's command line writes for a position, read back and
// scaled as a grab file was: null when ffmpeg wrote none. Written losslessly,
// so that what is compared is the picture, not the JPEG encoder's losses.
QImage ffmpegGrab(const QString& source, const QString& folder, const QString& position = QStringLiteral("02.010"))
{
    const QString grab = folder + QStringLiteral("/grab-") + QFileInfo(source).fileName() + position
        + QStringLiteral(".png");
    testsupport::run(QStringLiteral(VELMO_FFMPEG), {"-v", "error", "-ss", position, "-i", source, "-vframes", "1",
                                                    "-update", "1", "-y", grab});
    QImageReader reader(grab);
    const QSize size = reader.size();
    if (!size.isValid())
        return {};
    if (size.width() > kMaxSide || size.height() > kMaxSide)
        reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    return reader.read();
}

QImage grab(const QString& path, int maxSide = kMaxSide)
{
    MVFrameGrabber::Options options;
    options.position = 2.01;
    options.maxSide = maxSide;
    options.timeoutMs = kGrabTimeoutMs;
    return MVFrameGrabber::grabFrame(path, options);
}

struct Made {
    const char* name;
    QStringList args; // ffmpeg's arguments before the output
};

class FrameGrabber : public testing::Test {
protected:
    void SetUp() override
    {
        FFMpegInit();
        ASSERT_TRUE(dir.isValid());
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// A test picture whose colours turn a full circle every second, so that
// neighbouring pictures differ all over.
QStringList source(const QString& filter, const QString& size, double seconds, int rate = 25)
{
    return {"-f", "lavfi", "-i",
            QStringLiteral("%1=size=%2:rate=%3:duration=%4,hue=H=2*PI*t").arg(filter, size).arg(rate).arg(seconds)};
}

// Writes the turn and mirror of a display matrix into the first track of an
// MP4 file made here (its track header's matrix: a b / c d, the rest as
// ffmpeg leaves it), the way a phone marks a turned recording.
void setTrackMatrix(const QString& path, int a, int b, int c, int d)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype tkhd = bytes.indexOf("tkhd");
    ASSERT_GT(tkhd, 4);
    const int version = bytes.at(tkhd + 4);
    // From the box's type: version and flags, then times, track, reserved
    // and duration (32 or 64 bits), reserved, layer, group, volume, reserved.
    const qsizetype matrix = tkhd + 4 + 4 + (version == 1 ? 32 : 20) + 8 + 8;
    auto put = [&](int at, int value) {
        const quint32 fixed = quint32(value) << 16;
        for (int i = 0; i < 4; ++i)
            bytes[matrix + at * 4 + i] = char((fixed >> (24 - 8 * i)) & 0xff);
    };
    put(0, a);
    put(1, b);
    put(3, c);
    put(4, d);
    for (int at : {6, 7}) // no translation
        for (int i = 0; i < 4; ++i)
            bytes[matrix + at * 4 + i] = 0;
    file.seek(0);
    file.write(bytes);
}

} // namespace

// The picture is the one ffmpeg's command line writes for "-ss 02.010":
// the same frame, turned the same way, at the same size, for files made here
// (codecs that reorder pictures, long groups of pictures, turned and late
// starting sources, edges of the grab's time) and for real-world files.
TEST_F(FrameGrabber, MatchesTheCommandLineGrab)
{
    const QStringList h264 = {"-c:v", "libx264", "-preset", "veryfast", "-bf", "3", "-g", "250", "-pix_fmt", "yuv420p"};
    const Made made[] = {
        {"small.mp4", source("testsrc2", "160x120", 3) + QStringList{"-c:v", "mpeg4", "-q:v", "3"}},
        {"bframes-1080.mp4", source("testsrc2", "1920x1080", 3) + h264},
        {"bframes-bt709.mkv", source("testsrc2", "1280x720", 4, 30)
                                  + h264 + QStringList{"-colorspace", "bt709", "-color_primaries", "bt709"}},
        {"mpeg4-bframes.avi", source("testsrc2", "640x480", 3) + QStringList{"-c:v", "mpeg4", "-bf", "2", "-q:v", "4"}},
        {"late-start.ts", source("testsrc2", "320x240", 3) + QStringList{"-c:v", "mpeg2video", "-q:v", "3", "-f", "mpegts"}},
        {"vp8.webm", source("testsrc2", "352x288", 3) + QStringList{"-c:v", "libvpx", "-b:v", "1M"}},
        {"theora.ogv", source("testsrc2", "320x240", 3) + QStringList{"-c:v", "libtheora", "-q:v", "7"}},
        {"square-pixels-stretched.mp4",
         source("testsrc2", "720x576", 3) + QStringList{"-vf", "setsar=64/45", "-c:v", "mpeg4", "-q:v", "3"}},
        {"last-frame-before.mp4", source("testsrc", "160x120", 2.04) + QStringList{"-c:v", "mpeg4"}},
        {"frame-after.mp4", source("testsrc", "160x120", 2.08) + QStringList{"-c:v", "mpeg4"}},
        {"one-second.mp4", source("testsrc", "160x120", 1) + QStringList{"-c:v", "mpeg4"}},
        {"audio-only.m4a", {"-f", "lavfi", "-i", "sine=duration=3", "-c:a", "aac"}},
    };
    QStringList files;
    for (const Made& m : made) {
        files << path(QString::fromLatin1(m.name));
        testsupport::makeMedia(files.last(), m.args);
    }
    // Every right-angle turn, with and without a mirror.
    const int matrices[][4] = {{0, 1, -1, 0}, {0, -1, 1, 0}, {-1, 0, 0, -1}, {-1, 0, 0, 1},
                               {1, 0, 0, -1}, {0, 1, 1, 0},  {0, -1, -1, 0}};
    for (const auto& m : matrices) {
        files << path(QStringLiteral("turned-%1%2%3%4.mp4").arg(m[0]).arg(m[1]).arg(m[2]).arg(m[3]));
        testsupport::makeMedia(files.last(), source("testsrc2", "640x360", 3) + h264);
        setTrackMatrix(files.last(), m[0], m[1], m[2], m[3]);
        if (m[0] == 0) {
            EXPECT_EQ(grab(files.last()).size(), QSize(144, 256)) << "turned upright";
        }
    }
    // Turned and mirrored: a real-world phone clip made longer than the grab's time.
    files << path("turned-mirrored.mp4");
    testsupport::makeMedia(files.last(), {"-stream_loop", "3", "-i",
                                          testsupport::mediaPath("androidx/sample_rotate_and_reflect.mp4"), "-c",
                                          "copy"});
    for (const char* real : {"debian/mimetype/asf.asf", "debian/mimetype/webm.webm", "androidx/sample.avi",
                             "androidx/bear-vp9.webm", "debian/k3b/k3bphotosvcd.mpg", "taglib/multiplex.ogg",
                             "androidx/bbb_800x640_768kbps_30fps_avc_2b_firstpts_10_sec.mp4",
                             "debian/janus/ChID-BLITS-EBU.mp4", "androidx/bear-id3.mp3"})
        files << testsupport::mediaPath(QString::fromLatin1(real));

    int pictures = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QImage expected = ffmpegGrab(file, dir.path());
        const QImage ours = grab(file);
        if (QFileInfo(file).suffix() == QLatin1String("mp3")) {
            // Cover art is no video: the command line writes it, the grab does not.
            EXPECT_TRUE(ours.isNull());
            continue;
        }
        ASSERT_EQ(ours.isNull(), expected.isNull());
        if (ours.isNull())
            continue;
        ++pictures;
        EXPECT_EQ(ours.size(), expected.size());
        EXPECT_EQ(ours.format(), QImage::Format_RGB888);
        EXPECT_LT(testsupport::pictureDifference(ours, expected), 6.0);
    }
    EXPECT_EQ(pictures, int(files.size()) - 5); // the short ones, audio and cover art have none
}

// The picture keeps its own size when it is small enough, and any size
// bound applies to its upright long side.
TEST_F(FrameGrabber, ScalesOnlyDownToTheBound)
{
    const QString wide = path("wide.mp4"), turned = path("turned.mp4");
    testsupport::makeMedia(wide, source("testsrc2", "320x180", 3) + QStringList{"-c:v", "mpeg4"});
    testsupport::makeMedia(turned, source("testsrc2", "320x180", 3) + QStringList{"-c:v", "mpeg4"});
    setTrackMatrix(turned, 0, 1, -1, 0);
    struct Case {
        QString file;
        int maxSide;
        QSize size;
    };
    const Case cases[] = {{wide, 0, {320, 180}}, {wide, 400, {320, 180}}, {wide, 160, {160, 90}},
                          {turned, 0, {180, 320}}, {turned, 160, {90, 160}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file.toStdString() << " within " << c.maxSide);
        EXPECT_EQ(grab(c.file, c.maxSide).size(), c.size);
    }
}

// Files that are not video answer no picture, quickly and without failing.
TEST_F(FrameGrabber, NoPictureFromWhatIsNoVideo)
{
    QFile noise(path("noise.mp4"));
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    noise.write(QByteArray(20000, '\x5a'));
    noise.close();
    for (const QString& file : {path("noise.mp4"), path("missing.mp4"), dir.path(), QString()})
        EXPECT_TRUE(grab(file).isNull()) << file.toStdString();
}

// A grab that passes its time bound gives up with no picture.
TEST_F(FrameGrabber, GivesUpAtItsTimeBound)
{
    const QString clip = path("long.mp4");
    testsupport::makeMedia(clip, source("testsrc2", "640x360", 3) + QStringList{"-c:v", "mpeg4"});
    MVFrameGrabber::Options options;
    options.position = 2.01;
    options.timeoutMs = 0;
    EXPECT_TRUE(MVFrameGrabber::grabFrame(clip, options).isNull());
    options.timeoutMs = kGrabTimeoutMs;
    EXPECT_FALSE(MVFrameGrabber::grabFrame(clip, options).isNull());
}

// Sixteen bits a pixel give the same picture, a little coarser.
TEST_F(FrameGrabber, SixteenBitPictureIsTheSamePicture)
{
    const QString clip = path("clip.mkv");
    testsupport::makeMedia(clip, source("testsrc2", "640x360", 3) + QStringList{"-c:v", "libx264"});
    MVFrameGrabber::Options options;
    options.position = 2.01;
    options.maxSide = kMaxSide;
    const QImage full = MVFrameGrabber::grabFrame(clip, options);
    options.format = QImage::Format_RGB16;
    const QImage small = MVFrameGrabber::grabFrame(clip, options);
    ASSERT_EQ(small.format(), QImage::Format_RGB16);
    EXPECT_EQ(small.size(), QSize(256, 144));
    EXPECT_LT(testsupport::pictureDifference(small, full), 3.0);
    EXPECT_GT(testsupport::pictureDifference(small, ffmpegGrab(clip, dir.path(), "02.100")), 20.0);
}
