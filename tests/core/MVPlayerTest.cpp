// The player on clips made at test time: the clock, accurate seeks, the end,
// stops at awkward moments, the volume, and upright pictures of rotated
// sources. The process has no sound device, so sound goes to a null output
// that plays at the real rate (or to a recording one).
#include "MVMediaInfo.h"
#include "MVPlayer.h"
#include "PlayerFakes.h"
#include "StallWatch.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

using playertest::RecordingAudioOutput;
using playertest::RecordingDisplay;
using playertest::SoundRecord;
using playertest::FrameTimes;
using playertest::frameTimes;

namespace {

constexpr int kWaitMs = 30000; // generous: the tests also run under AddressSanitizer

struct ClipRecipe {
    const char* name;
    QStringList args;
};

QStringList testsrc(const QString& duration, const QString& extra = {})
{
    return {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=" + duration + extra};
}

// The clips, made once per process on first use.
QString clip(const QString& name)
{
    static QTemporaryDir dir;
    static std::map<QString, QString> made;
    if (auto it = made.find(name); it != made.end())
        return it->second;
    const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration="};
    const QStringList h264{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "10"};
    QStringList args;
    if (name == "clip.mp4") // 4 s of pictures and a tone, a key frame every 10 pictures
        args << testsrc("4") << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000:duration=4" << h264
             << "-c:a" << "aac";
    else if (name == "short.mp4") // the same, 1 s
        args << testsrc("1") << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000:duration=1" << h264
             << "-c:a" << "aac";
    else if (name == "anamorphic.mp4") // pixels twice as wide as tall
        args << testsrc("0.4") << "-vf" << "setsar=2" << h264;
    else if (name == "tone.m4a") // sound only
        args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000:duration=1" << "-c:a" << "aac";
    else if (name == "early.mp4") // a second of pictures, fifteen of sound
        args << testsrc("1") << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000:duration=15" << h264
             << "-c:a" << "aac";
    else if (name == "longgop.mp4" || name == "longgop-tone.mp4") {
        // 6 s, key frames at 0 and 4 s only, pictures that refer to later ones.
        args << testsrc("6");
        if (name == "longgop-tone.mp4")
            args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000:duration=6" << "-c:a" << "aac";
        args << "-c:v" << "libx264" << "-pix_fmt" << "yuv420p" << "-g" << "100" << "-keyint_min" << "100"
             << "-sc_threshold" << "0" << "-bf" << "3";
    }
    else if (name == "closed10.mp4" || name == "open10.mp4") {
        // 6 s at 10 pictures a second (a picture is late only after a long
        // stall), pictures that refer to later ones; closed: key frames at 0
        // and 4 s; open: a key frame every 16 pictures, the pictures decoded
        // after it that show before it referring to the group before.
        args << "-f" << "lavfi" << "-i" << "testsrc=size=320x240:rate=10:duration=6" << "-c:v" << "libx264"
             << "-pix_fmt" << "yuv420p" << "-bf" << "3";
        if (name == "open10.mp4")
            args << "-g" << "16" << "-x264-params" << "open-gop=1";
        else
            args << "-g" << "40" << "-keyint_min" << "40" << "-sc_threshold" << "0";
    }
    else if (name.startsWith("real.")) {
        // 6 s of pictures and a tone, in each container's own interleaving.
        args << testsrc("6") << tone.mid(0, 3) << tone.last() + "6";
        if (name == "real.ogg" || name == "real.mkv")
            args << "-c:v" << "libtheora" << "-q:v" << "7" << "-c:a" << "libvorbis";
        else
            args << h264 << "-c:a" << "aac";
    } else if (name.startsWith("cut.")) {
        // 6 s of pictures, the sound breaks off after 3 s.
        args << testsrc("6") << tone.mid(0, 3) << tone.last() + "3";
        if (name == "cut.ogg")
            args << "-c:v" << "libtheora" << "-q:v" << "7" << "-c:a" << "libvorbis";
        else if (name == "cut.webm")
            args << "-c:v" << "libvpx" << "-deadline" << "realtime" << "-cpu-used" << "8" << "-c:a" << "libopus";
        else
            args << h264 << "-c:a" << "aac";
    }
    else if (name == "offset.mp4") // a time line that starts at 10 s
        args << testsrc("1") << h264 << "-output_ts_offset" << "10";
    else if (name == "hiddenkey.mp4") {
        // One picture a second, each a grey of its own, and a tone; key
        // pictures every third, each followed in decoding order by the two
        // pictures shown before it. Copied from the second picture on (out
        // of Matroska, whose seek lands on the key picture before it), so
        // the edit list hides a leading key picture, and the pictures shown
        // at 0 and 1 s are decoded after the one shown at 2 s.
        const QString whole = dir.filePath("hiddenkey-whole.mkv");
        testsupport::makeMedia(whole, QStringList{"-f", "lavfi", "-i",
                                                  "color=black:s=160x120:r=1:d=24,format=yuv420p,"
                                                  "geq=lum='20+N*9':cb=128:cr=128"}
                                          + tone.mid(0, 3) + QStringList{tone.last() + "24"}
                                          + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-x264-params",
                                                        "keyint=3:min-keyint=3:scenecut=0:bframes=2:b-adapt=0:"
                                                        "open-gop=1",
                                                        "-c:a", "aac"});
        args << "-ss" << "1" << "-i" << whole << "-c" << "copy";
    }
    else
        ADD_FAILURE() << "no recipe for " << name.toStdString();
    const QString path = dir.filePath(name);
    testsupport::makeMedia(path, args);
    made[name] = path;
    return path;
}

KTMediaPtr itemFor(const QString& path)
{
    auto item = KTMedia::create();
    item->setFilePath(path);
    return item;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = kWaitMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

class MVPlayerTest : public testing::Test {
protected:
    void TearDown() override { MVPlayer::setAudioOutputFactory({}); }

    // Sound goes to a recording output from now on.
    std::shared_ptr<SoundRecord> recordSound()
    {
        auto record = std::make_shared<SoundRecord>();
        MVPlayer::setAudioOutputFactory(
            [record] { return std::unique_ptr<MVAudioOutput>(std::make_unique<RecordingAudioOutput>(record)); });
        return record;
    }

    // A player on the file, paused at once, with its first picture shown.
    std::unique_ptr<MVPlayer> pausedOn(const QString& path, RecordingDisplay& display)
    {
        auto player = std::make_unique<MVPlayer>();
        player->setDisplay(&display);
        player->showVideo();
        EXPECT_TRUE(player->flushWithItem(itemFor(path)));
        player->setPlaybackState(MVPlayer::MVPlaybackStatePaused);
        EXPECT_TRUE(waitFor([&] { return !display.frames.empty(); })) << path.toStdString();
        return player;
    }
};

// --- Pictures come upright, at their stored size, with the right content ---

struct Geometry {
    const char* file; // a clip made here, or a file of the shared collection
    bool shared;
    int width, height;
    const char* filter; // how ffmpeg turns the stored picture to look like ours
};

class MVPlayerGeometry : public MVPlayerTest, public testing::WithParamInterface<Geometry> {};

TEST_P(MVPlayerGeometry, FirstPictureIsUprightAtItsStoredSize)
{
    const Geometry g = GetParam();
    const QString path = g.shared ? testsupport::mediaPath(g.file) : clip(g.file);
    RecordingDisplay display;
    auto player = pausedOn(path, display);
    ASSERT_FALSE(display.frames.empty());
    const MVVideoFrame& frame = display.frames.front();
    EXPECT_EQ(frame.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(frame.image.size(), QSize(g.width, g.height));
    EXPECT_EQ(frame.generation, player->generation());

    // Of every way to turn the stored picture into this shape, ours looks
    // like the expected one.
    const QStringList turns = QString(g.filter).startsWith("transpose")
        ? QStringList{"transpose=clock", "transpose=cclock", "transpose=clock_flip", "transpose=cclock_flip"}
        : QStringList{"", "hflip", "vflip", "hflip,vflip"};
    QString closest;
    double closestDifference = 1e9;
    for (const QString& turn : turns) {
        const QList<QImage> refs = playertest::referenceFrames(path, g.width, g.height, turn, true, 1);
        ASSERT_FALSE(refs.isEmpty()) << turn.toStdString();
        const double difference = playertest::pictureDifference(frame.image, refs.front());
        if (difference < closestDifference) {
            closestDifference = difference;
            closest = turn;
        }
    }
    EXPECT_EQ(closest.toStdString(), g.filter);
    EXPECT_LT(closestDifference, 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MVPlayerGeometry,
    testing::Values(Geometry{"clip.mp4", false, 320, 240, ""},
                    // The view stretches by the display ratio; the frame keeps the stored pixels.
                    Geometry{"anamorphic.mp4", false, 320, 240, ""},
                    Geometry{"mp4parse/video_rotation_90.mp4", true, 60, 100, "transpose=clock"},
                    // Turned and mirrored: the display matrix swaps x and y.
                    Geometry{"androidx/sample_rotate_and_reflect.mp4", true, 720, 1080, "transpose=cclock_flip"}));

// --- Seeks ---

struct SeekSource {
    const char* file; // a clip made here, or a file of the shared collection
    bool shared;
};

class MVPlayerSeek : public MVPlayerTest, public testing::WithParamInterface<std::tuple<SeekSource, double>> {};

// Paused, a seek shows the picture that covers the target: the last one at
// or before it, however short its packet says it lasts.
TEST_P(MVPlayerSeek, WhilePausedShowsThePictureAtTheTarget)
{
    const auto [source, target] = GetParam();
    const QString path = source.shared ? testsupport::mediaPath(source.file) : clip(source.file);
    static std::map<QString, FrameTimes> allTimes;
    static std::map<QString, QList<QImage>> allRefs;
    if (!allTimes.count(path))
        allTimes[path] = frameTimes(path);
    const FrameTimes& times = allTimes[path];
    ASSERT_GT(times.pts.size(), 20u);

    RecordingDisplay display;
    auto player = pausedOn(path, display);
    ASSERT_FALSE(display.frames.empty());
    const QSize size = display.frames.front().image.size();
    if (!allRefs.count(path))
        allRefs[path] = playertest::referenceFrames(path, size.width(), size.height());
    const QList<QImage>& refs = allRefs[path];
    ASSERT_EQ(refs.size(), int(times.pts.size()));

    // Somewhere else first, so that the seek under test has to move.
    const double elsewhere = times.start + 0.75;
    player->seekto(elsewhere);
    ASSERT_TRUE(waitFor([&] { return display.frames.size() >= 2; }));
    ASSERT_NEAR(display.frames.back().pts, times.pts[size_t(times.at(elsewhere))], 1e-6);

    const size_t before = display.frames.size();
    const double time = std::clamp(target, times.start, times.end);
    const int picture = times.at(time);
    player->seekto(target);
    EXPECT_NEAR(player->currentPlaybackTime(), time, 1e-9);
    ASSERT_TRUE(waitFor([&] { return display.frames.size() > before; }));
    const MVVideoFrame& shown = display.frames.back();
    EXPECT_NEAR(shown.pts, times.pts[size_t(picture)], 1e-6);
    EXPECT_EQ(playertest::closestFrame(shown.image, refs), picture);
    EXPECT_EQ(player->playbackState(), MVPlayer::MVPlaybackStatePaused);
    EXPECT_NEAR(player->currentPlaybackTime(), time, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, MVPlayerSeek,
    testing::Combine(
        // clip.mp4: 25 pictures a second, a key frame every 10; the shared
        // files: about 30 a second from 0.067 s, every packet one tick long.
        testing::Values(SeekSource{"clip.mp4", false}, SeekSource{"androidx/sample.mkv", true},
                        SeekSource{"androidx/sample.flv", true},
                        // One picture a second, the key picture that its first two are
                        // decoded from hidden before the start.
                        SeekSource{"hiddenkey.mp4", false}),
        testing::Values(0.5,   // between two pictures: the one showing
                        0.48,  // on a picture (clip.mp4)
                        1.0,   // on a key frame (clip.mp4)
                        1.39,  // just before a key frame (clip.mp4), past the end (the others)
                        0.263, // just before a picture: the one at 0.234 in the shared files
                        0.0, -3.0))); // held to the time line

// Seeks in a clip with few key frames. Each step seeks to its targets one
// after the other without waiting (the last one wins), then waits for the
// picture: forward seeks may be served by decoding on from where the decoder
// is, and must show the same pictures as any other seek.
struct SeekStep {
    std::vector<double> targets;
    int picture;       // the one shown (25 a second)
    int settleMs = 0;  // left alone this long first, so the decoder works ahead
};

struct SeekChainCase {
    const char* name;
    const char* file; // longgop.mp4, or longgop-tone.mp4 with sound
    std::vector<SeekStep> steps;
};

class MVPlayerSeekChain : public MVPlayerTest, public testing::WithParamInterface<SeekChainCase> {};

TEST_P(MVPlayerSeekChain, EachStepShowsThePictureAtItsLastTarget)
{
    const SeekChainCase c = GetParam();
    const QString path = clip(c.file);
    // Both files hold the same pictures.
    static const QList<QImage> refs = playertest::referenceFrames(clip("longgop.mp4"), 320, 240);
    ASSERT_EQ(refs.size(), 150);

    RecordingDisplay display;
    auto player = pausedOn(path, display);
    for (const SeekStep& step : c.steps) {
        if (step.settleMs > 0)
            QTest::qWait(step.settleMs);
        const size_t before = display.frames.size();
        for (const double target : step.targets)
            player->seekto(target);
        EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), step.targets.back());
        ASSERT_TRUE(waitFor([&] { return display.frames.size() > before; }));
        QTest::qWait(50); // nothing else comes: no picture of an earlier target
        ASSERT_EQ(display.frames.size(), before + 1);
        const MVVideoFrame& shown = display.frames.back();
        EXPECT_NEAR(shown.pts, step.picture / 25.0, 1e-6) << "after seeking to " << step.targets.back();
        EXPECT_EQ(playertest::closestFrame(shown.image, refs), step.picture)
            << "after seeking to " << step.targets.back();
    }

    // Playing on shows the pictures that follow, each the right one.
    const size_t from = display.frames.size();
    player->setPlaybackState(MVPlayer::MVPlaybackStatePlaying);
    ASSERT_TRUE(waitFor([&] { return display.frames.size() >= from + 6; }));
    player->setPlaybackState(MVPlayer::MVPlaybackStatePaused);
    int previous = c.steps.back().picture;
    for (size_t i = from; i < from + 6; ++i) {
        const int picture = int(std::lround(display.frames[i].pts * 25));
        EXPECT_GT(picture, previous);
        EXPECT_EQ(playertest::closestFrame(display.frames[i].image, refs), picture) << "picture " << picture;
        previous = picture;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chains, MVPlayerSeekChain,
    testing::Values(SeekChainCase{"ForwardWaitedFor", "longgop.mp4", {{{0.5}, 12}, {{1.5}, 37}, {{2.7}, 67}}},
                    SeekChainCase{"ForwardWithSound", "longgop-tone.mp4", {{{0.5}, 12}, {{1.5}, 37}, {{2.7}, 67}}},
                    SeekChainCase{"ForwardOneAfterAnother", "longgop.mp4", {{{1.0, 2.0, 3.02}, 75}, {{3.5, 3.9}, 97}}},
                    SeekChainCase{"ForwardByOnePicture", "longgop.mp4", {{{2.0}, 50}, {{2.04}, 51}, {{2.1}, 52}}},
                    SeekChainCase{"ForwardByOnePictureWithSound", "longgop-tone.mp4",
                                  {{{2.0}, 50}, {{2.04}, 51}, {{2.1}, 52}}},
                    SeekChainCase{"IntoWhatWasDecodedAhead", "longgop.mp4",
                                  {{{1.0}, 25}, {{1.1}, 27, 800}, {{1.3}, 32, 800}}},
                    SeekChainCase{"PastTheNextKeyFrame", "longgop.mp4", {{{1.0}, 25}, {{4.5}, 112}, {{4.1, 5.0}, 125}}},
                    SeekChainCase{"Backward", "longgop.mp4", {{{3.0}, 75}, {{1.0}, 25}, {{0.0}, 0}}}),
    [](const testing::TestParamInfo<SeekChainCase>& info) { return std::string(info.param.name); });

// Playing on after a seek, the decoder moves from the many threads that
// reached the target to one, at a key frame where that changes no picture:
// every picture from the target to the end is shown, each the one at its
// time, whether the groups of pictures are closed (a move at 4 s) or open (a
// fresh decoder would lose the leading pictures of a group). A picture the
// player rightly dropped as late, because the machine held the process back
// for a good part of a picture's time around it, is not missed.
struct PlayOnCase {
    const char* name;
    const char* file; // 6 s at 10 pictures a second
    double from;
};

class MVPlayerPlaysOn : public MVPlayerTest, public testing::WithParamInterface<PlayOnCase> {};

TEST_P(MVPlayerPlaysOn, EveryPictureAfterASeekIsShownAndTheOneAtItsTime)
{
    constexpr int kRate = 10, kPictures = 60;
    const PlayOnCase c = GetParam();
    const QString path = clip(c.file);
    const QList<QImage> refs = playertest::referenceFrames(path, 320, 240);
    ASSERT_EQ(refs.size(), kPictures);
    const testsupport::StallWatch machine;
    RecordingDisplay display;
    auto player = pausedOn(path, display);
    // Near the end first: the seek back then opens the decoder afresh.
    player->seekto(5.5);
    ASSERT_TRUE(waitFor([&] { return display.frames.size() > 1; }));
    const size_t before = display.frames.size();
    player->seekto(c.from);
    ASSERT_TRUE(waitFor([&] { return display.frames.size() > before; }));
    player->setPlaybackState(MVPlayer::MVPlaybackStatePlaying);
    ASSERT_TRUE(waitFor([&] { return player->playbackFinished(); }));

    std::vector<int> shown;
    for (size_t i = before; i < display.frames.size(); ++i) {
        const int picture = int(std::lround(display.frames[i].pts * kRate));
        EXPECT_EQ(playertest::closestFrame(display.frames[i].image, refs), picture) << "picture " << picture;
        if (!shown.empty() && picture > shown.back() + 1
            && machine.heldMs(display.presentedAt[i - 1], display.presentedAt[i]) >= 1000 / kRate / 2) {
            // Late on a busy machine: the player shows the picture due now.
            for (int late = shown.back() + 1; late < picture; ++late)
                shown.push_back(late);
        }
        shown.push_back(picture);
    }
    std::vector<int> expected;
    for (int i = int(std::floor(c.from * kRate + 1e-9)); i < kPictures; ++i)
        expected.push_back(i);
    EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Groups, MVPlayerPlaysOn,
                         testing::Values(PlayOnCase{"Closed", "closed10.mp4", 1.0},
                                         PlayOnCase{"ClosedFromTheLastGroup", "closed10.mp4", 4.5},
                                         PlayOnCase{"Open", "open10.mp4", 0.5}),
                         [](const testing::TestParamInfo<PlayOnCase>& info) { return std::string(info.param.name); });

// A slider dragged forward, then back, over a stretch without key frames:
// seeks come faster than pictures, so many arrive while the one before is on
// its way. Every picture shown is the one at the target sought last before
// it appeared, and the drag ends on the picture at its last target.
TEST_F(MVPlayerTest, ScrubbingShowsOnlyPicturesAtTheTargets)
{
    const QString path = clip("longgop-tone.mp4");
    static const QList<QImage> refs = playertest::referenceFrames(path, 320, 240);
    ASSERT_EQ(refs.size(), 150);
    RecordingDisplay display;
    auto player = pausedOn(path, display);

    std::vector<double> targets;
    for (double t = 0.3; t < 3.95; t += 0.13)
        targets.push_back(t);
    for (double t = 3.85; t > 0.4; t -= 0.11)
        targets.push_back(t);
    std::vector<size_t> shownBefore; // pictures shown before each target was sought
    const int pauses[] = {2, 9, 30}; // the slider moves unevenly
    for (size_t i = 0; i < targets.size(); ++i) {
        shownBefore.push_back(display.frames.size());
        player->seekto(targets[i]);
        QTest::qWait(pauses[i % 3]);
    }
    ASSERT_TRUE(waitFor([&] { return display.frames.size() > shownBefore.back(); }));
    QTest::qWait(50);
    ASSERT_EQ(display.frames.size(), shownBefore.back() + 1);

    size_t seek = 0;
    for (size_t i = shownBefore.front(); i < display.frames.size(); ++i) {
        while (seek + 1 < targets.size() && shownBefore[seek + 1] <= i)
            ++seek;
        const int expected = int(std::floor(targets[seek] * 25 + 1e-9));
        EXPECT_NEAR(display.frames[i].pts, expected / 25.0, 1e-6) << "sought " << targets[seek];
        EXPECT_EQ(playertest::closestFrame(display.frames[i].image, refs), expected) << "sought " << targets[seek];
    }
}

TEST_F(MVPlayerTest, SeeksPastTheEndShowTheLastPicture)
{
    RecordingDisplay display;
    auto player = pausedOn(clip("short.mp4"), display);
    player->seekto(1e6);
    const double end = player->currentPlaybackTime();
    EXPECT_GE(end, 0.99);
    EXPECT_LT(end, 1.1);
    ASSERT_TRUE(waitFor([&] { return display.frames.size() >= 2; }));
    EXPECT_NEAR(display.frames.back().pts, 0.96, 1e-6);
}

TEST_F(MVPlayerTest, SeeksPastTheLastPictureOfAShortVideoStreamShowThatPicture)
{
    RecordingDisplay display;
    auto player = pausedOn(clip("early.mp4"), display);
    player->seekto(5.0);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 5.0);
    ASSERT_TRUE(waitFor([&] { return display.frames.size() >= 2; }));
    EXPECT_NEAR(display.frames.back().pts, 0.96, 1e-6);
    // The sound plays on from the target.
    player->setPlaybackState(MVPlayer::MVPlaybackStatePlaying);
    ASSERT_TRUE(waitFor([&] { return player->currentPlaybackTime() > 5.1; }));
    EXPECT_FALSE(player->playbackFinished());
}

TEST_F(MVPlayerTest, SeeksToNonFiniteTimesAreIgnored)
{
    RecordingDisplay display;
    auto player = pausedOn(clip("clip.mp4"), display);
    player->seekto(0.8);
    ASSERT_TRUE(waitFor([&] { return display.frames.size() >= 2; }));
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        player->seekto(bad);
        EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 0.8) << bad;
        EXPECT_EQ(player->playbackState(), MVPlayer::MVPlaybackStatePaused);
    }
    // Nothing was sought: the next picture is that of the next real seek.
    player->seekto(3.0);
    ASSERT_TRUE(waitFor([&] { return display.frames.size() >= 3; }));
    EXPECT_NEAR(display.frames[2].pts, 3.0, 1e-6);
    EXPECT_EQ(display.frames.size(), 3u);
}

TEST_F(MVPlayerTest, SeekWhileOpeningIsServedOnceOpen)
{
    RecordingDisplay display;
    MVPlayer player;
    player.setDisplay(&display);
    ASSERT_TRUE(player.flushWithItem(itemFor(clip("clip.mp4"))));
    player.setPlaybackState(MVPlayer::MVPlaybackStatePaused);
    player.seekto(2.5);
    EXPECT_DOUBLE_EQ(player.currentPlaybackTime(), 2.5);
    ASSERT_TRUE(waitFor([&] { return !display.frames.empty(); }));
    EXPECT_NEAR(display.frames.front().pts, 2.48, 1e-6);
    EXPECT_DOUBLE_EQ(player.currentPlaybackTime(), 2.5);
}

// Times count from the source's start time, as the item's ranges do: a file
// whose first picture stands at 10 s starts at 0.
TEST_F(MVPlayerTest, ReportsTimesFromTheSourcesStart)
{
    RecordingDisplay display;
    auto player = pausedOn(clip("offset.mp4"), display);
    EXPECT_NEAR(display.frames.front().pts, 0.0, 1e-6);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 0.0);

