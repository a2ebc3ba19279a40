#include "AppController.h"
#include "AppTestFakes.h"
#include "MainWindowHarness.h"
#include "ConvertOperation.h"
#include "ConvertQueue.h"
#include "ConvertQueueModel.h"
#include "ConvertRunner.h"
#include "ConvertWndCtl.h"
#include "GlobalFun.h"
#include "GlobalRes.h"
#include "MVConvertItemCell.h"
#include "MVPathLabel.h"
#include "MVPreferGeneralViewCtl.h"
#include "MacAppHelper.h"
#include "MainTableView.h"
#include "MainWndController.h"
#include "MediaListModel.h"
#include "RecordingPowerControl.h"
#include "ScopedBridgeFakes.h"
#include "SettingsKeys.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"
#include "TolvaneAppDelegate.h"
#include "QuitSignalWatcher.h"
#include "UserDefaults.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

// The queue window runs a stand-in for ffmpeg built beside the tests: it
// reports progress every 50 ms for half a second (a minute when the input's
// name holds "slow": such a job is always ended by the test, and must still
// run whatever a busy machine makes the test wait before it acts), then
// copies its input to its output; an input whose name holds "fail" fails.

namespace {

using testsupport::FakeAlerts;
using testsupport::FakeChooser;
using testsupport::FakeWorkspace;

class ConvertWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ConvertOperation::setFfmpegLaunchPath(QDir(QCoreApplication::applicationDirPath()).filePath("fake-ffmpeg"));
        qputenv("FAKE_FFMPEG_STEPS", "10");
        qputenv("FAKE_FFMPEG_SLOW_FACTOR", "120");
        setParallel(4);
        source = sandbox.path("source.mp4");
        testsupport::makeMedia(source, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f",
                                        "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-c:a",
                                        "aac", "-shortest"});
        ASSERT_TRUE(harness.open());
    }
    void TearDown() override
    {
        if (ConvertWndCtl* wnd = controller->convertWindow())
            wnd->clearAllTasks();
        ConvertOperation::setFfmpegLaunchPath(QString());
        qunsetenv("FAKE_FFMPEG_STEPS");
        qunsetenv("FAKE_FFMPEG_SLOW_FACTOR");
    }
    static void setParallel(const QVariant& count)
    {
        UserDefaults::standardUserDefaults().setObject(QLatin1String(SettingsKeys::AppMaxConvertNumKey), count);
    }
    // An item at the end of the main list; its source file is named after it.
    KTMediaPtr add(const QString& name, bool audioOnly = false)
    {
        const QString path = sandbox.path(name + ".mp4");
        EXPECT_TRUE(QFile::copy(source, path));
        auto item = testsupport::probedItem(path, name, audioOnly ? "m4a" : "mp4");
        item->setEumDestFmtType(audioOnly ? KTDestFmtTypeAudioOnly : 0);
        item->setVOVCodecName("mpeg4");
        item->setVOACodecName("aac");
        item->setStrOResolution("160*120");
        item->setVOFps(25);
        window->insertMediaAtIndex(item, window->mediasCount());
        return item;
    }
    ConvertWndCtl* convert()
    {
        controller->convertDown();
        return controller->convertWindow();
    }
    QPoint buttonAt(int row, bool cancel) const
    {
        ConvertWndCtl* wnd = controller->convertWindow();
        const QRect rect = wnd->tbView()->visualRect(wnd->rows()->index(row));
        return (cancel ? MVConvertItemCell::cancelButtonRect(rect) : MVConvertItemCell::pauseButtonRect(rect)).center();
    }
    void click(int row, bool cancel)
    {
        QTest::mouseClick(controller->convertWindow()->tbView()->viewport(), Qt::LeftButton, {}, buttonAt(row, cancel));
    }
    QVariant rowData(int row, int role) const
    {
        ConvertWndCtl* wnd = controller->convertWindow();
        return wnd->rows()->data(wnd->rows()->index(row), role);
    }
    qint64 childOf(const KTMediaPtr& item) const
    {
        ConvertOperation* job = controller->convertWindow()->operationWithMedia(item);
        return job ? job->childProcessId() : 0;
    }
    bool waitConverting(const KTMediaPtr& item)
    {
        return QTest::qWaitFor([&] { return item->eumCvtState() == KTStateConverting && childOf(item) != 0; }, 30000);
    }
    // Two slow jobs converting, the second one paused: the queue window,
    // their children and the first item.
    bool startTwoSecondPaused(const QString& a, const QString& b, ConvertWndCtl** wnd, qint64 pids[2],
                              KTMediaPtr* firstItem = nullptr)
    {
        const KTMediaPtr first = add(a);
        if (firstItem)
            *firstItem = first;
        const KTMediaPtr second = add(b);
        *wnd = convert();
        if (!waitConverting(first) || !waitConverting(second))
            return false;
        pids[0] = childOf(first);
        pids[1] = childOf(second);
        click(1, false);
        return QTest::qWaitFor([&] { return testsupport::processState(pids[1]) == 'T'; }, testsupport::kLongWaitMs);
    }
    bool waitBatchEnd()
    {
        return QTest::qWaitFor([&] { return !controller->convertWindow()->isBatchActive(); }, 60000);
    }

    testsupport::SettingsSandbox sandbox;
    testsupport::ScopedBridgeFakes bridge;
    QString source;
    testsupport::MainWindowHarness harness;
    FakeAlerts& alerts = harness.alerts;
    FakeChooser& chooser = harness.chooser;
    FakeWorkspace& workspace = harness.workspace;
    std::unique_ptr<MainWndController>& window = harness.window;
    std::unique_ptr<AppController>& controller = harness.controller;
};

