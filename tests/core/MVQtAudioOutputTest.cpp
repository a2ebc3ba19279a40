// The sound output through Qt Multimedia, on a PulseAudio daemon of the
// test's own with a null sink: the played position keeps to the real rate,
// holds while paused, never runs past what was written, and a player plays
// through it to the end with its volume changed on the way.
#include "KTMedia.h"
#include "MVPlayer.h"
#include "MVQtAudioOutput.h"
#include "PrivateSoundServer.h"
#include "StallWatch.h"
#include "TestSupport.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

using testsupport::PrivateSoundServer;

namespace {

constexpr int kWaitMs = 30000;
constexpr int kRate = 48000;

// Qt Multimedia connects to the sound server once per process, when devices
// are first asked for, and this process has asked already (and found none).
// The checks run in a child of this program that asks first, with the
// private server as its sound server.
TEST(MVQtAudioOutput, PlaysThroughAPrivateSoundServer)
{
    if (PrivateSoundServer::daemonProgram().isEmpty())
        GTEST_SKIP() << "pulseaudio is not installed, so the sound output through Qt Multimedia is not tested "
                        "(scripts/setup.sh installs it)";
    PrivateSoundServer server;
    ASSERT_TRUE(server.start());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server.address());
    // The child runs its checks even when this program runs as one shard of several.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(env);
    child.setStandardInputFile(QProcess::nullDevice());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=MVQtAudioOutputChild.*"});
    ASSERT_TRUE(child.waitForFinished(300000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 2 tests"), std::string::npos) << output;
}

bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, kWaitMs);
}

// Writes a stereo sine into an output as fast as it takes it, watching the
// played position on the way.
class Feeder {
public:
    explicit Feeder(MVAudioOutput& output)
        : m_output(output)
    {
    }

    // Writes for this long (or until the sine is all written).
    void feedFor(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (m_next < kRate) {
                float frame[64 * 2];
                const qint64 count = std::min<qint64>(64, kRate - m_next);
                for (qint64 i = 0; i < count; ++i)
                    frame[2 * i] = frame[2 * i + 1] = float(0.25 * std::sin(2 * std::numbers::pi * 440 * double(m_next + i) / kRate));
                const qint64 took = m_output.write(frame, count);
                m_next += took;
                m_written += took;
                if (took == count)
                    continue;
            }
            check();
            QThread::msleep(2);
        }
        check();
    }

    // Starts the sine again (after a discard).
    void rewind() { m_next = 0; }

    qint64 played() const { return m_output.playedFrames(); }
    qint64 written() const { return m_written; }
    qint64 worstOverrun() const { return m_overrun; }
    qint64 worstStepBack() const { return m_stepBack; }

private:
    void check()
    {
        const qint64 now = m_output.playedFrames();
        m_overrun = std::max(m_overrun, now - m_written);
        m_stepBack = std::max(m_stepBack, m_last - now);
        m_last = now;
    }

    MVAudioOutput& m_output;
    qint64 m_next = 0;    // the sine's next frame
    qint64 m_written = 0; // frames the output took since it opened
    qint64 m_last = 0;
    qint64 m_overrun = 0;
    qint64 m_stepBack = 0;
};