    player->seekto(-3.0); // before the start
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 0.0);
    player->seekto(0.52);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 0.52);
    ASSERT_TRUE(waitFor([&] { return display.frames.size() >= 2; }));
    EXPECT_NEAR(display.frames.back().pts, 0.52, 1e-6);
}

// A container that states more than its pictures (first picture at 10 s,
// 14 s stated, 4 s of pictures): the time line is the 4 s with pictures.
TEST_F(MVPlayerTest, TimeLineIsWhereThePicturesAre)
{
    FFMpegInit();
    auto item = itemFor(testsupport::mediaPath("androidx/bbb_800x640_768kbps_30fps_avc_2b_firstpts_10_sec.mp4"));
    ASSERT_TRUE(MVMediaInfo::dumpMediaInfo(*item));
    ASSERT_NEAR(item->timeLineLength(), 4.0, 0.05);
    RecordingDisplay display;
    MVPlayer player;
    player.setDisplay(&display);
    player.showVideo();
    ASSERT_TRUE(player.flushWithItem(item));
    player.setPlaybackState(MVPlayer::MVPlaybackStatePaused);
    ASSERT_TRUE(waitFor([&] { return !display.frames.empty(); }));
    EXPECT_NEAR(display.frames.front().pts, 0.0, 1e-6);
    player.seekto(100);
    EXPECT_NEAR(player.currentPlaybackTime(), item->timeLineLength(), 1e-6);
    ASSERT_TRUE(waitFor([&] { return display.frames.size() >= 2; }));
    EXPECT_GT(display.frames.back().pts, 3.8);
}