struct RowCase {
    const char* name; // "slow…" rows are cancelled by a click, "fail…" rows fail
    bool audioOnly;
};

struct EndCase {
    const char* name;
    std::vector<RowCase> rows;
    int afterDown;
    QString alert;         // empty: no alert
    QStringList folders;   // "audio", "video" in the order they open
    QStringList power;     // requests to the power layer
    bool fileManager = true; // false: no folder opens, and an alert says where the files are
    bool oneFolder = false;  // the audio output folder is the video one
};

class ConvertWindowEnd : public ConvertWindowTest, public testing::WithParamInterface<EndCase> {};

} // namespace

// How a batch ends: the summary, the folders and the after-conversion choice,
// for every mix of finished, cancelled and failed items.
TEST_P(ConvertWindowEnd, Table)
{
    const EndCase& c = GetParam();
    if (c.oneFolder)
        UserDefaults::standardUserDefaults().setObject(QLatin1String(SettingsKeys::AppAudioOutputFolderKey),
                                                       sandbox.videoFolder() + "/");
    std::vector<KTMediaPtr> items;
    for (const RowCase& row : c.rows)
        items.push_back(add(row.name, row.audioOnly));
    ConvertWndCtl* wnd = convert();
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(wnd->isVisible());
    wnd->findChild<QComboBox*>("pBtnAfterDown")->setCurrentIndex(c.afterDown);
    workspace.opensFolders = c.fileManager;
    // The summary comes before any power request and before the folders.
    alerts.whenShown = [&](const AlertPresenter::Alert& alert) {
        if (alert.title != c.alert)
            return;
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_TRUE(bridge.power().requests().isEmpty());
        EXPECT_TRUE(workspace.opened.isEmpty());
    };
    for (size_t i = 0; i < items.size(); ++i) {
        if (!QString(c.rows[i].name).startsWith("slow"))
            continue;
        ASSERT_TRUE(waitConverting(items[i]));
        click(int(i), true);
        EXPECT_FALSE(rowData(int(i), ConvertQueueModel::ControlsVisibleRole).toBool());
    }
    ASSERT_TRUE(waitBatchEnd());
    EXPECT_FALSE(wnd->isVisible());

    QStringList folders;
    for (const QString& folder : c.folders)
        folders << (folder == "audio" ? sandbox.audioFolder() : sandbox.videoFolder());
    QStringList titles;
    for (const auto& alert : alerts.shown)
        titles << alert.title;
    QStringList expected = c.alert.isEmpty() ? QStringList() : QStringList{c.alert};
    if (!c.fileManager) {
        // Without a file manager the user learns where the files are.
        expected << "No file manager could open the output folder.";
        ASSERT_FALSE(alerts.shown.isEmpty());
        EXPECT_EQ(alerts.shown.last().text, "The files are in " + folders.join(" and "));
    }
    EXPECT_EQ(titles, expected);
    // The alert names each failed file with its reason.
    QStringList failed;
    for (const RowCase& row : c.rows)
        if (QString(row.name).startsWith("fail"))
            failed << QString(row.name) + ".mp4: ";
    if (!c.alert.isEmpty()) {
        const QStringList lines = alerts.shown.first().text.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), failed.size()) << alerts.shown.first().text.toStdString();
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].startsWith(failed[i])) << lines[i].toStdString();
            EXPECT_TRUE(lines[i].contains("Invalid data found")) << lines[i].toStdString();
        }
    }
    EXPECT_EQ(workspace.opened, folders);
    // The power request is made off the main thread.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(bridge.power().requests(), c.power);
    EXPECT_FALSE(window->isSheetUp());
    EXPECT_EQ(wnd->rows()->rowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, ConvertWindowEnd,
    testing::Values(
        EndCase{"OneOfThreeCancelled", {{"a", false}, {"slow", false}, {"c", false}}, ConvertWndCtl::AfterDoNothing,
                "All tasks finished, Except 1 tasks were canceled!", {"video"}, {}},
        EndCase{"AllCancelledSaysNothingAndStaysAwake", {{"slow1", false}, {"slow2", true}},
                ConvertWndCtl::AfterShutDown, "", {}, {}},
        EndCase{"AllFailedIsToldAndStaysOn", {{"fail1", false}, {"fail2", false}}, ConvertWndCtl::AfterShutDown,
                "All tasks finished, 2 tasks failed!", {"video"}, {}},
        EndCase{"AudioOnlyOpensTheAudioFolder", {{"a", true}, {"b", true}}, ConvertWndCtl::AfterDoNothing,
                "All tasks finished", {"audio"}, {}},
        EndCase{"CancelledVideoStillOpensTheVideoFolder", {{"slow", false}, {"b", true}}, ConvertWndCtl::AfterSleep,
                "", {"audio", "video"}, {"suspend"}},
        EndCase{"OneFailedIsToldThenShutsDown", {{"a", false}, {"fail", false}}, ConvertWndCtl::AfterShutDown,
                "All tasks finished, 1 tasks failed!", {"video"}, {"powerOff"}},
        EndCase{"OneFailedIsToldThenSleeps", {{"fail", true}, {"b", true}}, ConvertWndCtl::AfterSleep,
                "All tasks finished, 1 tasks failed!", {"audio"}, {"suspend"}},
        EndCase{"NoFileManagerSaysWhereTheFilesAre", {{"a", true}, {"b", false}}, ConvertWndCtl::AfterDoNothing,
                "All tasks finished", {"audio", "video"}, {}, false},
        EndCase{"OneFolderForBothIsNamedAndOpenedOnce", {{"a", true}, {"b", false}}, ConvertWndCtl::AfterDoNothing,
                "All tasks finished", {"video"}, {}, false, true},
        EndCase{"CancelledAndFailedAreBothCounted", {{"slow", false}, {"fail", false}, {"c", false}},
                ConvertWndCtl::AfterDoNothing, "All tasks finished, Except 1 tasks were canceled!, 1 tasks failed!",
                {"video"}, {}}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The row buttons: pause stops the child (state T) and resume continues it,
// the row's text and button image follow, cancelling a paused row ends its
// child; a click on a waiting row does nothing.
TEST_F(ConvertWindowTest, RowButtonsPauseResumeAndCancel)
{
    setParallel(1);
    auto first = add("slow1");
    auto second = add("slow2");
    ConvertWndCtl* wnd = convert();
    ASSERT_TRUE(waitConverting(first));
    const qint64 pid = childOf(first);

    click(1, false); // waiting: nothing happens
    EXPECT_EQ(second->eumCvtState(), KTStateWaiting);
    EXPECT_EQ(rowData(1, ConvertQueueModel::PauseImageRole).toString(), "PrgPause");

    click(0, false);
    EXPECT_EQ(first->eumCvtState(), KTStatePaused);
    EXPECT_TRUE(QTest::qWaitFor([&] { return testsupport::processState(pid) == 'T'; }, testsupport::kLongWaitMs));
    EXPECT_EQ(rowData(0, ConvertQueueModel::PauseImageRole).toString(), "PrgContinue");
    wnd->refreshTimeFired();
    EXPECT_EQ(rowData(0, ConvertQueueModel::StateTextRole).toString(), "Paused");

    click(0, false);
    EXPECT_EQ(first->eumCvtState(), KTStateConverting);
    EXPECT_TRUE(QTest::qWaitFor([&] { return testsupport::processState(pid) != 'T'; }, testsupport::kLongWaitMs));
    EXPECT_EQ(rowData(0, ConvertQueueModel::PauseImageRole).toString(), "PrgPause");
    EXPECT_TRUE(rowData(0, ConvertQueueModel::StateTextRole).toString().startsWith("Converting - "));

    click(0, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::processState(pid) == 'T'; }, testsupport::kLongWaitMs));
    click(0, true);
    EXPECT_EQ(first->eumCvtState(), KTStateCancelled);
    EXPECT_TRUE(QTest::qWaitFor([&] { return testsupport::processState(pid) == 0; }, testsupport::kLongWaitMs));
    EXPECT_EQ(wnd->iCanceled(), 1);
    EXPECT_EQ(rowData(0, ConvertQueueModel::StateTextRole).toString(), "Canceled");
    // The next item takes the freed place.
    EXPECT_TRUE(waitConverting(second));
}