TEST(MVQtAudioOutputChild, DISABLED_PlaysAtTheRealRateAndHoldsWhilePaused)
{
    const QString address = qEnvironmentVariable("PULSE_SERVER");
    ASSERT_FALSE(address.isEmpty()) << "run by MVQtAudioOutput.PlaysThroughAPrivateSoundServer";
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    ASSERT_FALSE(device.isNull()) << "Qt Multimedia sees no sound device";
    EXPECT_EQ(device.description().toStdString(), "Null Output");

    auto output = std::make_unique<MVQtAudioOutput>(device);
    ASSERT_TRUE(output->open(kRate, 2));
    EXPECT_EQ(PrivateSoundServer::streamCount(address), 2); // the server's silent one, and ours

    Feeder feeder(*output);
    QElapsedTimer wall;
    wall.start();
    while (feeder.played() == 0 && wall.elapsed() < kWaitMs)
        feeder.feedFor(10);
    ASSERT_GT(feeder.played(), 0) << "nothing was played";

    // Playing: the position keeps to the wall clock. (Loose bounds: the
    // machine may be busy, and what it held the process back does not count
    // against the lower one.)
    const testsupport::StallWatch machine;
    auto start = testsupport::StallWatch::Clock::now();
    wall.restart();
    const qint64 from = feeder.played();
    feeder.feedFor(600);
    const double seconds = wall.elapsed() / 1000.0;
    const double unheld = machine.unheldMsSince(start) / 1000.0;
    EXPECT_GT(double(feeder.played() - from), 0.6 * kRate * unheld);
    EXPECT_LT(double(feeder.played() - from), 1.15 * kRate * seconds);

    // Paused: it stops at once (but for what the sink was playing just then,
    // and what it played while the machine held the pause back) and holds.
    const qint64 atPause = feeder.played();
    start = testsupport::StallWatch::Clock::now();
    output->setPaused(true);
    feeder.feedFor(300);
    const qint64 held = feeder.played();
    const qint64 heldBackMs = machine.heldMs(start, testsupport::StallWatch::Clock::now());
    EXPECT_LT(held - atPause, kRate / 20 + kRate * heldBackMs / 1000);
    feeder.feedFor(300);
    EXPECT_EQ(feeder.played(), held);

    // Playing on, it moves again.
    output->setPaused(false);
    wall.restart();
    while (feeder.played() < held + kRate / 10 && wall.elapsed() < kWaitMs)
        feeder.feedFor(10);
    EXPECT_GE(feeder.played(), held + kRate / 10);

    // A discard drops what waits, and the position goes on from where it is.
    output->discard();
    feeder.rewind();
    const qint64 atDiscard = feeder.played();
    wall.restart();
    while (feeder.played() < atDiscard + kRate / 10 && wall.elapsed() < kWaitMs)
        feeder.feedFor(10);
    EXPECT_GE(feeder.played(), atDiscard + kRate / 10);

    EXPECT_EQ(feeder.worstOverrun(), 0) << "played past what was written";
    EXPECT_EQ(feeder.worstStepBack(), 0) << "the position went back";

    output.reset(); // closed while playing
    EXPECT_EQ(PrivateSoundServer::streamCount(address), 1);
}

TEST(MVQtAudioOutputChild, DISABLED_APlayerPlaysThroughItToTheEnd)
{
    const QString address = qEnvironmentVariable("PULSE_SERVER");
    ASSERT_FALSE(address.isEmpty()) << "run by MVQtAudioOutput.PlaysThroughAPrivateSoundServer";
    QTemporaryDir dir;
    const QString tone = dir.filePath("tone.m4a");
    testsupport::makeMedia(tone, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-c:a", "aac"});
    auto item = KTMedia::create();
    item->setFilePath(tone);

    {
        MVPlayer player; // sound to the default device: the private server's sink
        QElapsedTimer wall;
        wall.start();
        ASSERT_TRUE(player.flushWithItem(item));
        ASSERT_TRUE(waitFor([&] { return PrivateSoundServer::streamCount(address) == 2; }));
        for (const double volume : {64.0, 0.0, 128.0}) {
            QTest::qWait(100);
            player.setVolume(volume);
        }
        ASSERT_TRUE(waitFor([&] { return player.playbackFinished(); }));
        // The end waited for the second of sound to be played.
        EXPECT_GT(wall.elapsed(), 900);

        // Played anew, paused: the clock holds.
        player.togglePlayPause();
        ASSERT_TRUE(waitFor([&] { return player.currentPlaybackTime() > 0.2; }));
        player.togglePlayPause();
        const double held = player.currentPlaybackTime();
        QTest::qWait(200);
        EXPECT_DOUBLE_EQ(player.currentPlaybackTime(), held);

        // Goes while playing.
        player.togglePlayPause();
        QTest::qWait(100);
    }
    EXPECT_TRUE(waitFor([&] { return PrivateSoundServer::streamCount(address) == 1; }));
}

} // namespace
