/*
 * Checks the ffmpeg argument list that ConvertOperation builds for a probed item. A table of rows
 * edits one shared worked example and compares the whole list after the launch path, with
 * placeholders swapped for the paths the job picks. The sources are generated once per suite into
 * a temporary folder and probed afresh for each row, inside a settings sandbox that gives the job
 * its own output folders. Further tests cover point-only numbers under a comma locale, refusal of
 * missing or out-of-range settings before anything is reserved, and unique output names and
 * watermark pictures across jobs and threads. The rest cover the profile type's four-character
 * code and a planned list that reserves nothing.
 */
#include "ConvertOperation.h"
#include "FileHelper.h"
#include "MVMediaInfo.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Sources made once for the whole suite.
struct Sources {
    // Owns the folder the generated sources are written to; it is removed along with its files
    // when TearDownTestSuite deletes the Sources.
    QTemporaryDir dir;
    QString hd;      // 1920x1080, square pixels, with audio
    QString late;    // starts well after 0
    QString noRatio; // no sample or display aspect ratio
    QString three;   // 3 s, with audio
    QString cover;   // an MP3 with a cover picture
    QString raw;     // an H.264 stream without a container: its length is unknown
};

// Set in SetUpTestSuite and cleared in TearDownTestSuite, so it is only valid while the
// parameterised suite runs.
Sources* g_sources = nullptr;

// Initialises FFmpeg, then reads the file's streams into a new item. A failed probe is a non-fatal
// failure: the item is still returned, and the test goes on with whatever was filled in.
KTMediaPtr probed(const QString& path)
{
    FFMpegInit();
    auto item = KTMedia::create();
    item->setFilePath(path);
    QString error;
    EXPECT_TRUE(MVMediaInfo::dumpMediaInfo(*item, &error)) << error.toStdString();
    return item;
}

// The settings of the worked example: H.264 at 1500 kbit/s, 1280*720, 25 fps,
// an audio codec named A at 44100 Hz and 128 kbit/s, aspect option 2.
void example(KTMedia& m)
{
    // Destination type 0 sends the output to the video folder; type 4, used by some rows, sends it
    // to the audio folder.
    m.setStrOutFileName(QStringLiteral("example"));
    m.setStrOutFileExt(QStringLiteral("mp4"));
    m.setEumDestFmtType(0);
    // Kept range of 30 s starting at 12.5 s, counted from the source's start time. These two
    // values give the -ss and -t values in most rows.
    m.setDTrimStart(12.5);
    m.setDTrimLength(30.0);
    m.setVOVCodecName(QStringLiteral("libx264"));
    m.setDVOBitrate(1500);
    // The size is set both as text, which is copied to -s as it stands, and as width and height,
    // so that the two agree.
    m.setStrOResolution(QStringLiteral("1280*720"));
    m.setIOWidth(1280);
    m.setIOHeight(720);
    m.setVOFps(25);
    // Option 2 gives -aspect 16:9 in the rows that leave the aspect alone.
    m.setAspectOption(2);
    // The name is copied into -acodec as it stands; the failure test below shows a bitrate range
    // being checked for aac.
    m.setVOACodecName(QStringLiteral("A"));
    m.setDAOSamplerate(44100);
    m.setDAOBitrate(128);
}

// One table row: which generated source to probe, how to change the worked example, and the exact
// list expected.
struct ArgCase {
    const char* name;
    // A pointer to a Sources member, so a row can name its source before g_sources exists. It is
    // resolved with ->* when the row runs.
    QString Sources::*source;
    // Applied after the worked example, so a row states only what it changes.
    std::function<void(KTMedia&)> edit;
    // Expected arguments after the launch path; "SRC" and "OUT" stand for
    // the source and the output path, "WM" for the escaped watermark path.
    QStringList expected;
};

// gtest prints a failing parameter through PrintTo; the row name is printed because the row also
// holds a function.
void PrintTo(const ArgCase& c, std::ostream* os)
{
    *os << c.name;
}