// A failed row reads "Failed" with its reason, also on hover; its bar and
// buttons are gone, so clicks where they were change nothing and count
// nothing.
TEST_F(ConvertWindowTest, FailedRowShowsItsReasonAndNoControls)
{
    auto failing = add("fail");
    auto running = add("slow");
    ConvertWndCtl* wnd = convert();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failing->eumCvtState() == KTStateCancelled; }, 30000));
    ASSERT_TRUE(waitConverting(running));
    const QString state = rowData(0, ConvertQueueModel::StateTextRole).toString();
    EXPECT_TRUE(state.startsWith("Failed: ")) << state.toStdString();
    EXPECT_TRUE(state.contains("Invalid data found")) << state.toStdString();
    EXPECT_TRUE(rowData(0, Qt::ToolTipRole).toString().contains("Invalid data found"));
    EXPECT_TRUE(rowData(1, Qt::ToolTipRole).toString().isEmpty());
    EXPECT_FALSE(rowData(0, ConvertQueueModel::ControlsVisibleRole).toBool());
    EXPECT_TRUE(rowData(1, ConvertQueueModel::ControlsVisibleRole).toBool());
    click(0, false);
    EXPECT_EQ(failing->eumCvtState(), KTStateCancelled);
    click(0, true);
    EXPECT_EQ(wnd->iCanceled(), 0);
    EXPECT_TRUE(wnd->isBatchActive());
}