// A source whose edit list hides a leading key picture, the pictures shown
// first being decoded after a later one (see hiddenkey.mp4). Opened, it shows
// ffmpeg's first picture; sought back to the start once it has read ahead
// (as the windows do), and played, it shows each picture at its time.
TEST_F(MVPlayerTest, AHiddenLeadingKeyPictureLeavesTheFirstPicturesAtTheirTimes)
{
    const QString path = clip("hiddenkey.mp4");
    const testsupport::ProcessResult packets = testsupport::run(
        VELMO_FFPROBE, {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time,flags", "-of",
                        "csv=p=0", "-read_intervals", "%+#4", path});
    ASSERT_EQ(QString::fromUtf8(packets.output).split('\n', Qt::SkipEmptyParts).mid(0, 4),
              QStringList({"-1.000000,KD", "2.000000,K_", "0.000000,__", "1.000000,__"}))
        << "the clip has not the shape under test";
    const QList<QImage> refs = playertest::referenceFrames(path, 160, 120);
    ASSERT_EQ(refs.size(), 23);

    RecordingDisplay display;
    auto player = pausedOn(path, display);
    ASSERT_EQ(display.frames.size(), 1u);
    EXPECT_NEAR(display.frames[0].pts, 0.0, 1e-6);
    EXPECT_EQ(playertest::closestFrame(display.frames[0].image, refs), 0);

    // The decoder has read ahead while paused: the start is a real seek.
    QTest::qWait(500);
    player->seekto(0.0);
    ASSERT_TRUE(waitFor([&] { return display.frames.size() >= 2; }));
    player->setPlaybackState(MVPlayer::MVPlaybackStatePlaying);
    ASSERT_TRUE(waitFor([&] { return display.frames.size() >= 5; }));
    player->setPlaybackState(MVPlayer::MVPlaybackStatePaused);
    for (int i = 0; i < 4; ++i) {
        const MVVideoFrame& shown = display.frames[size_t(i) + 1];
        EXPECT_NEAR(shown.pts, i, 1e-6) << "picture " << i;
        EXPECT_EQ(playertest::closestFrame(shown.image, refs), i) << "picture " << i;
    }
}