// Video part of the worked example: the bitrate and frame rate are written with two decimals, and
// -g 15 follows the codec name libx264.
const QStringList kExampleVideo{"-vcodec", "libx264", "-g", "15", "-b:v", "1500.00k", "-s", "1280*720", "-r", "25.00"};
// Audio part. Every row ends with -ac 2, -y and the output path.
const QStringList kExampleAudio{"-acodec", "A", "-ar", "44100.00", "-b:a", "128.00k", "-ac", "2", "-y", "OUT"};

// Concatenates list fragments in order, so that rows can share the two parts above.
QStringList join(std::initializer_list<QStringList> parts)
{
    QStringList all;
    for (const auto& p : parts)
        all << p;
    return all;
}

} // namespace

// Fixture for the table only: the sources are generated once for all rows, not once per row.
class ConvertArguments : public testing::TestWithParam<ArgCase> {
public:
    static void SetUpTestSuite()
    {
        g_sources = new Sources;
        // hd: 1 s of 1920x1080 picture at 25 fps with a sine tone; -shortest ends the file with
        // its shorter stream.
        g_sources->hd = g_sources->dir.filePath("hd.mp4");
        testsupport::makeMedia(g_sources->hd, {"-f", "lavfi", "-i", "color=blue:size=1920x1080:rate=25:duration=1",
                                               "-f", "lavfi", "-i", "sine=duration=1", "-c:v", "mpeg4", "-c:a", "aac",
                                               "-shortest"});
        // late: an MPEG-TS file that has picture only and whose timestamps are offset by 2 s. Its
        // start time is what StartIsNeverNegative negates.
        g_sources->late = g_sources->dir.filePath("late.ts");
        testsupport::makeMedia(g_sources->late, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1",
                                                 "-c:v", "mpeg2video", "-output_ts_offset", "2"});
        // setsar=0 leaves the sample aspect ratio unset, so aspect option 0 falls back to the
        // 320:240 pixel size.
        g_sources->noRatio = g_sources->dir.filePath("noratio.avi");
        testsupport::makeMedia(g_sources->noRatio, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1",
                                                    "-vf", "setsar=0", "-c:v", "rawvideo"});
        // three lasts 3 s, so a range of 2 s from 0 cuts its end, while its timeline length keeps
        // all of it.
        g_sources->three = g_sources->dir.filePath("three.mkv");
        testsupport::makeMedia(g_sources->three, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3",
                                                  "-f", "lavfi", "-i", "sine=duration=3", "-c:v", "mpeg4", "-c:a",
                                                  "aac", "-shortest"});
        // Taken from the shared test media rather than generated.
        g_sources->cover = testsupport::mediaPath("androidx/bear-id3.mp3");
        // Written as a bare H.264 stream with no container, so probing finds no length.
        g_sources->raw = g_sources->dir.filePath("raw.h264");
        testsupport::makeMedia(g_sources->raw, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1",
                                                "-c:v", "libx264", "-f", "h264"});
    }
    static void TearDownTestSuite()
    {
        delete g_sources;
        g_sources = nullptr;
    }
};

