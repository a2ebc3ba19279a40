#include "ConvertOperation.h"
#include "ConvertProgressReader.h"
#include "MVMediaInfo.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// One chunk of ffmpeg's status output, arriving at a moment of the clock
// (seconds since the child started), and what the item shows after it.
struct Step {
    double at;
    const char* chunk;
    float progress;
    double left;
};

struct ProgressCase {
    const char* name;
    int destType;   // 4: audio only (reads the time, not the frames)
    double fps;
    double kept;    // the seconds the output will last
    std::vector<Step> steps;
};

void PrintTo(const ProgressCase& c, std::ostream* os)
{
    *os << c.name;
}

// Real status lines of ffmpeg 5.1, with the counts of each case.
const char* kVideo250 = "frame=  250 fps=0.0 q=2.0 size=     256kB time=00:00:10.00 bitrate= 209.7kbits/s speed=20x    \r";
const char* kVideo125 = "frame=  125 fps=0.0 q=2.0 size=     128kB time=00:00:05.00 bitrate= 209.7kbits/s speed=20x    \r";
const char* kVideo500 = "frame=  500 fps=0.0 q=2.0 size=     512kB time=00:00:20.00 bitrate= 209.7kbits/s speed=20x    \r";
const char* kVideo0 = "frame=    0 fps=0.0 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=   0x    \r";
const char* kVideoTagged = "[info] frame=  250 fps=0.0 q=2.0 size=     256kB time=00:00:10.00 bitrate= 209.7kbits/s speed=20x    \r";
const char* kVideoInside = "[mp4 @ 0x5581] frame=  250 fps=0.0 q=2.0 size=256kB time=00:00:10.00\r";
const char* kVideoOther = "Stream mapping:\n  Stream #0:0 -> #0:0 (mpeg4 (native) -> h264 (libx264))\n";
const char* kAudio30 = "size=     470kB time=00:00:30.00 bitrate= 128.3kbits/s speed= 164x    \r";
const char* kAudio60 = "size=     940kB time=00:01:00.00 bitrate= 128.3kbits/s speed= 164x    \r";
const char* kAudioCut = "size=     470kB time=00:00";
const char* kAudioEndsAtTime = "size=     470kB time=";

class ConvertProgress : public testing::TestWithParam<ProgressCase> {
};

} // namespace

