// How many threads the player's video decoder runs on: light streams play on
// one until it falls behind, and a decoder is only opened afresh where it
// gives the same pictures as the running one.
#include "MVDecodeThreads.h"
#include "MVPlayerPacketQueue.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/avutil.h>
}

#include <vector>

namespace {

struct StreamCase {
    const char* name;
    int width, height;
    double fps;
    int threads;
};

class DecodeThreadsStream : public testing::TestWithParam<StreamCase> {};

TEST_P(DecodeThreadsStream, OneThreadForLightStreamsOnly)
{
    const StreamCase& c = GetParam();
    EXPECT_EQ(MVDecodeThreads(c.width, c.height, c.fps > 0 ? 1.0 / c.fps : 0.0).forPlayback(), c.threads);
}

INSTANTIATE_TEST_SUITE_P(Streams, DecodeThreadsStream,
                         testing::Values(StreamCase{"sd25", 720, 576, 25, 1},
                                         StreamCase{"hd1080p60", 1920, 1080, 60, 1},
                                         StreamCase{"hd1080p60coded", 1920, 1088, 60, 1},
                                         StreamCase{"hd1080p120", 1920, 1080, 120, MVDecodeThreads::kMany},
                                         StreamCase{"uhd30", 3840, 2160, 30, MVDecodeThreads::kMany},
                                         StreamCase{"unknownSize", 0, 0, 25, MVDecodeThreads::kMany},
                                         StreamCase{"unknownRate", 640, 360, 0, MVDecodeThreads::kMany}),
                         [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(DecodeThreads, OneThreadIsGivenUpOnlyWhenItTakesTooMuchOfAWindow)
{
    MVDecodeThreads threads(1280, 720, 1.0 / 30);
    // 40% of the playing time, window after window: one thread keeps up.
    for (int i = 0; i < 300; ++i)
        threads.noteOneThread(0.4 / 30, 1.0 / 30);
    EXPECT_EQ(threads.forPlayback(), 1);
    // One slow picture does not decide it: the window does.
    threads.noteOneThread(0.2, 1.0 / 30);
    for (int i = 0; i < 59; ++i)
        threads.noteOneThread(0.3 / 30, 1.0 / 30);
    EXPECT_EQ(threads.forPlayback(), 1);
    // A window at 60%: many threads from then on.
    for (int i = 0; i < 60; ++i)
        threads.noteOneThread(0.6 / 30, 1.0 / 30);
    EXPECT_EQ(threads.forPlayback(), MVDecodeThreads::kMany);
    for (int i = 0; i < 300; ++i)
        threads.noteOneThread(0.01 / 30, 1.0 / 30);
    EXPECT_EQ(threads.forPlayback(), MVDecodeThreads::kMany);
}

// A packet, and the queue of those read after it, by their times.
struct StartCase {
    const char* name;
    bool key;
    int64_t pts;
    std::vector<int64_t> following; // AV_NOPTS_VALUE: a packet without a time
    bool clean;
};

class DecodeThreadsStart : public testing::TestWithParam<StartCase> {};

TEST_P(DecodeThreadsStart, OnlyWhereNoLaterPacketShowsBefore)
{
    const StartCase& c = GetParam();
    AVPacket* packet = av_packet_alloc();
    ASSERT_NE(packet, nullptr);
    packet->pts = c.pts;
    packet->flags = c.key ? AV_PKT_FLAG_KEY : 0;
    MVPlayerPacketQueue queue;
    for (int64_t pts : c.following) {
        AVPacket* next = av_packet_alloc();
        next->pts = pts;
        queue.push(next, 0);
        av_packet_free(&next);
    }
    EXPECT_EQ(MVDecodeThreads::cleanStart(*packet, queue), c.clean);
    av_packet_free(&packet);
}

std::vector<int64_t> counting(int64_t from, int n)
{
    std::vector<int64_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(from + i);
    return out;
}

std::vector<int64_t> with(std::vector<int64_t> values, size_t at, int64_t value)
{
    values[at] = value;
    return values;
}

INSTANTIATE_TEST_SUITE_P(
    Packets, DecodeThreadsStart,
    testing::Values(
        StartCase{"closedGroup", true, 100, counting(101, 20), true},
        // Pictures that show before the key one refer to the group before it.
        StartCase{"openGroup", true, 100, with(counting(101, 20), 0, 97), false},
        StartCase{"leadingPictureLate", true, 100, with(counting(101, 20), MVDecodeThreads::kLookAhead - 1, 99), false},
        // Beyond the packets looked at, the order is not looked at.
        StartCase{"pastTheLookAhead", true, 100, with(counting(101, 20), MVDecodeThreads::kLookAhead, 99), true},
        StartCase{"notAKey", false, 100, counting(101, 20), false},
        StartCase{"keyWithoutATime", true, AV_NOPTS_VALUE, counting(101, 20), false},
        StartCase{"followerWithoutATime", true, 100, with(counting(101, 20), 3, AV_NOPTS_VALUE), false},
        // Too few packets read after it to tell, or the end of the stream.
        StartCase{"tooFewRead", true, 100, counting(101, int(MVDecodeThreads::kLookAhead) - 1), false},
        StartCase{"lastPacket", true, 100, {}, false}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

} // namespace