// A refused sleep request is told in an alert, after the summary.
TEST_F(ConvertWindowTest, RefusedPowerRequestIsTold)
{
    bridge.power().setRefuses(true);
    add("a");
    ConvertWndCtl* wnd = convert();
    wnd->findChild<QComboBox*>("pBtnAfterDown")->setCurrentIndex(ConvertWndCtl::AfterSleep);
    ASSERT_TRUE(waitBatchEnd());
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.shown.size() == 1; }, testsupport::kLongWaitMs));
    EXPECT_EQ(bridge.power().requests(), QStringList{"suspend"});
    EXPECT_EQ(alerts.shown.first().title, "The computer could not be put to sleep.");
    EXPECT_EQ(alerts.shown.first().text, "refused by the test");
}

// At most one child lives at any moment when the setting asks for one
// conversion at a time, or for none or fewer (they count as one).
TEST_F(ConvertWindowTest, ParallelismOfOneAndBelow)
{
    for (const QVariant& count : {QVariant(1), QVariant(0), QVariant(-3)}) {
        SCOPED_TRACE(count.toString().toStdString());
        window->aryMedias()->clear();
        setParallel(count);
        std::vector<KTMediaPtr> items;
        for (int i = 0; i < 3; ++i)
            items.push_back(add(QStringLiteral("p%1_%2").arg(count.toInt() + 5).arg(i)));
        ConvertWndCtl* wnd = convert();
        EXPECT_EQ(wnd->queueConvertTask()->maxConcurrentOperationCount(), 1);
        int most = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                int live = 0;
                for (const auto& item : items)
                    live += childOf(item) != 0 ? 1 : 0;
                most = std::max(most, live);
                return !wnd->isBatchActive();
            },
            60000));
        EXPECT_EQ(most, 1);
        for (const auto& item : items)
            EXPECT_EQ(item->eumCvtState(), KTStateFinished);
    }
}

