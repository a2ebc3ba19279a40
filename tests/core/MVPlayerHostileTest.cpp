// The player on files whose headers claim absurd facts, or whose pictures
// are huge: it never allocates what a header claims, and stopping or
// switching never holds up the caller (the window) for long.
#include "MVFullFrame.h"
#include "MVPlayer.h"
#include "MVPlayerSession.h"
#include "MVThreadReaper.h"
#include "PlayerFakes.h"
#include "StallWatch.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>

using playertest::RecordingDisplay;

namespace {

constexpr int kWaitMs = 30000;
// The first picture of a stream at the picture bound: every frame thread
// decodes one (a quarter second of a core each, and a fresh 200 MB picture
// buffer) before the first comes out, which on a machine busy with other
// test programs has taken close to a minute.
constexpr int kBigPictureWaitMs = 180000;
// What the window may wait for a stop or a switch, whatever the file, beside
// what a busy machine holds the process back meanwhile (a StallWatch measures
// that in the same run).
constexpr qint64 kStopBoundMs = 100;

KTMediaPtr itemFor(const QString& path)
{
    auto item = KTMedia::create();
    item->setFilePath(path);
    return item;
}

QString fixture(const QString& name)
{
    static QTemporaryDir dir;
    static std::map<QString, QString> made;
    if (auto it = made.find(name); it != made.end())
        return it->second;
    const QString path = dir.filePath(name);
    if (name == "billion.wav")
        testsupport::makeWavClaimingRate(path, 1000000000u);
    else if (name == "largest.wav")
        testsupport::makeWavClaimingRate(path, 2147483647u);
    else if (name == "fastest.wav")
        testsupport::makeWavClaimingRate(path, 768000u);
    else if (name == "huge.mkv") // beyond any video: refused
        testsupport::makeSolidPngMkv(path, 16000, 16000);
    else if (name == "big.mkv") // at the bound: played, a quarter second a picture to decode
        testsupport::makeSolidPngMkv(path, 8192, 8192, 10, true);
    else if (name == "small.mp4")
        testsupport::makeMedia(path, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1"});
    made[name] = path;
    return path;
}

class MVPlayerHostile : public testing::Test {
protected:
    void TearDown() override { MVThreadReaper::instance().waitAll(); }
};

// A sound header claiming a billion samples a second (or the most a header
// holds) is refused by the player itself, at once, with nothing allocated
// for it, and the window stays free.
TEST_F(MVPlayerHostile, SoundAtAnAbsurdRateIsNotPlayed)
{
    for (const char* name : {"billion.wav", "largest.wav"}) {
        RecordingDisplay display;
        MVPlayer player;
        player.setDisplay(&display);
        player.showAudio();
        QSignalSpy opened(&player, &MVPlayer::opened);
        ASSERT_TRUE(player.flushWithItem(itemFor(fixture(name))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, kWaitMs)) << name;
        EXPECT_FALSE(opened.front().front().toBool()) << name;
        EXPECT_EQ(player.playbackState(), MVPlayer::MVPlaybackStateInterrupted) << name;
        EXPECT_TRUE(display.samples.empty()) << name;
    }
}

// Sound at the highest rate a codec uses plays, and the audio view gets the
// same few hundred values as at any other rate.
TEST_F(MVPlayerHostile, SoundAtTheHighestRealRatePlaysWithAFixedHistory)
{
    const QString path = fixture("fastest.wav");
    RecordingDisplay display;
    MVPlayer player;
    player.setDisplay(&display);
    player.showAudio();
    QSignalSpy opened(&player, &MVPlayer::opened);
    ASSERT_TRUE(player.flushWithItem(itemFor(path)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, kWaitMs));
    EXPECT_TRUE(opened.front().front().toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.playbackFinished(); }, kWaitMs));
    for (const QVector<float>& values : display.samples)
        EXPECT_EQ(values.size(), MVPlayerSession::kScopeValues);
}

struct Ending {
    const char* what;
    std::function<void(std::unique_ptr<MVPlayer>&)> run;
};

// Stopping, switching to another item or dropping the player while a huge
// picture is being opened or decoded returns within the bound; nothing
// reaches the display afterwards; the work left behind ends on its own.
TEST_F(MVPlayerHostile, StopAndSwitchReturnAtOnceOnHugePictures)
{
    const QString small = fixture("small.mp4");
    const std::vector<Ending> endings{
        {"stop", [](std::unique_ptr<MVPlayer>& p) { p->stop(); }},
        {"switch", [small](std::unique_ptr<MVPlayer>& p) { p->flushWithItem(itemFor(small)); }},
        {"destroy", [](std::unique_ptr<MVPlayer>& p) { p.reset(); }},
    };
    const testsupport::StallWatch machine;
    for (const char* name : {"huge.mkv", "big.mkv"}) {
        fixture(name);
        for (const int afterMs : {0, 150, 600}) {
            for (const Ending& ending : endings) {
                const std::string label = std::string(name) + " " + ending.what + " after "
                    + std::to_string(afterMs) + " ms";
                RecordingDisplay display;
                auto player = std::make_unique<MVPlayer>();
                player->setDisplay(&display);
                player->showVideo();
                player->setDrawSize(QSize(640, 640));
                ASSERT_TRUE(player->flushWithItem(itemFor(fixture(name)))) << label;
                QTest::qWait(afterMs);
                const auto start = testsupport::StallWatch::Clock::now();
                ending.run(player);
                EXPECT_LT(machine.unheldMsSince(start), kStopBoundMs) << label;
                if (std::string(ending.what) != "switch") {
                    const size_t shown = display.frames.size();
                    QTest::qWait(50);
                    EXPECT_EQ(display.frames.size(), shown) << label;
                }
                player.reset();
            }
        }
    }
    MVThreadReaper::instance().waitAll();
    EXPECT_EQ(MVThreadReaper::instance().pending(), 0u);
}

// A picture at the bound is played, scaled to the drawn size.
TEST_F(MVPlayerHostile, APictureAtTheBoundIsShownAtTheDrawnSize)
{
    RecordingDisplay display;
    MVPlayer player;
    player.setDisplay(&display);
    player.showVideo();
    player.setDrawSize(QSize(512, 256));
    ASSERT_TRUE(player.flushWithItem(itemFor(fixture("big.mkv"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !display.frames.empty(); }, kBigPictureWaitMs));
    EXPECT_EQ(display.frames.front().image.size(), QSize(512, 256));
    ASSERT_TRUE(display.frames.front().full);
    EXPECT_EQ(display.frames.front().full->size(), QSize(8192, 8192));
}

} // namespace

// The reaper joins what it is given without holding up the giver, and
// waitAll returns once everything given has ended.
TEST(MVThreadReaperTest, JoinsInTheBackground)
{
    const testsupport::StallWatch machine;
    MVThreadReaper reaper;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const auto start = testsupport::StallWatch::Clock::now();
    reaper.adopt(std::thread([released] { released.wait(); }));
    reaper.adopt(std::thread([released] { released.wait(); }));
    EXPECT_LT(machine.unheldMsSince(start), kStopBoundMs);
    EXPECT_EQ(reaper.pending(), 2u);
    release.set_value();
    reaper.waitAll();
    EXPECT_EQ(reaper.pending(), 0u);
}