TEST_F(MVPlayerTest, StartsAtTheItemsTrimStart)
{
    RecordingDisplay display;
    MVPlayer player;
    player.setDisplay(&display);
    auto item = itemFor(clip("clip.mp4"));
    item->setDTrimStart(1.5);
    ASSERT_TRUE(player.flushWithItem(item));
    EXPECT_EQ(player.playbackState(), MVPlayer::MVPlaybackStatePlaying);
    EXPECT_DOUBLE_EQ(player.currentPlaybackTime(), 1.5);
    player.setPlaybackState(MVPlayer::MVPlaybackStatePaused);
    ASSERT_TRUE(waitFor([&] { return !display.frames.empty(); }));
    EXPECT_NEAR(display.frames.front().pts, 1.48, 1e-6);
}

// --- The clock ---

// A sound device that plays at a given share of the real rate.
class PacedOutput : public RecordingAudioOutput {
public:
    PacedOutput(std::shared_ptr<SoundRecord> record, double pace)
        : RecordingAudioOutput(std::move(record))
        , m_pace(pace)
    {
    }
    bool open(int sampleRate, int channels) override
    {
        RecordingAudioOutput::open(sampleRate, channels);
        return MVNullAudioOutput::open(int(sampleRate * m_pace), channels);
    }

private:
    double m_pace;
};