TEST_P(ConvertArguments, ListIsExact)
{
    const ArgCase& c = GetParam();
    // The sandbox exists before the job is made, so the output folders the job uses are the
    // sandbox's, as the folder check at the end expects.
    testsupport::SettingsSandbox sandbox;
    // Each row probes its source afresh, so one row's edits never reach another.
    KTMediaPtr item = probed(g_sources->*c.source);
    example(*item);
    c.edit(*item);

    ConvertOperation job(item);
    QString error;
    // The result tests false on failure and then fills error, which is printed if the assertion
    // fails.
    const auto args = job.buildArguments(&error);
    ASSERT_TRUE(args) << error.toStdString();
    // The launch path is the ffmpeg executable and must be absolute.
    EXPECT_EQ(args->first(), ConvertOperation::ffmpegLaunchPath());
    EXPECT_TRUE(QFileInfo(args->first()).isAbsolute());

    QStringList expected;
    // Each placeholder is swapped in a copy, leaving the table untouched. WM is matched with
    // contains because it sits inside a filter string. The match is case-sensitive, so the
    // lowercase watermark labels in that string stay as they are.
    for (QString e : c.expected) {
        if (e == "SRC")
            e = item->filePath();
        else if (e == "OUT")
            e = job.workingOutputPath();
        else if (e.contains("WM"))
            e.replace("WM", job.wmResultImagePath()); // paths here hold no special characters
        else if (e == "LEN")
            e = QString::number(item->duration(), 'f', 4);
        expected << e;
    }
    // The whole remainder is compared at once, so an added, missing or reordered argument fails
    // the row.
    EXPECT_EQ(args->mid(1), expected);
    EXPECT_TRUE(QFileInfo(job.outputPath()).isAbsolute());
    // ffmpeg writes a hidden file beside the output, with the output's extension.
    EXPECT_EQ(QFileInfo(job.workingOutputPath()).absolutePath(), QFileInfo(job.outputPath()).absolutePath());
    // The working file is hidden: its name starts with a dot.
    EXPECT_TRUE(QFileInfo(job.workingOutputPath()).fileName().startsWith('.'));
    EXPECT_TRUE(job.workingOutputPath().endsWith("-" + QFileInfo(job.outputPath()).fileName()));
    // Type 4 is written to the audio folder; any other type goes to the video folder.
    const QString folder = item->eumDestFmtType() == 4 ? sandbox.audioFolder() : sandbox.videoFolder();
    EXPECT_EQ(QFileInfo(job.outputPath()).absolutePath(), QDir(folder).absolutePath());
}

