#include "AppController.h"
#include "AppTestFakes.h"
#include "MainWindowHarness.h"
#include "ConvertQueue.h"
#include "ConvertRunner.h"
#include "FileChooser.h"
#include "LogCapture.h"
#include "MacAppHelper.h"
#include "MainTableView.h"
#include "MainWndController.h"
#include "MediaListModel.h"
#include "PWDropInTipsView.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"
#include "TolvaneAppDelegate.h"
#include "UserDefaults.h"
#include "VCSegmentedControl.h"
#include "Workspace.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QApplication>
#include <QPushButton>
#include <QMimeData>
#include <QUrl>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testsupport::FakeAlerts;
using testsupport::FakeChooser;
using testsupport::FakeWorkspace;

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.open());
    }
    QString clip(const QString& name, int seconds = 1)
    {
        const QString path = sandbox.path(name);
        testsupport::makeMedia(path, {"-f", "lavfi", "-i",
                                      QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds)});
        return path;
    }
    bool waitForLoaded() { return QTest::qWaitFor([&] { return !window->isLoading(); }, 30000); }
    QStringList names() const
    {
        QStringList list;
        for (const KTMediaPtr& item : window->aryMedias()->medias())
            list << item->strOutFileName();
        return list;
    }
    testsupport::SettingsSandbox sandbox;
    testsupport::MainWindowHarness harness;
    FakeAlerts& alerts = harness.alerts;
    FakeChooser& chooser = harness.chooser;
    FakeWorkspace& workspace = harness.workspace;
    std::unique_ptr<MainWndController>& window = harness.window;
    std::unique_ptr<AppController>& controller = harness.controller;
};

} // namespace

// Files from the panel go to the top of the list, in their order; the status
// text counts them and sums their full durations.
TEST_F(MainWindowTest, AddedFilesGoToTheTop)
{
    chooser.files = {clip("b.mp4", 2), clip("c.mp4", 3)};
    window->importMediaDown();
    ASSERT_TRUE(waitForLoaded());
    chooser.files = {clip("a.mp4", 1)};
    window->importMediaDown();
    ASSERT_TRUE(waitForLoaded());
    EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(alerts.shown.isEmpty());
    const auto* status = window->findChild<QLabel*>("_lblBottomInfo");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->text().startsWith("3 file(s)")) << status->text().toStdString();
    EXPECT_TRUE(status->text().contains("00:00:06")) << status->text().toStdString();
    // The selection stays on the item it was on.
    EXPECT_EQ(window->selectedItem(), window->aryMedias()->mediaAt(1));
}

// Every file of a batch fails: nothing is added and one alert names them all
// literally.
TEST_F(MainWindowTest, FailuresAreNamedInOneAlert)
{
    // "<b>x</b>.avi" as a path: a folder "<b>x<" holding "b>.avi".
    ASSERT_TRUE(QDir().mkpath(sandbox.path("<b>x<")));
    QStringList bad;
    for (const char* name : {"100%.mp4", "<i>%1<i>.mkv", "<b>x</b>.avi"}) {
        QFile f(sandbox.path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not media");
        bad << f.fileName();
    }
    window->loadMediasWithPaths(bad);
    ASSERT_TRUE(waitForLoaded());
    EXPECT_EQ(window->mediasCount(), 0);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].title, "Following file(s) load failed!");
    EXPECT_EQ(alerts.shown[0].text, "100%.mp4\n<i>%1<i>.mkv\nb>.avi");
    EXPECT_TRUE(alerts.shown[0].details.contains(sandbox.path("<b>x</b>.avi") + ": ")) << alerts.shown[0].details.toStdString();

    // The real box says it all in its body, where no window title is shown.
    MessageBoxAlertPresenter real;
    real.present(window.get(), alerts.shown[0]);
    auto* box = window->findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), "Following file(s) load failed!\n\n100%.mp4\n<i>%1<i>.mkv\nb>.avi");
    box->close();
}