struct ClockCase {
    const char* name;
    double pace; // of the sound device
    double least, most; // the clock's advance, as shares of the wall time
};

class MVPlayerClock : public MVPlayerTest, public testing::WithParamInterface<ClockCase> {};

// The clock follows the sound: at the wall time's pace with a device that
// plays at the real rate, slower with one that plays slower.
TEST_P(MVPlayerClock, PlayingAdvancesItWithTheSoundAndPausingHoldsIt)
{
    const ClockCase c = GetParam();
    auto record = std::make_shared<SoundRecord>();
    MVPlayer::setAudioOutputFactory([record, pace = c.pace] {
        return std::unique_ptr<MVAudioOutput>(std::make_unique<PacedOutput>(record, pace));
    });
    RecordingDisplay display;
    auto player = pausedOn(clip("clip.mp4"), display);
    const double start = player->currentPlaybackTime();

    QElapsedTimer wall;
    player->setPlaybackState(MVPlayer::MVPlaybackStatePlaying);
    wall.start();
    QTest::qWait(800);
    player->togglePlayPause();
    const double elapsed = wall.elapsed() / 1000.0;
    const double held = player->currentPlaybackTime();
    ASSERT_EQ(player->playbackState(), MVPlayer::MVPlaybackStatePaused);

    // Loose bounds: the sound may start a little late on a loaded machine.
    EXPECT_GT(held - start, c.least * elapsed);
    EXPECT_LT(held - start, c.most * elapsed + 0.05);
    // The pictures shown kept to the clock.
    EXPECT_GT(display.frames.size(), 2u);
    // (A picture is shown when the clock is within a couple of milliseconds of it.)
    EXPECT_LE(display.frames.back().pts, held + 0.005);

    QTest::qWait(200);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), held);
    // The sound went out as far as the clock went.
    ASSERT_EQ(record->channels, 1);
    EXPECT_GT(double(record->copy().size()) / record->rate, held - start - 0.05);
}