// Stop: "Cancel" keeps the children; "OK" ends them all, the paused one too,
// without a summary, a folder or a power request. A new batch right after has
// rows that obey their buttons.
TEST_F(ConvertWindowTest, StopAsksThenEndsEverything)
{
    ConvertWndCtl* wnd = nullptr;
    qint64 pids[2] = {};
    KTMediaPtr first;
    ASSERT_TRUE(startTwoSecondPaused("slow1", "slow2", &wnd, pids, &first));

    alerts.answerWith = 1;
    QTest::mouseClick(wnd->findChild<QPushButton*>("btnStop"), Qt::LeftButton);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().text, "Some task is not completed! Sure to quit?");
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_NE(testsupport::processState(pids[0]), 0);

    alerts.answerWith = 0;
    QTest::mouseClick(wnd->findChild<QPushButton*>("btnStop"), Qt::LeftButton);
    EXPECT_FALSE(wnd->isVisible());
    EXPECT_FALSE(wnd->queueConvertTask()->isRunning());
    for (qint64 pid : pids)
        EXPECT_EQ(testsupport::processState(pid), 0);
    QTest::qWait(500); // a tick would have come by now
    EXPECT_EQ(alerts.shown.size(), 2);
    EXPECT_TRUE(workspace.opened.isEmpty());
    EXPECT_TRUE(bridge.power().requests().isEmpty());
    EXPECT_FALSE(window->isSheetUp());

    ASSERT_EQ(convert(), wnd);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(wnd->findChild<QComboBox*>("pBtnAfterDown")->currentIndex(), 0);
    ASSERT_TRUE(waitConverting(first));
    click(0, false);
    EXPECT_EQ(first->eumCvtState(), KTStatePaused);
    EXPECT_TRUE(QTest::qWaitFor([&] { return testsupport::processState(childOf(first)) == 'T'; }, testsupport::kLongWaitMs));
}

// Quitting during a batch: the question, then every child ends and the
// queue window lets itself be closed, so the quit goes through; no summary.
TEST_F(ConvertWindowTest, QuitDuringABatchEndsItAndClosesTheWindow)
{
    auto item = add("slow");
    ConvertWndCtl* wnd = convert();
    ASSERT_TRUE(waitConverting(item));
    const qint64 pid = childOf(item);
    click(0, false);
    TolvaneAppDelegate delegate(window.get(), &alerts);
    delegate.setConvertQueue(wnd->queueConvertTask());
    bool quit = false;
    delegate.setQuitAction([&] { quit = true; });
    delegate.requestQuit();
    ASSERT_TRUE(quit);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().text, "Some task is not completed! Sure to quit?");
    EXPECT_EQ(testsupport::processState(pid), 0);
    EXPECT_TRUE(wnd->close());
    QTest::qWait(500);
    EXPECT_EQ(alerts.shown.size(), 1);
    EXPECT_TRUE(workspace.opened.isEmpty());
}