// Rows are named through the generator at the end, so a failure reads
// Table/ConvertArguments.ListIsExact/WorkedExample. In the worked example, 12.5 − 5 = 7.5, so the
// input seek is 7 s, and the output -ss of 5.499 s puts the cut at 12.499 s.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertArguments,
    testing::Values(
        // A kept range: a quick seek on the input to whole seconds at least 5 s
        // before it, then the exact cut on the decoded pictures and sound, from
        // a millisecond before the picture on show at the range's start (at
        // 0.24 s for a range from 0.25 s at 25 pictures a second).
        ArgCase{"WorkedExample", &Sources::hd, [](KTMedia&) {},
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000"}, kExampleVideo, {"-vf", "fps=25.00", "-aspect", "16:9"},
                      kExampleAudio})},
        // A short kept range is converted as it is, never the whole file.
        ArgCase{"KeptLengthOfOneSecondIsKept", &Sources::hd, [](KTMedia& m) { m.setDTrimLength(1.0); },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "1.0000"}, kExampleVideo, {"-vf", "fps=25.00", "-aspect", "16:9"},
                      kExampleAudio})},
        ArgCase{"KeptLengthOfHalfASecondIsKept", &Sources::hd,
                [](KTMedia& m) {
                    // 0.25 − 5 is below zero, so there is no whole second to seek to and the input
                    // -ss is left out. The cut is at 0.239 s.
                    m.setDTrimStart(0.25);
                    m.setDTrimLength(0.5);
                },
                join({{"-i", "SRC", "-ss", "0.2390", "-t", "0.5000"}, kExampleVideo, {"-vf", "fps=25.00", "-aspect", "16:9"},
                      kExampleAudio})},
        // The whole source is read from its start without seeking: some
        // files cannot seek to 0 and ffmpeg then writes nothing.
        ArgCase{"WholeSourceIsNotSeeked", &Sources::three,
                [](KTMedia& m) {
                    m.setDTrimStart(0);
                    // timeLineLength is the source's full length, so this keeps everything: the
                    // list has no -ss, no -t and no fps filter.
                    m.setDTrimLength(m.timeLineLength());
                },
                join({{"-i", "SRC"}, kExampleVideo, {"-aspect", "16:9"}, kExampleAudio})},
        ArgCase{"WholeSourceOfALateStartIsNotSeeked", &Sources::late,
                [](KTMedia& m) {
                    m.setDTrimStart(0);
                    m.setDTrimLength(m.timeLineLength());
                },
                join({{"-i", "SRC"}, kExampleVideo, {"-aspect", "16:9"}, kExampleAudio})},
        ArgCase{"TrimmedEndIsCut", &Sources::three,
                [](KTMedia& m) {
                    m.setDTrimStart(0);
                    // Starting at 0 but stopping early still writes the output -ss 0.0000 together
                    // with -t.
                    m.setDTrimLength(2);
                },
                join({{"-i", "SRC", "-ss", "0.0000", "-t", "2.0000"}, kExampleVideo, {"-vf", "fps=25.00", "-aspect", "16:9"},
                      kExampleAudio})},
        // An audio file's cover picture never becomes a video track, whatever
        // the profile, and nothing is drawn on it.
        ArgCase{"AudioSourceUnderAVideoProfile", &Sources::cover,
                [](KTMedia& m) {
                    // The watermark and crop must leave no trace: the list gets -vn and no -vf.
                    m.setWaterMartText("never");
                    m.setRcCroped(QRectF(0, 0, 100, 100));
                },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000", "-vn"}, kExampleAudio})},
        // Kept ranges count from the source's start time, as -ss does.
        ArgCase{"StartCountsFromTheSourcesStartTime", &Sources::late, [](KTMedia&) {},
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000"}, kExampleVideo, {"-vf", "fps=25.00", "-aspect", "16:9"},
                      kExampleAudio})},
        ArgCase{"StartIsNeverNegative", &Sources::late,
                [](KTMedia& m) {
                    // Minus the start time puts the kept start before the file's first moment. The
                    // list clamps it to 0.0000, and there is no input seek.
                    m.setDTrimStart(-m.startTime());
                    m.setDTrimLength(0.5);
                },
                join({{"-i", "SRC", "-ss", "0.0000", "-t", "0.5000"}, kExampleVideo, {"-vf", "fps=25.00", "-aspect", "16:9"},
                      kExampleAudio})},
        // A source whose length is unknown may not seek at all: it is read
        // from its start and cut where the range is, from the picture on show
        // at its start (its pictures stand one frame interval apart: 12.48 s).
        ArgCase{"UnknownLengthIsReadFromItsStart", &Sources::raw, [](KTMedia& m) { m.setDTrimLength(0.5); },
                join({{"-i", "SRC", "-ss", "12.4790", "-t", "0.5000"}, kExampleVideo, {"-vf", "fps=25.00", "-aspect", "16:9"},
                      kExampleAudio})},
        ArgCase{"AudioOnly", &Sources::hd,
                [](KTMedia& m) {
                    // Audio-only output gets -vn and the audio part alone, drops crop and
                    // watermark, and is written to the audio folder.
                    m.setEumDestFmtType(4);
                    m.setStrOutFileExt("mp3");
                    m.setRcCroped(QRectF(0, 0, 100, 100));
                    m.setWaterMartText("never");
                },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000", "-vn"}, kExampleAudio})},
        ArgCase{"CropInSourcePixels", &Sources::hd,
                [](KTMedia& m) {
                    // The crop is in source pixels and follows the fps filter. Under option 1 with
                    // a crop, the aspect is the crop's 640:360, not the 1280:720 output size.
                    m.setRcCroped(QRectF(100, 50, 640, 360));
                    m.setAspectOption(1);
                },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000"}, kExampleVideo,
                      {"-vf", "fps=25.00,crop=640:360:100:50", "-aspect", "640:360"}, kExampleAudio})},
        ArgCase{"AspectZeroIsTheDisplayRatio", &Sources::hd, [](KTMedia& m) { m.setAspectOption(0); },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000"}, kExampleVideo, {"-vf", "fps=25.00", "-aspect", "16:9"},
                      kExampleAudio})},
        ArgCase{"AspectZeroWithoutRatioIsThePixelSize", &Sources::noRatio, [](KTMedia& m) { m.setAspectOption(0); },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000"}, kExampleVideo, {"-vf", "fps=25.00", "-aspect", "320:240"},
                      kExampleAudio})},
        ArgCase{"AspectOneIsTheOutputSize", &Sources::hd, [](KTMedia& m) { m.setAspectOption(1); },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000"}, kExampleVideo, {"-vf", "fps=25.00", "-aspect", "1280:720"},
                      kExampleAudio})},
        ArgCase{"AspectThree", &Sources::hd, [](KTMedia& m) { m.setAspectOption(3); },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000"}, kExampleVideo, {"-vf", "fps=25.00", "-aspect", "4:3"},
                      kExampleAudio})},
        ArgCase{"UnknownAspectKeepsCropSize", &Sources::hd,
                [](KTMedia& m) {
                    // An option outside 0 to 3 takes the crop size, 300:200.
                    m.setAspectOption(7);
                    m.setRcCroped(QRectF(10, 20, 300, 200));
                },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000"}, kExampleVideo,
                      {"-vf", "fps=25.00,crop=300:200:10:20", "-aspect", "300:200"}, kExampleAudio})},
        ArgCase{"UnknownAspectWithoutCropIsPixelSize", &Sources::hd, [](KTMedia& m) { m.setAspectOption(9); },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000"}, kExampleVideo, {"-vf", "fps=25.00", "-aspect", "1920:1080"},
                      kExampleAudio})},
        ArgCase{"WatermarkWithCrop", &Sources::hd,
                [](KTMedia& m) {
                    // With a watermark, -vf becomes a labelled filter graph: the fps and crop
                    // chain is labelled kept, and the picture at WM, read as PNG, is laid over it
                    // at 0:0.
                    m.setWaterMartText("Velmo");
                    m.setRcCroped(QRectF(100, 50, 640, 360));
                    m.setAspectOption(1);
                },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000"}, kExampleVideo,
                      {"-vf",
                       "[in] fps=25.00,crop=640:360:100:50 [kept]; movie=filename=WM:format_name=png_pipe [watermark]; "
                       "[kept][watermark] overlay=0:0 [out]",
                       "-aspect", "640:360"},
                      kExampleAudio})},
        // A crop under the source's display ratio keeps the region's shape.
        ArgCase{"CropUnderAspectZeroIsTheRegionsShape", &Sources::hd,
                [](KTMedia& m) {
                    // Under option 0 the crop's 300:200 is reduced to 3:2, while an unknown option
                    // keeps 300:200 as it is.
                    m.setRcCroped(QRectF(10, 20, 300, 200));
                    m.setAspectOption(0);
                },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000"}, kExampleVideo,
                      {"-vf", "fps=25.00,crop=300:200:10:20", "-aspect", "3:2"}, kExampleAudio})},
        ArgCase{"WatermarkAlone", &Sources::hd, [](KTMedia& m) { m.setWaterMartText("Velmo"); },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000"}, kExampleVideo,
                      {"-vf", "[in] fps=25.00 [kept]; movie=filename=WM:format_name=png_pipe [watermark]; "
                       "[kept][watermark] overlay=0:0 [out]",
                       "-aspect", "16:9"},
                      kExampleAudio})},
        ArgCase{"CodecNamesThatOnlyLookLikeX264GetNoGop", &Sources::hd,
                [](KTMedia& m) { m.setVOVCodecName("libx264 "); },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000", "-vcodec", "libx264 ", "-b:v", "1500.00k", "-s",
                       "1280*720", "-r", "25.00", "-vf", "fps=25.00", "-aspect", "16:9"},
                      kExampleAudio})},
        ArgCase{"AbsentNumbersAreLeftOut", &Sources::hd,
                [](KTMedia& m) {
                    // A zero or negative number drops its flag and value. With no frame rate, -r
                    // and the fps filter both go; -ac 2 stays.
                    m.setDVOBitrate(0);
                    m.setVOFps(-3);
                    m.setDAOSamplerate(0);
                    m.setDAOBitrate(0);
                },
                {"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000", "-vcodec", "libx264", "-g", "15", "-s", "1280*720",
                 "-aspect", "16:9", "-acodec", "A", "-ac", "2", "-y", "OUT"}},
        // Settings that a stream the output does not get needs are not asked for.
        ArgCase{"AudioOnlyOutputNeedsNoVideoSettings", &Sources::hd,
                [](KTMedia& m) {
                    // For audio-only output, an empty video codec and size are not refused, unlike
                    // in the failure test.
                    m.setEumDestFmtType(4);
                    m.setVOVCodecName("");
                    m.setStrOResolution("");
                },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000", "-vn"}, kExampleAudio})},
        ArgCase{"SourceWithoutSoundNeedsNoAudioCodec", &Sources::late,
                [](KTMedia& m) {
                    // The late source has no sound, so an empty audio codec and zero rates are
                    // accepted; -ac 2 is still written.
                    m.setVOACodecName("");
                    m.setDAOSamplerate(0);
                    m.setDAOBitrate(0);
                },
                join({{"-ss", "7.0000", "-i", "SRC", "-ss", "5.4990", "-t", "30.0000"}, kExampleVideo,
                      {"-vf", "fps=25.00", "-aspect", "16:9", "-ac", "2", "-y", "OUT"}})}),
    [](const testing::TestParamInfo<ArgCase>& info) { return std::string(info.param.name); });