TEST_P(ConvertProgress, Table)
{
    const ProgressCase& c = GetParam();
    ConvertProgressReader reader(c.destType != KTDestFmtTypeAudioOnly, c.fps, c.kept);
    float progress = 0;
    double left = 0;
    int i = 0;
    for (const Step& s : c.steps) {
        if (const auto reading = reader.read(QString::fromUtf8(s.chunk), s.at)) {
            progress = reading->progress;
            left = reading->left;
        }
        EXPECT_NEAR(progress, s.progress, 1e-4) << "step " << i;
        EXPECT_NEAR(left, s.left, 1e-6) << "step " << i;
        ++i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, ConvertProgress,
    testing::Values(
        // 25 fps over 100 s: 250 frames are 10 %. No estimate before a full
        // second has passed: the starting 1000 shows.
        ProgressCase{"FirstChunkShowsTheStartingEstimate", 0, 25, 100, {{0.5, kVideo250, 10, 1000}}},
        // 10 % a second later: 10 % per second, 9 seconds to go.
        ProgressCase{"EstimateFromTheRate", 0, 25, 100, {{1.0, kVideo250, 10, 9}}},
        // 5 % at 10 s (95 % to go at 0.5 % a second), then 10 % at 20 s:
        // 0.5 % per second, 90 % to go.
        ProgressCase{"WorkedExample", 0, 25, 100, {{10, kVideo125, 5, 190}, {20, kVideo250, 10, 180}}},
        // A chunk less than a second after the last estimate keeps it.
        ProgressCase{"UnderASecondKeepsTheEstimate", 0, 25, 100, {{10, kVideo125, 5, 190}, {10.5, kVideo250, 10, 190}}},
        // Under 0.1 % of progress since the last estimate keeps it.
        ProgressCase{"UnderATenthKeepsTheEstimate", 0, 25, 100000, {{1, kVideo250, 0.01f, 1000}}},
        // A very slow start is capped at 100000 seconds.
        ProgressCase{"CappedAtOneHundredThousand", 0, 25, 10000, {{2000, kVideo250, 0.1f, 100000}}},
        // Chunks that carry no usable count change nothing.
        ProgressCase{"FrameZero", 0, 25, 100, {{2, kVideo250, 10, 18}, {3, kVideo0, 10, 18}}},
        ProgressCase{"FrameNotAtTheStart", 0, 25, 100, {{2, kVideo250, 10, 18}, {3, kVideoInside, 10, 18}}},
        ProgressCase{"NoFrameAtAll", 0, 25, 100, {{2, kVideoOther, 0, 0}}},
        ProgressCase{"EmptyChunk", 0, 25, 100, {{2, "", 0, 0}}},
        // A count past the expected end shows 100, and a smaller count
        // after a larger one never takes the progress back.
        ProgressCase{"PastTheEndShowsAHundred", 0, 25, 10, {{1, kVideo500, 100, 0}}},
        ProgressCase{"NeverBack", 0, 25, 100, {{1, kVideo250, 10, 9}, {2, kVideo125, 10, 9}, {3, kVideo500, 20, 16}}},
        // ffmpeg tags its messages by level: a status line comes as "[info] frame=".
        ProgressCase{"TaggedStatusLine", 0, 25, 100, {{1, kVideoTagged, 10, 9}}},
        // A zero frame rate leaves progress as it was.
        ProgressCase{"ZeroFrameRate", 0, 0, 100, {{2, kVideo250, 0, 0}}},
        // Audio-only outputs read the time: 30 s of 120 s is 25 %.
        ProgressCase{"AudioTime", 4, 0, 120, {{2, kAudio30, 25, 6}, {4, kAudio60, 50, 4}}},
        ProgressCase{"AudioTimeCutShort", 4, 0, 120, {{2, kAudio30, 25, 6}, {3, kAudioCut, 25, 6}}},
        ProgressCase{"AudioTimeAtTheEndOfTheChunk", 4, 0, 120, {{2, kAudioEndsAtTime, 0, 0}}},
        ProgressCase{"AudioWithoutTime", 4, 0, 120, {{2, kVideoOther, 0, 0}}}),
    [](const testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.name); });

// The job measures against the kept length, however short: that is what
// converts.
TEST(ConvertProgressJob, ShortKeptLengthIsMeasuredAsItIs)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("four.mp4");
    testsupport::makeMedia(source, {"-f", "lavfi", "-i", "testsrc=size=64x64:rate=25:duration=4", "-c:v", "mpeg4"});
    FFMpegInit();
    auto item = KTMedia::create();
    item->setFilePath(source);
    ASSERT_TRUE(MVMediaInfo::dumpMediaInfo(*item));
    item->setVOFps(25);
    item->setDSplitLength(item->timeLineLength());
    item->setDTrimStart(1.0);
    item->setDTrimLength(0.8);

    ConvertOperation job(item);
    double clock = 0;
    job.setClock([&clock] { return clock; });
    clock = 2;
    job.appendOutput(QStringLiteral("frame=   10 fps=0"));
    EXPECT_NEAR(item->dProgress(), 50, 1e-4);
    EXPECT_NEAR(item->dLeftTime(), 2, 1e-6);
}

// An item that a new job has taken is no longer written by its old job (one
// of a batch that is still ending): not its progress, not its state.
TEST(ConvertProgressJob, OnlyTheItemsCurrentJobWritesIt)
{
    auto item = KTMedia::create();
    item->setDTrimLength(4.0);
    item->setVOFps(25);
    ConvertOperation old(item);
    ConvertOperation current(item);
    old.setClock([] { return 1.0; });
    current.setClock([] { return 1.0; });

    old.appendOutput(QStringLiteral("frame=   50 fps=0"));
    old.cancel();
    EXPECT_EQ(item->dProgress(), 0);
    EXPECT_EQ(item->eumCvtState(), KTStateWaiting);
    EXPECT_TRUE(old.isCancelled());

    current.appendOutput(QStringLiteral("frame=   25 fps=0"));
    EXPECT_NEAR(item->dProgress(), 25, 1e-4);
    current.cancel();
    EXPECT_EQ(item->eumCvtState(), KTStateCancelled);
}