// However many files fail at once, the alert names the first twenty and says
// how many more there are, in its text and in its details, and the real box
// shows no more than that; the log lists every one.
TEST_F(MainWindowTest, ManyFailuresAreNamedUpToABound)
{
    const struct {
        int failures;
        QString lastLine; // the line that ends the text
    } cases[] = {
        {20, "file 19.mp4"},
        {21, "\u2026and 1 more (the log lists them all)"},
        {20000, "\u2026and 19980 more (the log lists them all)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        QList<KTMediaAddFailure> failures;
        for (int i = 0; i < c.failures; ++i)
            failures.append({sandbox.path(QStringLiteral("empty/file %1.mp4").arg(i)), "it is empty"});
        alerts.shown.clear();
        testsupport::LogCapture log;
        window->loadFromDockWithPaths({}, 0, failures);
        ASSERT_TRUE(waitForLoaded());
        ASSERT_EQ(alerts.shown.size(), 1);
        const AlertPresenter::Alert alert = alerts.shown[0];
        const QStringList text = alert.text.split('\n');
        const QStringList details = alert.details.split('\n');
        const int shown = std::min(c.failures, 20);
        ASSERT_EQ(text.size(), c.failures > 20 ? 21 : shown);
        EXPECT_EQ(text.first(), "file 0.mp4");
        EXPECT_EQ(text.last(), c.lastLine);
        ASSERT_EQ(details.size(), text.size());
        EXPECT_EQ(details.first(), sandbox.path("empty/file 0.mp4") + ": it is empty");
        EXPECT_EQ(details.last(), c.lastLine == "file 19.mp4" ? sandbox.path("empty/file 19.mp4") + ": it is empty"
                                                              : c.lastLine);
        if (c.failures > 20) {
            EXPECT_TRUE(log.contains(sandbox.path(QStringLiteral("empty/file %1.mp4").arg(c.failures - 1))
                                     + ": it is empty"));
        }

        // What the user reads: the real box's body holds the bounded text.
        MessageBoxAlertPresenter real;
        real.present(window.get(), alert);
        if (auto* box = window->findChild<QMessageBox*>()) {
            EXPECT_EQ(box->text(), "Following file(s) load failed!\n\n" + alert.text);
            EXPECT_EQ(box->detailedText(), alert.details);
            delete box;
        } else { // a small screen: the text scrolls in a window of its own
            auto* scrolled = window->findChild<QPlainTextEdit*>("alertText");
            ASSERT_TRUE(scrolled);
            EXPECT_EQ(scrolled->toPlainText(), alert.text + "\n\n" + alert.details);
            delete scrolled->window();
        }
    }
}

// A failure alert with a long list (108 files that failed to load) fits the
// screen: the list scrolls inside it and its buttons can be reached and
// pressed.
TEST_F(MainWindowTest, ALongAlertFitsTheScreen)
{
    QStringList lines;
    for (int i = 0; i < 108; ++i)
        lines << QStringLiteral("file %1 of the list.mp4").arg(i);
    MessageBoxAlertPresenter real;
    int answered = -2;
    real.present(window.get(), {"Following file(s) load failed!", lines.join('\n'), QString(), {"OK"}},
                 [&answered](int button) { answered = button; });
    QDialog* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                alert = d;
        return alert != nullptr;
    }, testsupport::kLongWaitMs));
    const QRect screen = alert->screen()->availableGeometry();
    EXPECT_LE(alert->frameGeometry().height(), screen.height());
    auto* text = alert->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), lines.join('\n'));
    QPushButton* ok = nullptr;
    for (QPushButton* b : alert->findChildren<QPushButton*>())
        if (b->text() == "OK")
            ok = b;
    ASSERT_TRUE(ok);
    const QRect button(ok->mapToGlobal(QPoint(0, 0)), ok->size());
    EXPECT_TRUE(screen.contains(button)) << button.y() << " " << screen.height();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered == 0; }, testsupport::kLongWaitMs));
}

// Files opened from outside land at the top; while a sheet is up they wait
// and load when it closes.
TEST_F(MainWindowTest, OpenedFilesWaitForTheSheet)
{
    window->loadMediasWithPaths({clip("old.mp4")});
    ASSERT_TRUE(waitForLoaded());
    window->setExternalSheetUp(true);
    window->loadFromDockWithPaths({clip("one.mp4"), clip("two.mp4")}, 0);
    QTest::qWait(200);
    EXPECT_EQ(names(), QStringList{"old"});
    window->setExternalSheetUp(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->mediasCount() == 3 && !window->isLoading(); }, 30000));
    EXPECT_EQ(names(), (QStringList{"one", "two", "old"}));
}

