/*
 * Runs a ConvertQueue on real batches of items made from clips that ffmpeg generates, and watches
 * its batchEnded and mediaStateChanged signals through QSignalSpy. The fixture makes a two-second
 * clip for jobs that should end quickly and a 300-second tiny clip scaled up to 1920x1080, so that
 * a job stays busy long enough to be paused or cancelled. Most tests wait until an item is
 * converting and has reported progress before they act on it. They then check the batch summary,
 * the cancel and failure counts, the state of the child process and when a new batch may start.
 */
#include "ConvertQueue.h"
#include "ConvertRunner.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using testsupport::probedItem;
using testsupport::quickVideo;

namespace {

class ConvertQueueTest : public testing::Test {
protected:
    void SetUp() override
    {
        shortClip = sandbox.path("short.mp4");
        testsupport::makeMedia(shortClip, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-c:v",
                                           "mpeg4"});
        // A long conversion: a tiny source blown up to a large picture.
        longClip = sandbox.path("long.mp4");
        // The 300-second length gives the long jobs time to outlast every pause, resume and cancel
        // a test makes.
        testsupport::makeMedia(longClip, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=300", "-c:v",
                                          "mpeg4"});
    }
    KTMediaPtr longItem(const QString& name)
    {
        auto item = probedItem(longClip, name, "mp4");
        quickVideo(*item, "1920*1080", 400);
        return item;
    }
    bool waitForState(const KTMediaPtr& item, int state)
    {
        // Both conditions are required: a nonzero progress shows the child has started writing
        // status, so pausing or cancelling then acts on a live process. Returns false after 30 s.
        return QTest::qWaitFor([&] { return item->eumCvtState() == state && item->dProgress() > 0; }, 30000);
    }
    testsupport::SettingsSandbox sandbox;
    QString shortClip;
    QString longClip;
};

} // namespace

// One batch with every ending: finished, failed, cancelled by the user, and
// an audio-only item. The summary counts each once, and the end comes once.
TEST_F(ConvertQueueTest, BatchEndsWithItsSummary)
{
    auto good = probedItem(shortClip, "good", "mp4");
    quickVideo(*good, "160*120", 400);
    auto sound = probedItem(testsupport::mediaPath("androidx/sample.wav"), "sound", "m4a");
    sound->setEumDestFmtType(KTDestFmtTypeAudioOnly);
    sound->setVOACodecName("aac");
    auto bad = probedItem(shortClip, "bad", "mp4");
    quickVideo(*bad, "160*120", 400);
    // ffmpeg knows no encoder by this name, so this is the one item counted under failed, and its
    // failure reason names the encoder.
    bad->setVOVCodecName("no-such-encoder");
    auto stopped = longItem("stopped");

    ConvertQueue queue;
    // Four slots let all four items run at once, so the long item is converting while the short
    // ones end.
    queue.setMaxConcurrentOperationCount(4);
    QSignalSpy ended(&queue, &ConvertQueue::batchEnded);
    QSignalSpy changed(&queue, &ConvertQueue::mediaStateChanged);
    ASSERT_TRUE(queue.startBatch({good, sound, bad, stopped}));
    EXPECT_TRUE(queue.isRunning());
    EXPECT_FALSE(queue.startBatch({good})); // one batch at a time
    ASSERT_TRUE(waitForState(stopped, KTStateConverting));
    EXPECT_TRUE(queue.cancelMedia(stopped));
    EXPECT_FALSE(queue.cancelMedia(stopped)); // counted once
    ASSERT_TRUE(ended.wait(60000));
    // Gives a second, wrongly repeated batchEnded time to arrive before the spy's size is checked.
    QTest::qWait(50);
    EXPECT_EQ(ended.size(), 1);
    EXPECT_FALSE(queue.isRunning());

    const auto summary = ended.first().first().value<ConvertQueue::Summary>();
    EXPECT_EQ(summary.total, 4);
    // The two finished items are good and sound; the long one is cancelled before it ends.
    EXPECT_EQ(summary.finished, 2);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(summary.cancelled, 1);
    EXPECT_TRUE(summary.hadAudioOnly);
    EXPECT_TRUE(summary.hadVideo);
    EXPECT_EQ(queue.cancelCount(), 1);
    EXPECT_EQ(queue.failureCount(), 1);
    EXPECT_FALSE(queue.cancelMedia(good)); // its job has ended
    EXPECT_TRUE(queue.operationForMedia(bad)->failureReason().contains("no-such-encoder"))
        << queue.operationForMedia(bad)->failureReason().toStdString();
    // Each item told its start (when it had one) and its end.
    for (const KTMediaPtr& item : {good, sound, bad, stopped}) {
        int seen = 0;
        // Counts the spy's emissions whose first argument is this item.
        for (const auto& args : changed)
            seen += args.first().value<KTMediaPtr>() == item ? 1 : 0;
        EXPECT_GE(seen, 1) << item->strOutFileName().toStdString();
    }
}