INSTANTIATE_TEST_SUITE_P(Devices, MVPlayerClock,
                         testing::Values(ClockCase{"RealRate", 1.0, 0.5, 1.0}, ClockCase{"HalfRate", 0.5, 0.2, 0.75}),
                         [](const testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

struct EndCase {
    const char* file;
    bool video;
    double lastPicture;
};

class MVPlayerEnd : public MVPlayerTest, public testing::WithParamInterface<EndCase> {};

TEST_P(MVPlayerEnd, ReachingTheEndSetsPlaybackFinished)
{
    const EndCase c = GetParam();
    auto record = recordSound();
    RecordingDisplay display;
    MVPlayer player;
    player.setDisplay(&display);
    QSignalSpy states(&player, &MVPlayer::stateChanged);
    ASSERT_TRUE(player.flushWithItem(itemFor(clip(c.file))));
    EXPECT_FALSE(player.playbackFinished());
    ASSERT_TRUE(waitFor([&] { return player.playbackFinished(); }));
    EXPECT_EQ(player.playbackState(), MVPlayer::MVPlaybackStateStopped);
    EXPECT_GE(states.size(), 2); // playing, then the end
    if (c.video) {
        ASSERT_FALSE(display.frames.empty());
        EXPECT_NEAR(display.frames.back().pts, c.lastPicture, 1e-6);
    } else {
        EXPECT_TRUE(display.frames.empty());
        // Every sample of the second was played out.
        EXPECT_GT(double(record->copy().size()) / record->rate, 0.95);
    }
    EXPECT_GT(player.currentPlaybackTime(), c.lastPicture);

    // Playing again starts over.
    const size_t shown = display.frames.size();
    player.setPlaybackState(MVPlayer::MVPlaybackStatePlaying);
    EXPECT_FALSE(player.playbackFinished());
    EXPECT_EQ(player.playbackState(), MVPlayer::MVPlaybackStatePlaying);
    EXPECT_LT(player.currentPlaybackTime(), 0.5 + c.lastPicture - 0.96);
    if (c.video) {
        ASSERT_TRUE(waitFor([&] { return display.frames.size() > shown; }));
        EXPECT_LT(display.frames[shown].pts, c.lastPicture - 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MVPlayerEnd,
                         testing::Values(EndCase{"short.mp4", true, 0.96}, EndCase{"tone.m4a", false, 0.9},
                                         EndCase{"offset.mp4", true, 0.96}));

// The longest stretch of silence in the sound, in seconds.
double longestSilence(const std::vector<float>& samples, int channels, int rate)
{
    qint64 run = 0, longest = 0;
    for (size_t i = 0; i + size_t(channels) <= samples.size(); i += size_t(channels)) {
        run = std::fabs(samples[i]) < 1e-3f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return double(longest) / rate;
}

class MVPlayerRealTime : public MVPlayerTest, public testing::WithParamInterface<const char*> {};

// However the container interleaves its streams, the playback keeps to the
// clock and the sound never runs dry: the player's clock ends at the clip's
// length, every sample goes out, and the output never waits for sound while
// the file has some. (How fast the machine plays is bench_player's business;
// the output running dry while a busy machine held the process back is not
// the player's fault, and the sound that played on meanwhile is rightly cut.)
TEST_P(MVPlayerRealTime, PlaysInRealTimeWithNoGapInTheSound)
{
    constexpr double kLength = 6.0;
    const testsupport::StallWatch machine;
    auto record = recordSound();
    RecordingDisplay display;
    MVPlayer player;
    player.setDisplay(&display);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.flushWithItem(itemFor(clip(GetParam()))));
    ASSERT_TRUE(waitFor([&] { return player.playbackFinished(); }));
    const double held = machine.heldMs(start, std::chrono::steady_clock::now()) / 1000.0;

    EXPECT_NEAR(player.currentPlaybackTime(), kLength, 0.05);
    const double gap = record->gapSeconds();
    // The output ran dry for well under 5% of the clip.
    EXPECT_LT(gap, 0.05 * kLength + held);
    EXPECT_GT(record->seconds(), kLength - 0.1 - std::min(gap, held));
    // Nor was silence put in while the tone went on (leaving out the
    // encoders' ramps at both ends and the output's tail).
    std::vector<float> sound = record->copy();
    const size_t frame = size_t(record->channels);
    ASSERT_GT(sound.size(), size_t(0.5 * record->rate) * frame);
    sound.resize(sound.size() - size_t(0.3 * record->rate) * frame);
    sound.erase(sound.begin(), sound.begin() + size_t(0.05 * record->rate) * frame);
    EXPECT_LT(longestSilence(sound, record->channels, record->rate), 0.005);
    // The pictures came to the end.
    ASSERT_FALSE(display.frames.empty());
    EXPECT_NEAR(display.frames.back().pts - display.frames.front().pts, kLength - 0.04, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Containers, MVPlayerRealTime,
                         testing::Values("real.ogg", "real.mkv", "real.mp4", "real.ts"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return QString(info.param).replace('.', '_').toStdString();
                         });

class MVPlayerSoundBreaksOff : public MVPlayerTest, public testing::WithParamInterface<const char*> {};

// The sound stops at half of the pictures: the pictures play on to their
// end and the playback finishes then, with no silence written past it.
TEST_P(MVPlayerSoundBreaksOff, PlaybackFinishesWithThePictures)
{
    const testsupport::StallWatch machine;
    auto record = recordSound();
    RecordingDisplay display;
    MVPlayer player;
    player.setDisplay(&display);
    ASSERT_TRUE(player.flushWithItem(itemFor(clip(GetParam()))));
    ASSERT_TRUE(waitFor([&] { return !display.frames.empty(); }));
    const auto start = std::chrono::steady_clock::now();
    const double first = display.frames.front().pts;
    ASSERT_TRUE(waitFor([&] { return player.playbackFinished(); }));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // What a busy machine held the process back meanwhile does not count.
    const double unheld = machine.unheldMsSince(start) / 1000.0;

    ASSERT_FALSE(display.frames.empty());
    const double videoLength = display.frames.back().pts + 0.04 - first;
    EXPECT_NEAR(videoLength, 6.0, 0.05);
    EXPECT_NEAR(player.currentPlaybackTime() - first, videoLength, 0.05);
    EXPECT_LT(unheld, videoLength + 1.0);
    EXPECT_GT(took, videoLength - 0.5);
    // The sound: its 3 s and the output's short tail, no more.
    EXPECT_GT(record->seconds(), 2.9);
    EXPECT_LT(record->seconds(), 3.5);
}

INSTANTIATE_TEST_SUITE_P(Containers, MVPlayerSoundBreaksOff, testing::Values("cut.ogg", "cut.webm", "cut.mp4"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return QString(info.param).replace('.', '_').toStdString();
                         });

// --- Sound ---

TEST_F(MVPlayerTest, VolumeIsAGainOnTheSamples)
{
    // The same stretch of the same file at each volume: the samples scale.
    std::map<double, std::vector<float>> heard;
    for (const double volume : {128.0, 64.0, 32.0, 0.0, 500.0}) {
        auto record = recordSound();
        MVPlayer player;
        player.setVolume(volume);
        ASSERT_TRUE(player.flushWithItem(itemFor(clip("tone.m4a"))));
        ASSERT_TRUE(waitFor([&] { return record->copy().size() > 24000; }));
        player.stop();
        heard[volume] = record->copy();
    }
    const std::vector<float>& full = heard[128.0];
    double level = 0;
    for (size_t i = 0; i < 24000; ++i)
        level = std::max(level, double(std::fabs(full[i])));
    EXPECT_GT(level, 0.1); // the tone is there
    for (const auto& [volume, gain] : std::map<double, double>{{64.0, 0.5}, {32.0, 0.25}, {0.0, 0.0}, {500.0, 1.0}}) {
        const std::vector<float>& samples = heard[volume];
        double worst = 0;
        for (size_t i = 0; i < 24000; ++i)
            worst = std::max(worst, std::fabs(samples[i] - gain * full[i]));
        EXPECT_LT(worst, 1e-6) << "volume " << volume;
    }
}

TEST_F(MVPlayerTest, TheAudioViewGetsTheCurrentSampleValues)
{
    RecordingDisplay display;
    MVPlayer player;
    player.setDisplay(&display);
    player.showAudio();
    ASSERT_TRUE(player.flushWithItem(itemFor(clip("tone.m4a"))));
    ASSERT_TRUE(waitFor([&] { return display.samples.size() >= 3; }));
    const QVector<float>& values = display.samples.back();
    EXPECT_GE(values.size(), 200);
    float peak = 0;
    for (const float v : values) {
        EXPECT_LE(std::fabs(v), 1.0f);
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.05f); // a tone at an eighth of full scale
    EXPECT_TRUE(display.frames.empty());

    // Paused, the picture stands still.
    player.setPlaybackState(MVPlayer::MVPlaybackStatePaused);
    QTest::qWait(50);
    const size_t drawn = display.samples.size();
    QTest::qWait(200);
    EXPECT_EQ(display.samples.size(), drawn);
}

// --- Stops and teardown ---

enum class Ending { Stop, StopTwice, Destroy };

struct StopCase {
    const char* what;
    QString (*path)();
    Ending ending;
};

class MVPlayerStop : public MVPlayerTest, public testing::WithParamInterface<StopCase> {};

// Stopped or destroyed while still opening: nothing reaches the display after
// the flush (and the player's goodbye), and nothing is left running.
TEST_P(MVPlayerStop, DuringTheOpenNothingComesAfterwards)
{
    const StopCase c = GetParam();
    RecordingDisplay display;
    auto player = std::make_unique<MVPlayer>();
    player->setDisplay(&display);
    ASSERT_TRUE(player->flushWithItem(itemFor(c.path())));
    switch (c.ending) {
    case Ending::Stop:
        player->stop();
        break;
    case Ending::StopTwice:
        player->stop();
        player->stop();
        break;
    case Ending::Destroy:
        player.reset();
        break;
    }
    const QStringList expected = c.ending == Ending::Destroy ? QStringList{"flush", "gone"}
        : c.ending == Ending::StopTwice                      ? QStringList{"flush", "flush"}
                                                             : QStringList{"flush"};
    EXPECT_EQ(display.events.join(' ').toStdString(), expected.join(' ').toStdString());
    QTest::qWait(300);
    EXPECT_EQ(display.events.join(' ').toStdString(), expected.join(' ').toStdString());
    if (player) {
        EXPECT_EQ(player->playbackState(), MVPlayer::MVPlaybackStateStopped);
        EXPECT_FALSE(player->playbackFinished());
    }
}

QString playable()
{
    return clip("clip.mp4");
}

QString garbage()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("garbage.mp4");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        QByteArray bytes(1 << 20, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) ^ (i >> 3));
        file.write(bytes);
    }
    return path;
}

QString missing()
{
    return QStringLiteral("/nonexistent/velmo/player/missing.mp4");
}

INSTANTIATE_TEST_SUITE_P(Files, MVPlayerStop,
                         testing::Values(StopCase{"PlayableStop", playable, Ending::Stop},
                                         StopCase{"PlayableStopTwice", playable, Ending::StopTwice},
                                         StopCase{"PlayableDestroy", playable, Ending::Destroy},
                                         StopCase{"GarbageStop", garbage, Ending::Stop},
                                         StopCase{"GarbageDestroy", garbage, Ending::Destroy},
                                         StopCase{"MissingDestroy", missing, Ending::Destroy}),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.what); });