// The enable table on the real actions: a disabled command's shortcut does
// nothing.
TEST_F(MainWindowTest, ActionsFollowTheState)
{
    QAction* clear = controller->action(MenuCommand::ClearLibrary);
    QAction* rename = controller->action(MenuCommand::Rename);
    QAction* import = controller->action(MenuCommand::Import);
    ASSERT_TRUE(clear && rename && import);
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_TRUE(import->isEnabled());

    window->loadMediasWithPaths({clip("a.mp4"), clip("b.mp4")});
    ASSERT_TRUE(waitForLoaded());
    EXPECT_TRUE(clear->isEnabled()); // a row is selected after loading
    EXPECT_TRUE(rename->isEnabled());
    // Without a window manager the window is not given back the focus that
    // the loading sheet took.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    window->setExternalSheetUp(true);
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_FALSE(import->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(window->mediasCount(), 2);
    EXPECT_EQ(chooser.asked, 0);

    window->setExternalSheetUp(false);
    ASSERT_TRUE(clear->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(chooser.asked, 1);
    QTest::keyClick(window.get(), Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->mediasCount(), 0);
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_FALSE(window->findChild<VCSegmentedControl*>("_segmentCtl")->isSegmentEnabled(1));
}

// Addresses: empty or not https disables the command; an https one opens.
TEST_F(MainWindowTest, WebCommandsNeedAnHttpsAddress)
{
    QAction* site = controller->action(MenuCommand::Website);
    EXPECT_FALSE(site->isEnabled());
    // The empty list's help button has nowhere to go yet: hidden.
    const QPushButton* help = window->tableView()->dropTipView()->btnFunction();
    EXPECT_FALSE(help->isVisible());
    UserDefaults::standardUserDefaults().setObject(MacAppHelper::kWebSiteKey, QStringLiteral("http://example.org"));
    controller->validateMenuItems();
    EXPECT_FALSE(site->isEnabled());
    UserDefaults::standardUserDefaults().setObject(MacAppHelper::kWebSiteKey, QStringLiteral("https://example.org/help"));
    controller->validateMenuItems();
    ASSERT_TRUE(site->isEnabled());
    EXPECT_TRUE(help->isVisible());
    site->trigger();
    EXPECT_EQ(workspace.opened, QStringList{"https://example.org/help"});
}

TEST_F(MainWindowTest, QuitAsksOnlyWithPendingJobs)
{
    TolvaneAppDelegate delegate(window.get(), &alerts);
    int quits = 0;
    delegate.setQuitAction([&] { ++quits; });
    int pending = 2;
    delegate.setPendingJobCount([&] { return pending; });
    alerts.answerWith = 1; // Cancel
    delegate.requestQuit();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].text, "Some task is not completed! Sure to quit?");
    EXPECT_FALSE(delegate.isQuitting());
    EXPECT_EQ(quits, 0);
    alerts.answerWith = 0; // OK
    delegate.requestQuit();
    EXPECT_TRUE(delegate.isQuitting());
    EXPECT_EQ(quits, 1);

    TolvaneAppDelegate idle(window.get(), &alerts);
    idle.setQuitAction([&] { ++quits; });
    idle.requestQuit(); // nothing pending: no question
    EXPECT_EQ(alerts.shown.size(), 2);
    EXPECT_EQ(quits, 2);
}

// A folder dropped on the empty list: its media files at any depth, whatever
// the case of their extensions; no text file, no endless walk through a link
// back to the folder.
TEST_F(MainWindowTest, DroppedFolderAddsExactlyItsMediaFiles)
{
    const QString folder = sandbox.path("dropped");
    ASSERT_TRUE(QDir().mkpath(folder + "/deeper"));
    clip("dropped/one.MP4");
    clip("dropped/deeper/two.mkv");
    QFile text(folder + "/notes.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not media");
    text.close();
    ASSERT_TRUE(QFile::link(folder, folder + "/deeper/loop"));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder)});
    QWidget* viewport = window->tableView()->viewport();
    const QPoint at(40, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(waitForLoaded());
    QStringList added = names();
    added.sort();
    EXPECT_EQ(added, (QStringList{"one", "two"}));
    EXPECT_TRUE(alerts.shown.isEmpty());
}

// Quitting while a batch converts, one job paused: "Cancel" leaves both
// children as they were; "OK" ends them all, the paused one included, and
// every job's thread, before the event loop is asked to end.
TEST_F(MainWindowTest, QuitWithABatchRunning)
{
    const QString src = sandbox.path("long.mp4");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=120", "-c:v", "mpeg4"});
    QList<KTMediaPtr> items;
    for (const char* name : {"one", "two"}) {
        auto item = testsupport::probedItem(src, name, "mp4");
        item->setVOVCodecName("mpeg4");
        item->setStrOResolution("1920*1080");
        item->setVOFps(25);
        items << item;
    }
    ConvertQueue queue;
    queue.setMaxConcurrentOperationCount(2);
    ASSERT_TRUE(queue.startBatch(items));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return items[0]->eumCvtState() == KTStateConverting && items[1]->eumCvtState() == KTStateConverting
            && queue.operationForMedia(items[0])->childProcessId() > 0
            && queue.operationForMedia(items[1])->childProcessId() > 0;
    }, 30000));
    const qint64 running = queue.operationForMedia(items[0])->childProcessId();
    const qint64 paused = queue.operationForMedia(items[1])->childProcessId();
    queue.pauseMedia(items[1]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::processState(paused) == 'T'; }, testsupport::kLongWaitMs));

    TolvaneAppDelegate delegate(window.get(), &alerts);
    delegate.setConvertQueue(&queue);
    int quits = 0;
    delegate.setQuitAction([&] { ++quits; });

    alerts.answerWith = 1; // Cancel
    delegate.requestQuit();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(quits, 0);
    EXPECT_NE(testsupport::processState(running), 0);
    EXPECT_EQ(testsupport::processState(paused), 'T');

    alerts.answerWith = 0; // OK
    delegate.requestQuit();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(testsupport::processState(running), 0);
    EXPECT_EQ(testsupport::processState(paused), 0);
    EXPECT_TRUE(queue.waitForDone(0)); // no job thread left
}