// Quit stays reachable while a batch runs: the queue window blocks no other
// window, Quit is enabled, and its shortcut in the queue window asks the
// question; "Cancel" keeps the children, "OK" ends them all (the paused one
// too) and quits.
TEST_F(ConvertWindowTest, QuitIsReachableDuringABatchAndAsks)
{
    ConvertWndCtl* wnd = nullptr;
    qint64 pids[2] = {};
    ASSERT_TRUE(startTwoSecondPaused("slow1", "slow2", &wnd, pids));

    TolvaneAppDelegate delegate(window.get(), &alerts);
    delegate.setConvertQueue(wnd->queueConvertTask());
    QObject::connect(controller.get(), &AppController::quitRequested, &delegate, &TolvaneAppDelegate::requestQuit);
    int quits = 0;
    delegate.setQuitAction([&] { ++quits; });

    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    EXPECT_TRUE(window->menuBar()->isEnabled());
    EXPECT_TRUE(controller->action(MenuCommand::Quit)->isEnabled());
    // The rest of the main window takes no input meanwhile.
    EXPECT_FALSE(window->btnConvert()->isEnabled());
    EXPECT_FALSE(window->tableView()->isEnabled());

    wnd->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(wnd));
    alerts.answerWith = 1;
    QTest::keyClick(wnd, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().text, "Some task is not completed! Sure to quit?");
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(testsupport::processState(pids[1]), 'T');
    EXPECT_TRUE(wnd->isVisible());

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    alerts.answerWith = 0;
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(alerts.shown.size(), 2);
    EXPECT_EQ(quits, 1);
    for (qint64 pid : pids)
        EXPECT_EQ(testsupport::processState(pid), 0);
    EXPECT_FALSE(wnd->queueConvertTask()->isRunning());
}

// A termination signal during a batch ends it and quits without a question,
// also while the question is up; no child is left, the paused one neither.
TEST_F(ConvertWindowTest, TerminationSignalEndsTheBatchWithoutAsking)
{
    for (const bool questionUp : {false, true}) {
        SCOPED_TRACE(questionUp ? "question up" : "no question");
        ConvertWndCtl* wnd = nullptr;
        qint64 pids[2] = {};
        ASSERT_TRUE(startTwoSecondPaused(questionUp ? "slow3" : "slow1", questionUp ? "slow4" : "slow2", &wnd, pids));

        TolvaneAppDelegate delegate(window.get(), questionUp ? nullptr : &alerts);
        delegate.setConvertQueue(wnd->queueConvertTask());
        int quits = 0;
        delegate.setQuitAction([&] { ++quits; });
        // An alert left unanswered, as a real one is until clicked.
        class Unanswered : public AlertPresenter {
        public:
            void present(QWidget*, const Alert&, Answer answer) override { held = std::move(answer); }
            Answer held;
        } unanswered;
        TolvaneAppDelegate asking(window.get(), &unanswered);
        asking.setConvertQueue(wnd->queueConvertTask());
        asking.setQuitAction([&] { ++quits; });
        TolvaneAppDelegate& used = questionUp ? asking : delegate;
        if (questionUp) {
            used.requestQuit();
            ASSERT_TRUE(unanswered.held);
        }
        QuitSignalWatcher watcher;
        ASSERT_TRUE(watcher.isActive());
        used.listenToQuitSignals(&watcher);
        const int shownBefore = int(alerts.shown.size());
        ::raise(SIGTERM);
        ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 30000));
        EXPECT_EQ(alerts.shown.size(), shownBefore);
        for (qint64 pid : pids)
            EXPECT_EQ(testsupport::processState(pid), 0);
        EXPECT_FALSE(wnd->queueConvertTask()->isRunning());
        if (questionUp) {
            unanswered.held(0); // a late answer changes nothing
            EXPECT_EQ(quits, 1);
        }
        wnd->close();
        window->aryMedias()->clear();
    }
}