TEST_F(MVPlayerTest, DestroyedWithPicturesQueuedItCallsNothingAfterwards)
{
    RecordingDisplay display;
    auto player = std::make_unique<MVPlayer>();
    player->setDisplay(&display);
    ASSERT_TRUE(player->flushWithItem(itemFor(clip("clip.mp4"))));
    // Playing, with pictures decoded ahead of the clock.
    ASSERT_TRUE(waitFor([&] { return display.frames.size() >= 3; }));
    MVPlayer* gone = player.get();
    player.reset();
    ASSERT_GE(display.events.size(), 2);
    EXPECT_EQ(display.events.mid(display.events.size() - 2), (QStringList{"flush", "gone"}));
    ASSERT_EQ(display.gone.size(), 1u);
    EXPECT_EQ(display.gone.front(), gone);
    const qsizetype count = display.events.size();
    QTest::qWait(300);
    EXPECT_EQ(display.events.size(), count);
}

TEST_F(MVPlayerTest, AFileThatCannotBePlayedInterruptsThePlayback)
{
    RecordingDisplay display;
    MVPlayer player;
    player.setDisplay(&display);
    QSignalSpy opened(&player, &MVPlayer::opened);
    ASSERT_TRUE(player.flushWithItem(itemFor(garbage())));
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }));
    EXPECT_FALSE(opened.front().front().toBool());
    EXPECT_EQ(player.playbackState(), MVPlayer::MVPlaybackStateInterrupted);
    EXPECT_TRUE(display.frames.empty());
    EXPECT_FALSE(std::isnan(player.currentPlaybackTime()));
}

TEST_F(MVPlayerTest, StoppedPlayerPlaysAnewFromTheTrimStart)
{
    RecordingDisplay display;
    MVPlayer player;
    player.setDisplay(&display);
    auto item = itemFor(clip("clip.mp4"));
    item->setDTrimStart(2.0);
    ASSERT_TRUE(player.flushWithItem(item));
    player.setPlaybackState(MVPlayer::MVPlaybackStatePaused);
    ASSERT_TRUE(waitFor([&] { return !display.frames.empty(); }));
    player.stop();
    EXPECT_EQ(display.events.back(), "flush");
    const size_t shown = display.frames.size();
    player.togglePlayPause();
    EXPECT_EQ(player.playbackState(), MVPlayer::MVPlaybackStatePlaying);
    ASSERT_TRUE(waitFor([&] { return display.frames.size() > shown; }));
    EXPECT_NEAR(display.frames[shown].pts, 2.0, 1e-6);
}

} // namespace
