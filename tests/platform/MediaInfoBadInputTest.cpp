#include "MVMediaInfo.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

QByteArray randomBytes(int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (char& c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

// An AVI of raw pictures (one video stream per size given, then a tone when
// asked), then `patch` applied to its bytes. In an AVI each stream's format
// chunk ("strf") holds a bitmap header for video: size, width, height,
// planes, bit count, compression tag.
void makeAvi(const QString& path, const QStringList& sizes, bool withAudio,
             const std::function<void(QByteArray& bytes, const QList<qsizetype>& videoFormats)>& patch)
{
    QStringList args;
    for (const QString& size : sizes)
        args << "-f" << "lavfi" << "-i" << QStringLiteral("testsrc=size=%1:rate=5:duration=1").arg(size);
    if (withAudio)
        args << "-f" << "lavfi" << "-i" << "sine=duration=1";
    for (int i = 0; i < sizes.size() + (withAudio ? 1 : 0); ++i)
        args << "-map" << QString::number(i);
    args << "-c:v" << "rawvideo" << "-pix_fmt" << "bgr24" << "-c:a" << "pcm_s16le";
    const QString whole = path + ".whole.avi";
    testsupport::makeMedia(whole, args);
    QByteArray bytes = readFile(whole);
    QList<qsizetype> formats;
    for (qsizetype at = bytes.indexOf("strf"); at >= 0 && formats.size() < sizes.size();
         at = bytes.indexOf("strf", at + 4))
        formats << at + 8; // the bitmap header, after the chunk id and size
    ASSERT_EQ(formats.size(), sizes.size());
    patch(bytes, formats);
    testsupport::writeFile(path, bytes);
}

// A video stream whose codec nobody knows: no decoder, so no pixel format.
void unknownCodec(QByteArray& bytes, qsizetype bitmapHeader)
{
    const qsizetype handler = bytes.lastIndexOf("vids", bitmapHeader) + 4;
    bytes.replace(handler, 4, "ZZZZ");
    bytes.replace(bitmapHeader + 16, 4, "ZZZZ");
}

void zeroWidth(QByteArray& bytes, qsizetype bitmapHeader)
{
    bytes.replace(bitmapHeader + 4, 4, le32(0));
}

// A mono PCM Matroska file whose audio settings ("Channels" 1, then an 8-byte
// "SamplingFrequency") are rewritten in place: `replacement` takes their 13
// bytes, and a Void element fills what it leaves, so no size around changes.
void makeMka(const QString& path, const QByteArray& replacement)
{
    const QString whole = path + ".whole.mka";
    testsupport::makeMedia(whole, {"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "pcm_s16le", "-write_crc32", "0"});
    QByteArray bytes = readFile(whole);
    const qsizetype at = bytes.indexOf(QByteArray::fromHex("9f8101b588"));
    ASSERT_GE(at, 0) << "no mono channel count followed by a sampling frequency";
    ASSERT_LE(replacement.size(), 13 - 2);
    QByteArray filled = replacement + QByteArray::fromHex("ec") + char(0x80 | (13 - replacement.size() - 2));
    filled.append(13 - filled.size(), '\0');
    bytes.replace(at, 13, filled);
    testsupport::writeFile(path, bytes);
}

struct BadInput {
    const char* name;
    const char* fileName;
    std::function<void(const QString& path)> make;
    const char* expectedWords; // a part of the message that names the cause
    bool ffmpegFailsToo = false; // a refusal of what ffmpeg would fail to convert
    int timeoutMs = MVMediaInfo::kProbeTimeoutMs;
};

void PrintTo(const BadInput& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

class MediaInfoBadInput : public testing::TestWithParam<BadInput> {};

// Every bad input ends in an error that names the cause, never in a crash or a
// hang, and leaves the item's facts alone.
TEST_P(MediaInfoBadInput, FailsWithAReason)
{
    const BadInput& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(c.fileName);
    c.make(path);

    FFMpegInit();
    MVMediaInfoItem item;
    item.setFilePath(path);
    QString error;
    EXPECT_FALSE(MVMediaInfo::dumpMediaInfo(item, &error, c.timeoutMs));
    EXPECT_TRUE(error.contains(QLatin1String(c.expectedWords))) << error.toStdString();
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(item.duration(), 0.0);
    EXPECT_EQ(item.pixWidth(), 0);
    if (c.ffmpegFailsToo) {
        const auto r = testsupport::run(QStringLiteral(VELMO_FFMPEG),
                                        {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
        EXPECT_NE(r.exitCode, 0) << "ffmpeg converted what the probe refused";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, MediaInfoBadInput,
    testing::Values(
        BadInput{"Missing", "missing.mp4", [](const QString&) {}, "does not exist"},
        BadInput{"Empty", "empty.mp4", [](const QString& p) { testsupport::writeFile(p, {}); }, "is empty"},
        BadInput{"RandomBytes", "noise.mp4", [](const QString& p) { testsupport::writeFile(p, randomBytes(64 * 1024)); },
                 "cannot be"},
        BadInput{"Truncated", "truncated.mp4",
                 [](const QString& p) {
                     // ffmpeg writes the index at the end: cutting the file loses it.
                     const QString whole = p + ".whole.mp4";
                     testsupport::makeMedia(whole, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2",
                                                    "-c:v", "mpeg4"});
                     QFile src(whole);
                     ASSERT_TRUE(src.open(QIODevice::ReadOnly));
                     testsupport::writeFile(p, src.read(src.size() / 2));
                 },
                 "cannot be"},
        BadInput{"TextAsMkv", "notes.mkv",
                 [](const QString& p) { testsupport::writeFile(p, QByteArray("just some notes\n").repeated(100)); },
                 "cannot be"},
        BadInput{"SubtitlesOnly", "words.srt",
                 [](const QString& p) { testsupport::writeFile(p, "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n"); },
                 "neither audio nor video"},
        BadInput{"Folder", "x.mp4", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }, "not a regular file"},
        BadInput{"Fifo", "x.mp4",
                 [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
                 "not a regular file"},
        BadInput{"VideoWithoutPixelFormat", "unknown.avi",
                 [](const QString& p) {
                     makeAvi(p, {"64x48"}, false, [](QByteArray& b, const auto& v) { unknownCodec(b, v[0]); });
                 },
                 "its video stream has no pixel format", true},
        BadInput{"VideoWithoutPictureSize", "nosize.avi",
                 [](const QString& p) {
                     makeAvi(p, {"64x48"}, false, [](QByteArray& b, const auto& v) { zeroWidth(b, v[0]); });
                 },
                 "its video stream has a picture size of 0x0", true},
        // The only video is broken: refused, not taken for a sound file.
        BadInput{"BrokenVideoBesideAudio", "nosize-tone.avi",
                 [](const QString& p) {
                     makeAvi(p, {"64x48"}, true, [](QByteArray& b, const auto& v) { zeroWidth(b, v[0]); });
                 },
                 "its video stream has a picture size of 0x0", true},
        // ffmpeg takes the larger picture, and that one cannot be decoded.
        BadInput{"FfmpegWouldPickTheBrokenVideo", "two-videos.avi",
                 [](const QString& p) {
                     makeAvi(p, {"64x48", "320x240"}, false,
                             [](QByteArray& b, const auto& v) { unknownCodec(b, v[1]); });
                 },
                 "its video stream has no pixel format", true},
        BadInput{"AudioWithNegativeChannels", "channels.mka",
                 [](const QString& p) { makeMka(p, QByteArray::fromHex("9f88fffffffffffffffe")); },
                 "its audio stream has a negative channel count (-2)", true},
        BadInput{"AudioWithNegativeSampleRate", "rate.mka",
                 [](const QString& p) {
                     // "OutputSamplingFrequency" as a 4-byte float: Matroska
                     // checks the sampling frequency but takes this one as it is.
                     makeMka(p, QByteArray::fromHex("9f810178b584c72c4400"));
                 },
                 "its audio stream has a negative sample rate (-44100 Hz)", true},
        // Headers that would make the player allocate gigabytes.
        BadInput{"AudioAtABillionSamplesASecond", "billion.wav",
                 [](const QString& p) { testsupport::makeWavClaimingRate(p, 1000000000u); },
                 "its audio stream has a sample rate of 1000000000 Hz, beyond what any codec uses"},
        BadInput{"AudioAtTheLargestRateAHeaderHolds", "largest.wav",
                 [](const QString& p) { testsupport::makeWavClaimingRate(p, 2147483647u); },
                 "its audio stream has a sample rate of 2147483647 Hz"},
        BadInput{"PicturesOf16000By16000", "huge.mkv",
                 [](const QString& p) { testsupport::makeSolidPngMkv(p, 16000, 16000); },
                 "its video stream has a picture size of 16000x16000, larger than any video"},
        // A picture file states its size only in its own header.
        BadInput{"APictureOf16000By16000", "huge.png",
                 [](const QString& p) {
                     testsupport::makeMedia(p, {"-f", "lavfi", "-i", "color=c=0x3060a0:s=16000x16000", "-frames:v",
                                                "1", "-pix_fmt", "monob", "-c:v", "png"});
                 },
                 "its video stream has a picture size of 16000x16000, larger than any video"},
        // A JPEG states it in its start-of-frame segment, after others. Its
        // header is a picture of 16000 by 16000; what follows it is never
        // decoded (making the whole picture takes ffmpeg minutes).
        BadInput{"AJpegOf16000By16000", "huge.jpg",
                 [](const QString& p) {
                     testsupport::makeMedia(p, {"-f", "lavfi", "-i", "color=c=0x3060a0:s=16x16", "-frames:v", "1",
                                                "-c:v", "mjpeg"});
                     QFile file(p);
                     ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                     QByteArray bytes = file.readAll();
                     file.close();
                     const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc0", 2));
                     ASSERT_GT(frame, 0);
                     qToBigEndian<quint16>(16000, bytes.data() + frame + 5); // height
                     qToBigEndian<quint16>(16000, bytes.data() + frame + 7); // width
                     testsupport::writeFile(p, bytes);
                 },
                 "its video stream has a picture size of 16000x16000, larger than any video"},
        BadInput{"PicturesWiderThanAnyVideo", "wide.mkv",
                 [](const QString& p) { testsupport::makeSolidPngMkv(p, 20000, 16); },
                 "its video stream has a picture size of 20000x16, larger than any video"},
        BadInput{"GivesUpWhenLate", "slow.mp4",
                 [](const QString& p) {
                     testsupport::makeMedia(p, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1"});
                 },
                 "cannot be read as media: probing gave up after 0 s", false, 0}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST(MediaInfoBadInputPath, EmptyPathIsRefused)
{
    MVMediaInfoItem item;
    QString error;
    EXPECT_FALSE(MVMediaInfo::dumpMediaInfo(item, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A broken video stream beside a real one is passed over, as ffmpeg passes it
// over: the probe describes the picture ffmpeg converts.
TEST(MediaInfoBadInputVideo, BrokenStreamBesideARealOneIsPassedOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("two.avi");
    makeAvi(path, {"320x240", "64x48"}, false, [](QByteArray& b, const auto& v) { zeroWidth(b, v[0]); });
    FFMpegInit();
    MVMediaInfoItem item;
    item.setFilePath(path);
    QString error;
    ASSERT_TRUE(MVMediaInfo::dumpMediaInfo(item, &error)) << error.toStdString();

    const QString png = dir.filePath("frame.png");
    testsupport::makeMedia(png, {"-i", path, "-frames:v", "1", "-update", "1"});
    const QImage frame(png);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(QSize(item.pixWidth(), item.pixHeight()), frame.size());
    EXPECT_EQ(frame.size(), QSize(64, 48));
}

// The bounds hold what real files use: a sound at the highest rate any codec
// uses is still a sound file.
TEST(MediaInfoBadInputBounds, TheHighestRealSampleRateIsAccepted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fast.wav");
    testsupport::makeWavClaimingRate(path, 768000u);
    FFMpegInit();
    MVMediaInfoItem item;
    item.setFilePath(path);
    QString error;
    ASSERT_TRUE(MVMediaInfo::dumpMediaInfo(item, &error)) << error.toStdString();
    EXPECT_EQ(item.audioSamplerate(), 768000.0);
}