// The convert command's folders: a stored folder that is missing, or a file
// in a folder's place, gives way to the default folder for the batch, which
// is created and shown; the choice stays stored, and the end-of-batch alert
// says where the files went and why. A usable folder, or none chosen, is
// used without a word.
TEST_F(ConvertWindowTest, ConvertCommandChecksTheOutputFolders)
{
    struct Case {
        const char* name;
        std::function<QString()> prepare; // the stored folder
        QString why;                      // empty when the files go where chosen
    };
    const std::vector<Case> cases{
        {"missing", [&] { return sandbox.path("gone"); }, "does not exist"},
        {"file", [&] {
             QFile file(sandbox.path("plain-file"));
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return file.fileName();
         }, "is not a folder"},
        {"empty", [] { return QString(); }, QString()},
        {"folder", [&] { return sandbox.videoFolder(); }, QString()},
    };
    add("a");
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stored = c.prepare();
        defaults.setObject(QLatin1String(SettingsKeys::AppVideoOutputFolderKey), stored);
        defaults.setObject(QLatin1String(SettingsKeys::AppAudioOutputFolderKey), stored);
        QDir(GlobalRes::defaultVideoPath()).removeRecursively();
        alerts.shown.clear();
        ConvertWndCtl* wnd = convert();
        ASSERT_TRUE(waitBatchEnd());
        const bool chosenUsed = !stored.isEmpty() && c.why.isEmpty();
        const QString videoExpected = chosenUsed ? stored : GlobalRes::defaultVideoPath();
        EXPECT_EQ(defaults.stringForKey(QLatin1String(SettingsKeys::AppVideoOutputFolderKey)), stored);
        EXPECT_EQ(defaults.stringForKey(QLatin1String(SettingsKeys::AppAudioOutputFolderKey)), stored);
        if (!c.why.isEmpty()) {
            EXPECT_EQ(window->lblVOutputFolder()->text(), videoExpected);
        }
        EXPECT_TRUE(QFileInfo(videoExpected).isDir());
        EXPECT_TRUE(QFileInfo(QDir(videoExpected).filePath("a.mp4")).isFile());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.shown.isEmpty(); }, testsupport::kLongWaitMs));
        const QString note = "The video files are in " + videoExpected + ", since the chosen folder " + stored + " "
            + c.why + ".";
        EXPECT_EQ(alerts.shown.first().text, c.why.isEmpty() ? QString() : note);
        EXPECT_EQ(workspace.opened.value(0), videoExpected);
        EXPECT_EQ(wnd->rows()->rowCount(), 0);
        QFile::remove(QDir(videoExpected).filePath("a.mp4"));
        workspace.opened.clear();
    }
}

// The batch is the list as it stood when it began: files opened meanwhile
// wait for the sheet to close and never join the batch.
TEST_F(ConvertWindowTest, FilesOpenedDuringABatchWait)
{
    auto item = add("slow");
    ConvertWndCtl* wnd = convert();
    ASSERT_TRUE(waitConverting(item));
    const QString late = sandbox.path("late.mp4");
    ASSERT_TRUE(QFile::copy(source, late));
    window->loadFromDockWithPaths({late}, 0);
    EXPECT_EQ(window->mediasCount(), 1);
    EXPECT_EQ(controller->action(MenuCommand::Convert)->isEnabled(), false);
    EXPECT_FALSE(window->btnConvert()->isEnabled());
    click(0, true);
    ASSERT_TRUE(waitBatchEnd());
    EXPECT_EQ(wnd->queueConvertTask()->medias().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->mediasCount() == 2 && !window->isLoading(); }, 30000));
    EXPECT_TRUE(controller->action(MenuCommand::Convert)->isEnabled());
}