TEST(ConvertArgumentsLocale, NumbersUseAPointUnderACommaLocale)
{
    testsupport::SettingsSandbox sandbox;
    const QString src = sandbox.path("src.mp4");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1"});
    KTMediaPtr item = probed(src);
    example(*item);
    // At 25 fps, 0.52 s is exactly picture 13, so the cut starts 1 ms earlier at 0.519 s. Below 5
    // s there is no input seek, so the first -ss found is this cut.
    item->setDTrimStart(0.52);
    item->setVOFps(29.97);
    // The comma locale is set after probing and before the job is made, so only the list building
    // runs under it.
    testsupport::LocaleGuard comma;
    ConvertOperation job(item);
    const auto args = job.buildArguments(nullptr);
    ASSERT_TRUE(args);
    EXPECT_EQ(args->at(args->indexOf("-ss") + 1), "0.5190");
    EXPECT_EQ(args->at(args->indexOf("-r") + 1), "29.97");
    EXPECT_EQ(args->at(args->indexOf("-b:v") + 1), "1500.00k");
    EXPECT_EQ(args->at(args->indexOf("-ar") + 1), "44100.00");
}

// An item that lacks a setting its output needs is refused with the reason,
// before anything is reserved: ffmpeg never gets an empty argument, nor is
// left to choose a codec or a size on its own.
TEST(ConvertArgumentsFailure, MissingSettingsFailWithAReason)
{
    struct Case {
        const char* name;
        std::function<void(KTMedia&)> edit;
        const char* reason;
    };
    // Each case breaks one setting of the otherwise valid example, and the reason is matched as a
    // substring. The ranges given are: even sizes from 2 to 8192, a frame rate above 0 and at most
    // 240, a video bitrate from 10 to 100000 kbps, aac bitrates from 8 to 512 kbps, and sample
    // rates from 8000 to 192000 Hz.
    const Case cases[] = {
        {"NoExtension", [](KTMedia& m) { m.setStrOutFileExt(""); }, "no output extension"},
        {"BlankExtension", [](KTMedia& m) { m.setStrOutFileExt("  "); }, "no output extension"},
        {"NoVideoCodec", [](KTMedia& m) { m.setVOVCodecName(""); }, "no video codec"},
        {"NoSize", [](KTMedia& m) { m.setStrOResolution(""); }, "no output size"},
        {"ZeroHeight", [](KTMedia& m) { m.setStrOResolution("640*0"); }, "\"640*0\" is not"},
        {"SizeWithAnX", [](KTMedia& m) { m.setStrOResolution("1280x720"); }, "\"1280x720\" is not"},
        {"NoAudioCodec", [](KTMedia& m) { m.setVOACodecName(""); }, "no audio codec"},
        {"EmptyKeptRange", [](KTMedia& m) { m.setDTrimLength(0); }, "kept range is empty"},
        // Values the encoders cannot take, with the allowed range.
        {"HugeSize", [](KTMedia& m) { m.setStrOResolution("16000*16000"); }, "even numbers from 2 to 8192"},
        {"OddSizeFor420", [](KTMedia& m) { m.setStrOResolution("641*360"); }, "even numbers from 2 to 8192"},
        {"FrameRateTooHigh", [](KTMedia& m) { m.setVOFps(241); }, "above 0 and at most 240"},
        {"FrameRateNotANumber", [](KTMedia& m) { m.setVOFps(std::nan("")); }, "above 0 and at most 240"},
        {"HugeVideoBitRate", [](KTMedia& m) { m.setDVOBitrate(99999999999.0); }, "from 10 to 100000 kbps"},
        {"AudioBitRateAboveTheCodecs",
         [](KTMedia& m) {
             m.setVOACodecName("aac");
             m.setDAOBitrate(999);
         },
         "for aac must be from 8 to 512 kbps"},
        {"SampleRateTooHigh", [](KTMedia& m) { m.setDAOSamplerate(1e6); }, "from 8000 to 192000 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sandbox for each case, so the empty-folder check sees only what this case left.
        testsupport::SettingsSandbox sandbox;
        KTMediaPtr item = probed(testsupport::mediaPath("androidx/sample.mp4"));
        example(*item);
        c.edit(*item);
        ConvertOperation job(item);
        QString error;
        EXPECT_FALSE(job.buildArguments(&error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        // A refused build leaves the video folder empty: no output name was reserved.
        EXPECT_TRUE(QDir(sandbox.videoFolder()).isEmpty());
        // The planned list refuses the same item too.
        EXPECT_FALSE(job.plannedArguments(nullptr));
    }
}

// Two jobs for items of the same name never get the same output path, and a
// name that is taken gets "(1)".
TEST(ConvertArgumentsOutput, CollidingNamesGetTheirOwnFiles)
{
    testsupport::SettingsSandbox sandbox;
    // An existing same.mp4 takes the bare name, so the first job gets the (1) suffix.
    QFile existing(QDir(sandbox.videoFolder()).filePath("same.mp4"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("x");
    existing.close();

    QStringList outputs;
    std::vector<std::unique_ptr<ConvertOperation>> jobs;
    for (int i = 0; i < 3; ++i) {
        auto item = probed(testsupport::mediaPath("androidx/sample.mp4"));
        example(*item);
        item->setStrOutFileName("same");
        jobs.push_back(std::make_unique<ConvertOperation>(item));
        // A successful build reserves its output name, so the next job with the same name moves on
        // to the next number.
        ASSERT_TRUE(jobs.back()->buildArguments(nullptr));
        outputs << QFileInfo(jobs.back()->outputPath()).fileName();
    }
    EXPECT_EQ(outputs, (QStringList{"same(1).mp4", "same(2).mp4", "same(3).mp4"}));
}

// Jobs building their lists on several threads at once each get their own
// watermark picture, numbered one after the other; jobs without a watermark
// take no number.
TEST(ConvertArgumentsWatermark, NumbersAreUniqueAcrossThreads)
{
    testsupport::SettingsSandbox sandbox;
    const QString src = sandbox.path("src.mp4");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1"});
    const KTMediaPtr source = probed(src);
    example(*source);

    constexpr int kThreads = 8;
    std::vector<std::unique_ptr<ConvertOperation>> jobs;
    for (int i = 0; i < kThreads; ++i) {
        // Copies of one probed item, each with its own watermark text, all asking for the output
        // name wm.
        KTMediaPtr item = source->copy();
        item->setStrOutFileName(QStringLiteral("wm"));
        item->setStrOutFileExt("mp4");
        item->setWaterMartText(QStringLiteral("mark %1").arg(i));
        jobs.push_back(std::make_unique<ConvertOperation>(item));
    }
    std::vector<std::unique_ptr<QThread>> threads;
    for (auto& job : jobs)
        threads.emplace_back(QThread::create([j = job.get()] { ASSERT_TRUE(j->buildArguments(nullptr)); }));
    for (auto& t : threads)
        t->start();
    for (auto& t : threads)
        t->wait();

    QSet<QString> names, outputs;
    for (auto& job : jobs) {
        // The build writes each watermark picture into the temporary folder.
        EXPECT_TRUE(QFileInfo(job->wmResultImagePath()).isFile());
        EXPECT_EQ(QFileInfo(job->wmResultImagePath()).absolutePath(), QDir(FileHelper::getTemporaryPath()).absolutePath());
        names << QFileInfo(job->wmResultImagePath()).fileName();
        outputs << job->outputPath();
    }
    // Sets drop duplicates, so a size of eight proves eight distinct pictures and eight distinct
    // outputs.
    EXPECT_EQ(names.size(), kThreads);
    EXPECT_EQ(outputs.size(), kThreads);

    KTMediaPtr plain = source->copy();
    plain->setStrOutFileName("plain");
    plain->setStrOutFileExt("mp4");
    plain->setWaterMartText(QString());
    // Each take uses up one number. If the plain build took none, the second take gives exactly
    // one more than the first.
    const int before = ConvertOperation::takeWatermarkNumber();
    ConvertOperation job(plain);
    ASSERT_TRUE(job.buildArguments(nullptr));
    EXPECT_TRUE(job.wmResultImagePath().isEmpty());
    EXPECT_EQ(ConvertOperation::takeWatermarkNumber(), before + 1);
}

TEST(ConvertOperationCode, FourCharacterCodeOfTheProfileType)
{
    auto item = KTMedia::create();
    ConvertOperation job(item);
    item->setStrProfileType("mpg4video");
    // The first four characters of the profile type are packed with the first in the top byte.
    EXPECT_EQ(job.getFourCCode(), 0x6d706734u); // 'mpg4'
    item->setStrProfileType("ab");
    // A type shorter than four characters is padded with spaces.
    EXPECT_EQ(job.getFourCCode(), 0x61622020u); // 'ab  '
}

// A list made only to be shown reserves nothing and writes no picture: the
// output is the name that is free now.
TEST(ConvertArgumentsPlan, PlannedListLeavesNothingBehind)
{
    testsupport::SettingsSandbox sandbox;
    const QString src = sandbox.path("src.mp4");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1"});
    // The existing plan.mp4 makes plan(1).mp4 the free name.
    QFile existing(QDir(sandbox.videoFolder()).filePath("plan.mp4"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    KTMediaPtr item = probed(src);
    example(*item);
    item->setStrOutFileName("plan");
    item->setWaterMartText("mark");
    // The temporary folder is listed before the plan is made, to show afterwards that no watermark
    // picture was written.
    const QStringList tempBefore = QDir(FileHelper::getTemporaryPath()).entryList(QDir::Files);

    ConvertOperation job(item);
    QString error;
    const auto args = job.plannedArguments(&error);
    ASSERT_TRUE(args) << error.toStdString();
    EXPECT_EQ(args->last(), QDir(sandbox.videoFolder()).filePath("plan(1).mp4"));
    // The filter still names the watermark picture's path, even though no picture is written.
    EXPECT_TRUE(args->at(args->indexOf("-vf") + 1).contains("resultWaterMark"));
    EXPECT_EQ(QDir(sandbox.videoFolder()).entryList(QDir::Files), QStringList{"plan.mp4"});
    EXPECT_EQ(QDir(FileHelper::getTemporaryPath()).entryList(QDir::Files), tempBefore);
    // No output name was reserved, so outputPath stays empty.
    EXPECT_TRUE(job.outputPath().isEmpty());
}