TEST_F(ConvertQueueTest, PauseResumeByItem)
{
    auto item = longItem("paused");
    auto waiting = longItem("waiting");
    ConvertQueue queue;
    queue.setMaxConcurrentOperationCount(0); // counts as 1
    EXPECT_EQ(queue.maxConcurrentOperationCount(), 1);
    // With a single slot, the second item stays waiting while the first converts, which the toggle
    // on it below relies on.
    ASSERT_TRUE(queue.startBatch({item, waiting}));
    ASSERT_TRUE(waitForState(item, KTStateConverting));
    // The pid is checked against the process state letter: 'T' means stopped, and 0 means the
    // process is gone.
    const qint64 pid = queue.operationForMedia(item)->childProcessId();

    EXPECT_FALSE(queue.togglePauseMedia(waiting)); // not started: nothing happens
    EXPECT_EQ(waiting->eumCvtState(), KTStateWaiting);
    EXPECT_TRUE(queue.togglePauseMedia(item));
    EXPECT_EQ(item->eumCvtState(), KTStatePaused);
    EXPECT_TRUE(QTest::qWaitFor([&] { return testsupport::processState(pid) == 'T'; }, testsupport::kLongWaitMs));
    EXPECT_TRUE(queue.togglePauseMedia(item));
    EXPECT_EQ(item->eumCvtState(), KTStateConverting);
    EXPECT_TRUE(QTest::qWaitFor([&] { return testsupport::processState(pid) != 'T'; }, testsupport::kLongWaitMs));

    // A cancelled waiting item never starts; a paused one ends its child.
    EXPECT_TRUE(queue.cancelMedia(waiting));
    // Pausing first shows that cancelAll also ends a stopped child.
    queue.pauseMedia(item);
    QSignalSpy ended(&queue, &ConvertQueue::batchEnded);
    queue.cancelAll();
    ASSERT_TRUE(ended.wait(30000));
    EXPECT_EQ(testsupport::processState(pid), 0);
    EXPECT_EQ(queue.operationForMedia(waiting)->childProcessId(), 0);
    // The two cancels are the waiting item and the paused running one.
    EXPECT_EQ(queue.cancelCount(), 2);
    EXPECT_EQ(ended.first().first().value<ConvertQueue::Summary>().cancelled, 2);
}

TEST_F(ConvertQueueTest, EmptyBatchEndsFromTheEventLoop)
{
    ConvertQueue queue;
    QSignalSpy ended(&queue, &ConvertQueue::batchEnded);
    ASSERT_TRUE(queue.startBatch({}));
    // startBatch must not emit batchEnded from inside the call, even for no items; the signal
    // comes once the event loop turns.
    EXPECT_EQ(ended.size(), 0);
    ASSERT_TRUE(ended.wait(testsupport::kLongWaitMs));
    EXPECT_EQ(ended.first().first().value<ConvertQueue::Summary>().total, 0);
}

// A queue that goes while it converts ends its children first.
TEST_F(ConvertQueueTest, DestroyingTheQueueEndsItsChildren)
{
    auto item = longItem("dropped");
    qint64 pid = 0;
    {
        ConvertQueue queue;
        ASSERT_TRUE(queue.startBatch({item}));
        ASSERT_TRUE(waitForState(item, KTStateConverting));
        pid = queue.operationForMedia(item)->childProcessId();
        // The queue leaves scope with a paused child, which its destruction must end.
        queue.pauseMedia(item);
    }
    EXPECT_EQ(testsupport::processState(pid), 0);
    EXPECT_EQ(item->eumCvtState(), KTStateCancelled);
}

// Cancelling everything and waiting ends the batch there and then: the next
// batch can start at once, on the same items, and its jobs own them.
TEST_F(ConvertQueueTest, WaitingAfterCancelEndsTheBatch)
{
    auto item = longItem("again");
    ConvertQueue queue;
    QSignalSpy ended(&queue, &ConvertQueue::batchEnded);
    ASSERT_TRUE(queue.startBatch({item}));
    ASSERT_TRUE(waitForState(item, KTStateConverting));
    queue.pauseMedia(item);
    queue.cancelAll();
    // No event loop turn is needed: once waitForDone returns, the spy already holds the batch's
    // end and the queue reports itself idle.
    ASSERT_TRUE(queue.waitForDone(30000));
    EXPECT_FALSE(queue.isRunning());
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended.first().first().value<ConvertQueue::Summary>().cancelled, 1);

    // The same item starts again at once; its new job, not the old one, now owns its state.
    ASSERT_TRUE(queue.startBatch({item}));
    ASSERT_TRUE(waitForState(item, KTStateConverting));
    EXPECT_TRUE(queue.pauseMedia(item));
    EXPECT_EQ(item->eumCvtState(), KTStatePaused);
    QCoreApplication::processEvents(); // reports of the first batch's job change nothing
    EXPECT_EQ(ended.size(), 1);
    EXPECT_TRUE(queue.cancelMedia(item));
    ASSERT_TRUE(queue.waitForDone(30000));
    // Only the second batch's own end adds to the spy.
    EXPECT_EQ(ended.size(), 2);
}