// The folder labels show the folders chosen in the preferences at once, and
// the next batch writes into the folders they show.
TEST_F(ConvertWindowTest, FolderLabelsFollowThePreferences)
{
    add("a");
    add("b", true);
    MVPreferGeneralViewCtl pane(&chooser, &workspace);
    window->followPreferences(&pane);
    ASSERT_TRUE(pane.view());
    const QString video = sandbox.path("new-video"), audio = sandbox.path("new-audio");
    ASSERT_TRUE(QDir().mkpath(video) && QDir().mkpath(audio));
    chooser.folder = {video};
    pane.videoBrowseDown();
    EXPECT_EQ(window->lblVOutputFolder()->text(), video);
    chooser.folder = {audio};
    pane.audioBrowseDown();
    EXPECT_EQ(window->lblAOutputFolder()->text(), audio);
    for (int batch = 0; batch < 2; ++batch) {
        convert();
        ASSERT_TRUE(waitBatchEnd());
        EXPECT_EQ(window->lblVOutputFolder()->text(), video);
        EXPECT_EQ(window->lblAOutputFolder()->text(), audio);
        EXPECT_TRUE(QFileInfo(QDir(video).filePath(batch ? "a(1).mp4" : "a.mp4")).isFile());
        EXPECT_TRUE(QFileInfo(QDir(audio).filePath(batch ? "b(1).m4a" : "b.m4a")).isFile());
    }
}

// The number of conversions at once chosen in the preferences reaches the
// next batch.
TEST_F(ConvertWindowTest, PreferredParallelCountReachesTheNextBatch)
{
    add("a");
    MVPreferGeneralViewCtl pane(&chooser, &workspace);
    auto* count = pane.view()->findChild<QComboBox*>("pBtnNumConvert");
    ASSERT_TRUE(count);
    for (int wanted : {3, 1}) {
        count->setCurrentIndex(count->findData(wanted));
        ASSERT_TRUE(pane.commitEditing());
        ConvertWndCtl* wnd = convert();
        EXPECT_EQ(wnd->queueConvertTask()->maxConcurrentOperationCount(), wanted);
        ASSERT_TRUE(waitBatchEnd());
    }
}

// What a row shows for each state, and the bar and its label held within
// 0..100.
TEST(ConvertQueueRows, StateAndProgressTexts)
{
    EXPECT_EQ(ConvertQueueModel::stateText(KTStateWaiting, 0, false), "Waiting");
    EXPECT_EQ(ConvertQueueModel::stateText(KTStateConverting, 65, false),
              "Converting - " + GlobalFun::getEstimateStrBySecond(65));
    EXPECT_EQ(ConvertQueueModel::stateText(KTStatePaused, 0, false), "Paused");
    EXPECT_EQ(ConvertQueueModel::stateText(KTStateCancelled, 0, false), "Canceled");
    EXPECT_EQ(ConvertQueueModel::stateText(KTStateCancelled, 0, true), "Failed");
    EXPECT_EQ(ConvertQueueModel::stateText(KTStateCancelled, 0, true, "bad\n input "), "Failed: bad input");
    EXPECT_EQ(ConvertQueueModel::stateText(KTStateFinished, 0, false), "Finished");
    EXPECT_EQ(ConvertQueueModel::stateText(9, 0, false), "------");

    ConvertQueueModel rows;
    auto item = KTMedia::create();
    item->setStrOutFileName("clip");
    item->setStrOutFileExt("mkv");
    rows.setMedias({item});
    const QModelIndex row = rows.index(0);
    EXPECT_EQ(row.data().toString(), "clip.mkv");
    struct Progress {
        float value;
        int bar;
        const char* label;
    };
    // The job keeps progress within 0 and 100 where it reads ffmpeg's
    // counts (ConvertProgressReader's table); the row shows it as it is.
    for (const Progress& p : {Progress{42.24f, 42, "42.2%"}, Progress{100.0f, 100, "100.0%"},
                              Progress{0.0f, 0, "0.0%"}}) {
        item->setDProgress(p.value);
        EXPECT_EQ(row.data(ConvertQueueModel::ProgressRole).toInt(), p.bar);
        EXPECT_EQ(row.data(ConvertQueueModel::PercentTextRole).toString(), p.label);
    }
    item->setEumCvtState(KTStateFinished);
    EXPECT_FALSE(row.data(ConvertQueueModel::ControlsVisibleRole).toBool());
}
