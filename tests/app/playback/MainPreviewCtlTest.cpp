#include "AppTestFakes.h"
#include "ConvertOperation.h"
#include "ConvertRunner.h"
#include "ConvertWndCtl.h"
#include "FakePreviewPlayer.h"
#include "KTAudioPlayView.h"
#include "KTVideoPlayView.h"
#include "MVImageButton.h"
#include "MVNullAudioOutput.h"
#include "MainPreviewCtl.h"
#include "MainTableView.h"
#include "MainWindowHarness.h"
#include "MainWndController.h"
#include "MediaListModel.h"
#include "PlayerBoxView.h"
#include "PlayerCtlWnd.h"
#include "TolvaneAppDelegate.h"
#include "VCSegmentedControl.h"
#include "ProgressSliderView.h"
#include "SettingsKeys.h"
#include "SettingsSandbox.h"
#include "TCRWndController.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The main window's preview driven through its commands, keys and mouse,
// over players that play nothing (the test sets their time, state and end),
// and once over the real player.

namespace {

using testsupport::FakePreviewPlayer;

// Values after the delayed start: generous, never a measure of speed.
constexpr int kWaitMs = 60000; // generous, never a measure of speed

class MainPreviewTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        clips = new QTemporaryDir;
        ASSERT_TRUE(clips->isValid());
        testsupport::makeMedia(clipPath("video.mp4"),
                               {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v", "mpeg4"});
        testsupport::makeMedia(clipPath("tone.m4a"),
                               {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac"});
        // Pixels twice as wide as high: seen at 320 by 120.
        testsupport::makeMedia(clipPath("wide.mkv"), {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1",
                                                      "-vf", "setsar=2", "-c:v", "ffv1"});
    }
    static void TearDownTestSuite()
    {
        delete clips;
        clips = nullptr;
    }
    static QString clipPath(const QString& name) { return clips->filePath(name); }

    void SetUp() override
    {
        harness.playerFactory = players.factory();
        ASSERT_TRUE(harness.open());
        window = harness.window.get();
        preview = window->previewCtl();
        ASSERT_TRUE(preview);
    }

    // Items at the end of the list, each kept from `start` for `length`
    // seconds of its source's time line (the fake player has no file to
    // honour them).
    KTMediaPtr add(const QString& name, const QString& clip = "video.mp4", double start = 10, double length = 10)
    {
        KTMediaPtr item = testsupport::probedItem(clipPath(clip), name, "mp4");
        item->setDTrimStart(start);
        item->setDTrimLength(length);
        window->aryMedias()->insertMediasAtIndex({item}, window->mediasCount());
        window->notifyContentChange();
        return item;
    }
    // Plays the selected row and waits for the delayed start.
    FakePreviewPlayer* playSelected()
    {
        const size_t before = players.made.size();
        preview->togglePlayDown();
        FakePreviewPlayer* player = players.last();
        EXPECT_EQ(players.made.size(), before + 1);
        if (!player)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !player->seeks.empty(); }, kWaitMs));
        return player;
    }
    template <class T> T* find(const char* name) const
    {
        T* widget = window->findChild<T*>(name);
        if (!widget)
            widget = preview->playerCtlWnd()->findChild<T*>(name);
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    bool stopped() const { return preview->boxPlayer()->contentView()->objectName() == "playerStopedView"; }
    QString imageOf(const char* button) const { return find<MVImageButton>(button)->imageName(); }
    // A picture of the current player's item arrives in the video view.
    QImage presentFrame(const QColor& color)
    {
        KTVideoPlayView* view = preview->mediaPlayer()->videoPlayView();
        QImage image(160, 120, QImage::Format_RGB888);
        image.fill(color);
        MVVideoFrame frame;
        frame.image = image;
        frame.generation = preview->player()->generation();
        frame.pts = preview->player()->currentPlaybackTime();
        view->presentFrame(frame);
        QCoreApplication::processEvents();
        return image;
    }
    // Takes a snapshot and waits until it is written or has failed: the
    // path (empty when none was taken) and whether it was written.
    std::pair<QString, bool> takeSnapshot()
    {
        QSignalSpy finished(preview, &MainPreviewCtl::snapshotFinished);
        const QString path = preview->snapShotDown();
        if (path.isEmpty())
            return {path, false};
        EXPECT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, kWaitMs));
        if (finished.isEmpty())
            return {path, false};
        EXPECT_EQ(finished.first().at(0).toString(), path);
        return {path, finished.first().at(1).toBool()};
    }
    // Drives a playback slider with the mouse: press at one value, move to
    // another, release there.
    void dragSlider(ProgressSliderView* slider, double from, double to, const std::function<void()>& midway = {})
    {
        slider->repaint(); // hit tests use the track as last drawn
        const int y = slider->height() - 14;
        auto at = [&](double value) { return QPoint(int(std::lround(slider->curXValueWithProgress(value))), y); };
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at(from));
        QTest::mouseMove(slider, at((from + to) / 2));
        QTest::mouseMove(slider, at(to));
        if (midway)
            midway();
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at(to));
    }

    static QTemporaryDir* clips;
    testsupport::SettingsSandbox sandbox;
    testsupport::FakePreviewPlayers players;
    testsupport::MainWindowHarness harness;
    MainWndController* window = nullptr;
    MainPreviewCtl* preview = nullptr;
};

QTemporaryDir* MainPreviewTest::clips = nullptr;

} // namespace

// Play starts the selected item, seeks to the start of its kept range a
// moment later and plays; the refresh moves the slider and the time text
// and stops the preview within a second of the kept range's end, whatever
// the source's own start.
TEST_F(MainPreviewTest, PlaysTheKeptRangeAndStopsAtItsEnd)
{
    struct Case {
        const char* name;
        double start, length;
    };
    const Case cases[] = {
        {"kept from 10 s for 10 s", 10.0, 10.0},
        {"a source starting at 1.4 s, kept from its start", 1.4, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->clearLibraryDown();
        const KTMediaPtr item = add("holiday", "video.mp4", c.start, c.length);
        window->selectMediaAtIndex(0);
        auto* table = window->tableView();
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Space);
        FakePreviewPlayer* player = players.last();
        ASSERT_TRUE(player);
        EXPECT_EQ(player->loaded, item);
        EXPECT_EQ(player->vol, 128.0);
        EXPECT_EQ(preview->boxPlayer()->contentView(), preview->mediaPlayer()->videoPlayView());
        auto* prgPlay = find<ProgressSliderView>("prgPlay");
        EXPECT_TRUE(prgPlay->isEnabled());
        EXPECT_EQ(prgPlay->dLength(), c.length);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !player->seeks.empty(); }, kWaitMs));
        EXPECT_EQ(player->seeks, std::vector<double>{c.start});
        EXPECT_EQ(player->state, 0);
        EXPECT_EQ(imageOf("btnPlayPause"), "PauseNormal");
        EXPECT_EQ(find<MVImageButton>("btnPlayPause")->alternateImageName(), "PauseHigh");
        EXPECT_EQ(preview->pMedia(), item);

        player->time = c.start + 5.2;
        preview->updatePlayTime();
        EXPECT_DOUBLE_EQ(prgPlay->dCurValue(), 5.2);
        EXPECT_EQ(find<QLabel>("lblCurTime")->text(), "00:00:05/00:00:10");
        player->time = c.start + c.length - 1.1;
        preview->updatePlayTime();
        EXPECT_FALSE(stopped());

        // The refresh runs by itself: the end is found without help.
        player->time = c.start + c.length - 0.9;
        ASSERT_TRUE(QTest::qWaitFor([&] { return stopped(); }, kWaitMs));
        EXPECT_EQ(player->state, 2);
        EXPECT_FALSE(prgPlay->isEnabled());
        EXPECT_EQ(prgPlay->dCurValue(), 0.0);
        EXPECT_EQ(find<QLabel>("lblCurTime")->text(), "");
        EXPECT_EQ(imageOf("btnPlayPause"), "PlayNormal");
        EXPECT_FALSE(preview->timerPrg().isActive());

        // Play on an item whose preview ended starts it again from its start.
        const size_t made = players.made.size();
        FakePreviewPlayer* again = playSelected();
        ASSERT_TRUE(again);
        EXPECT_EQ(players.made.size(), made + 1);
        EXPECT_EQ(again->seeks, std::vector<double>{c.start});
    }
}

// The player's own end stops the preview too, and without a selection play,
// Space and a double click do nothing.
TEST_F(MainPreviewTest, EndOfPlaybackAndNothingSelected)
{
    add("a");
    window->selectMediaAtIndex(0);
    FakePreviewPlayer* player = playSelected();
    ASSERT_TRUE(player);
    player->finished = true;
    preview->updatePlayTime();
    EXPECT_TRUE(stopped());

    window->tableView()->selectionModel()->clearSelection();
    ASSERT_FALSE(window->selectedItem());
    const size_t made = players.made.size();
    preview->togglePlayDown();
    preview->spaceKeyDown();
    preview->tableViewDidDoubleClicked();
    EXPECT_EQ(players.made.size(), made);
    EXPECT_TRUE(stopped());
}

// Stopping right after a start, or starting another item, drops the pending
// delayed start: the stopped player is never started again.
TEST_F(MainPreviewTest, StopRightAfterPlayDoesNotStartPlayback)
{
    add("a");
    add("b");
    struct Case {
        const char* name;
        std::function<void()> after;
    };
    const Case cases[] = {
        {"stop command", [&] { preview->stopDown(); }},
        {"the list emptied", [&] { window->clearLibraryDown(); }},
        {"another item started", [&] { preview->playMedia(window->aryMedias()->mediaAt(1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (window->mediasCount() == 0) {
            add("a");
            add("b");
        }
        window->selectMediaAtIndex(0);
        preview->togglePlayDown();
        QPointer<FakePreviewPlayer> first = players.last();
        ASSERT_TRUE(first);
        c.after();
        QTest::qWait(400);
        if (first) {
            EXPECT_TRUE(first->seeks.empty());
            EXPECT_EQ(first->state, 2);
        }
        if (players.last() != first) {
            // The newer preview got its own start, once.
            EXPECT_EQ(players.last()->seeks.size(), 1u);
            preview->stopDown();
        } else {
            EXPECT_TRUE(stopped());
        }
    }
}

// Emptying the list and starting a conversion stop a running preview.
TEST_F(MainPreviewTest, EmptyListAndConvertStopThePreview)
{
    ConvertOperation::setFfmpegLaunchPath(QDir(QCoreApplication::applicationDirPath()).filePath("fake-ffmpeg"));
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"the list emptied", [&] { window->clearLibraryDown(); }},
        {"convert", [&] { harness.controller->action(MenuCommand::Convert)->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (window->mediasCount() == 0)
            add("a");
        window->selectMediaAtIndex(0);
        FakePreviewPlayer* player = playSelected();
        ASSERT_TRUE(player);
        c.run();
        EXPECT_TRUE(stopped());
        EXPECT_EQ(player->state, 2);
        EXPECT_FALSE(preview->timerPrg().isActive());
    }
    ASSERT_TRUE(harness.controller->convertWindow());
    harness.controller->convertWindow()->clearAllTasks();
    ConvertOperation::setFfmpegLaunchPath(QString());
}

// A drag pauses a playing preview at its start, leaves the player alone
// while it moves and seeks at its release; the preview then plays, also
// when it was paused before. Both sliders do the same.
TEST_F(MainPreviewTest, DragPausesAndSeeksOnRelease)
{
    add("a", "video.mp4", 10, 20);
    window->selectMediaAtIndex(0);
    struct Case {
        const char* name;
        bool pausedBefore;
        bool fullScreenSlider;
    };
    const Case cases[] = {
        {"playing", false, false},
        {"paused", true, false},
        {"playing, full-screen slider", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePreviewPlayer* player = playSelected();
        ASSERT_TRUE(player);
        if (c.pausedBefore) {
            preview->togglePlayDown();
            ASSERT_EQ(player->state, 1);
        }
        ProgressSliderView* slider = find<ProgressSliderView>("prgPlay");
        if (c.fullScreenSlider) {
            preview->fullscreenDown();
            ASSERT_TRUE(preview->isInFullscreenMode());
            slider = find<ProgressSliderView>("prgPlayFull");
            ASSERT_TRUE(QTest::qWaitForWindowExposed(slider->window()));
        }
        const size_t seeksBefore = player->seeks.size();
        dragSlider(slider, 4.0, 12.5, [&] {
            EXPECT_EQ(player->state, 1);
            EXPECT_EQ(player->seeks.size(), seeksBefore);
            EXPECT_FALSE(preview->timerPrg().isActive());
        });
        ASSERT_EQ(player->seeks.size(), seeksBefore + 1);
        EXPECT_NEAR(player->seeks.back(), 10 + 12.5, 0.3);
        // The time text reads the dragged slider's value.
        EXPECT_EQ(find<QLabel>("lblCurTime")->text(), "00:00:12/00:00:20");
        EXPECT_EQ(player->state, 0);
        EXPECT_TRUE(preview->timerPrg().isActive());
        if (preview->isInFullscreenMode())
            preview->fullscreenDown();
        preview->stopDown();
    }
}

// A change of selection moves a playing or paused preview to the new item,
// which then plays; a stopped preview stays as it is.
TEST_F(MainPreviewTest, SelectionSwitchesThePreview)
{
    const KTMediaPtr a = add("a", "video.mp4");
    const KTMediaPtr b = add("b", "tone.m4a", 3, 5);
    struct Case {
        const char* name;
        int before; // 0 playing, 1 paused, 2 stopped
        bool follows;
    };
    const Case cases[] = {{"playing", 0, true}, {"paused", 1, true}, {"stopped", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->selectMediaAtIndex(0);
        FakePreviewPlayer* first = playSelected();
        ASSERT_TRUE(first);
        if (c.before == 1)
            preview->togglePlayDown();
        if (c.before == 2)
            preview->stopDown();
        const size_t made = players.made.size();
        window->selectMediaAtIndex(1);
        if (!c.follows) {
            EXPECT_EQ(players.made.size(), made);
            EXPECT_TRUE(stopped());
            continue;
        }
        ASSERT_EQ(players.made.size(), made + 1);
        FakePreviewPlayer* second = players.last();
        EXPECT_EQ(second->loaded, b);
        EXPECT_EQ(preview->pMedia(), b);
        EXPECT_EQ(preview->boxPlayer()->contentView(), preview->mediaPlayer()->audioPlayView());
        EXPECT_EQ(find<ProgressSliderView>("prgPlay")->dLength(), 5.0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !second->seeks.empty(); }, kWaitMs));
        EXPECT_EQ(second->seeks, std::vector<double>{3.0});
        EXPECT_EQ(second->state, 0);
        // Nothing selected: the preview stops and shows the stopped view.
        window->tableView()->selectionModel()->clearSelection();
        EXPECT_TRUE(stopped());
    }
}

// Previous and next select the row before or after the selected one,
// wrapping around at either end.
TEST_F(MainPreviewTest, PreviousAndNextWrapAround)
{
    add("a");
    add("b");
    add("c");
    struct Case {
        int from;
        bool next;
        int to;
    };
    const Case cases[] = {{0, false, 2}, {2, true, 0}, {1, true, 2}, {1, false, 0}};
    for (const Case& c : cases) {
        window->selectMediaAtIndex(c.from);
        if (c.next)
            preview->playerWndNextDown();
        else
            preview->playerWndPrevDown();
        EXPECT_EQ(window->indexOfMedia(window->selectedItem()), c.to) << c.from << (c.next ? " next" : " previous");
    }
    // The selection change carries a running preview along.
    window->selectMediaAtIndex(2);
    ASSERT_TRUE(playSelected());
    preview->playerWndNextDown();
    EXPECT_EQ(players.last()->loaded->strOutFileName(), "a");
}

// Full screen: only from a running preview; the controls hide 3.3 s after
// the last move while playing, come back with the pointer, stay while
// paused; a preview that ends there leaves the stopped view on a screen that
// still answers the mouse and Esc.
TEST_F(MainPreviewTest, FullScreenControls)
{
    add("a", "video.mp4", 10, 10);
    window->selectMediaAtIndex(0);
    QAction* fullScreen = harness.controller->action(MenuCommand::FullScreen);
    QAction* rename = harness.controller->action(MenuCommand::Rename);
    PlayerCtlWnd* controls = preview->playerCtlWnd();

    preview->fullscreenDown(); // no preview yet
    EXPECT_FALSE(preview->isInFullscreenMode());

    FakePreviewPlayer* player = playSelected();
    ASSERT_TRUE(player);
    preview->fullscreenDown();
    ASSERT_TRUE(preview->isInFullscreenMode());
    QWidget* stage = preview->boxPlayer()->fullScreenWindow();
    ASSERT_EQ(preview->boxPlayer()->stage()->window(), stage);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stage));
    EXPECT_EQ(window->windowOpacity(), 0.0);
    EXPECT_TRUE(window->menuState().fullScreen);
    EXPECT_FALSE(rename->isEnabled());
    EXPECT_TRUE(fullScreen->isEnabled());
    EXPECT_TRUE(controls->isVisible());
    EXPECT_EQ(imageOf("btnFullscreen"), "ExitFullScreenNormal");
    EXPECT_EQ(find<MVImageButton>("btnFullscreen")->toolTip(), "Exit Full Screen Mode");

    QWindow* screen = stage->windowHandle();
    const QPoint middle = stage->rect().center();
    QTest::mouseMove(screen, middle);
    EXPECT_TRUE(preview->timerDeactive().isActive());
    EXPECT_EQ(preview->timerDeactive().interval(), 3300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controls->isVisible(); }, 10000));
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    QTest::mouseMove(screen, middle + QPoint(5, 5));
    EXPECT_TRUE(controls->isVisible());
    EXPECT_FALSE(QGuiApplication::overrideCursor());
    // Not from under the pointer.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controls));
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), controls->mapToGlobal(QPointF(10, 10)));
    QCoreApplication::sendEvent(controls, &enter);
    EXPECT_FALSE(preview->timerDeactive().isActive());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(controls, &leave);
    EXPECT_TRUE(preview->timerDeactive().isActive());

    // Paused: the controls stay.
    QTest::keyClick(screen, Qt::Key_Space);
    ASSERT_EQ(player->state, 1);
    QTest::mouseMove(screen, middle);
    EXPECT_TRUE(controls->isVisible());
    EXPECT_FALSE(preview->timerDeactive().isActive());

    // The preview ends in full screen: the stopped view shows there and the
    // screen still answers.
    QTest::keyClick(screen, Qt::Key_Space);
    player->finished = true;
    preview->updatePlayTime();
    ASSERT_TRUE(stopped());
    EXPECT_TRUE(preview->isInFullscreenMode());
    preview->showFullControlView(false);
    QTest::mouseMove(screen, middle + QPoint(-5, 3));
    EXPECT_TRUE(controls->isVisible());
    EXPECT_TRUE(fullScreen->isEnabled());
}

// However the preview ended in full screen, Esc or a double click on the
// full-screen picture brings the window back.
TEST_F(MainPreviewTest, LeavingFullScreenAfterTheEnd)
{
    add("a", "video.mp4", 10, 10);
    const char* ways[] = {"Esc", "double click", "command", "F11", "window closed"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        window->selectMediaAtIndex(0);
        FakePreviewPlayer* player = playSelected();
        ASSERT_TRUE(player);
        preview->fullscreenDown();
        QWidget* stage = preview->boxPlayer()->fullScreenWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage));
        player->time = 19.5;
        preview->updatePlayTime();
        ASSERT_TRUE(stopped());
        QWindow* screen = stage->windowHandle();
        if (std::string(way) == "Esc")
            QTest::keyClick(screen, Qt::Key_Escape);
        else if (std::string(way) == "double click")
            QTest::mouseDClick(screen, Qt::LeftButton, Qt::NoModifier, stage->rect().center());
        else if (std::string(way) == "F11") {
            stage->activateWindow(); // no window manager here to do it
            ASSERT_TRUE(QTest::qWaitForWindowActive(stage));
            QTest::keyClick(screen, Qt::Key_F11);
        } else if (std::string(way) == "window closed") {
            preview->showFullControlView(false); // the pointer hidden
            EXPECT_TRUE(stage->close()); // closed, and full screen left with it
        } else
            harness.controller->action(MenuCommand::FullScreen)->trigger();
        EXPECT_FALSE(preview->isInFullscreenMode());
        EXPECT_FALSE(QGuiApplication::overrideCursor());
        EXPECT_TRUE(harness.controller->action(MenuCommand::Rename)->isEnabled());
        EXPECT_EQ(preview->boxPlayer()->stage()->window(), window);
        EXPECT_FALSE(stage->isVisible());
        EXPECT_EQ(window->windowOpacity(), 1.0);
        EXPECT_FALSE(window->menuState().fullScreen);
        EXPECT_FALSE(preview->playerCtlWnd()->isVisible());
        EXPECT_EQ(imageOf("btnFullscreen"), "EnterFullScreenNormal");
        EXPECT_EQ(find<MVImageButton>("btnFullscreen")->toolTip(), "Enter Full Screen Mode");
    }
    // Not to be entered after the end.
    preview->fullscreenDown();
    EXPECT_FALSE(preview->isInFullscreenMode());
}

// The menus' keys pressed on the full-screen picture, through the window
// system as a user's keys come: a command the rules allow there runs, over
// the main window brought back first (Quit asks its usual question while a
// job runs, Trim opens the edit sheet); one they leave off does nothing and
// full screen stays. Also after a click on the picture.
TEST_F(MainPreviewTest, MenuKeysOnTheFullScreenPicture)
{
    add("a", "video.mp4", 10, 10);
    const struct {
        const char* what;
        MenuCommand command;
        bool clickFirst;
        int jobs;       // conversions not ended
        int answer;     // to the quit question: 0 OK, 1 Cancel
        bool leaves;    // full screen is left
        int quits;      // the event loop is ended
        int asked;      // the quit question is shown
        bool sheet;     // the edit sheet opens
    } cases[] = {
        {"Quit, nothing converting", MenuCommand::Quit, false, 0, 0, true, 1, 0, false},
        {"Quit after a click on the picture", MenuCommand::Quit, true, 0, 0, true, 1, 0, false},
        {"Quit while converting, answered OK", MenuCommand::Quit, false, 1, 0, true, 1, 1, false},
        {"Quit while converting, cancelled", MenuCommand::Quit, false, 1, 1, true, 0, 1, false},
        {"Trim and Split", MenuCommand::Trim, true, 0, 0, true, 0, 0, true},
        {"Show in Folder stays off", MenuCommand::Reveal, false, 0, 0, false, 0, 0, false},
        {"Full Screen leaves", MenuCommand::FullScreen, false, 0, 0, true, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QKeySequence key = harness.controller->action(c.command)->shortcut();
        ASSERT_FALSE(key.isEmpty());
        // A delegate of its own: a quit that went through takes no second one.
        TolvaneAppDelegate delegate(window, &harness.alerts);
        int quits = 0;
        delegate.setQuitAction([&] { ++quits; });
        delegate.setPendingJobCount([&] { return c.jobs; });
        QObject::connect(harness.controller.get(), &AppController::quitRequested, &delegate,
                         &TolvaneAppDelegate::requestQuit);
        harness.alerts.shown.clear();
        harness.alerts.answerWith = c.answer;
        bool fullScreenUnderQuestion = true;
        harness.alerts.whenShown = [&](const AlertPresenter::Alert&) {
            fullScreenUnderQuestion = preview->isInFullscreenMode();
        };

        window->selectMediaAtIndex(0);
        ASSERT_TRUE(playSelected());
        preview->fullscreenDown();
        ASSERT_TRUE(preview->isInFullscreenMode());
        QWidget* stage = preview->boxPlayer()->fullScreenWindow();
        stage->activateWindow(); // no window manager here to do it
        ASSERT_TRUE(QTest::qWaitForWindowActive(stage));
        QWindow* screen = stage->windowHandle();
        if (c.clickFirst)
            QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, stage->rect().center());
        const QKeyCombination combination = key[0];
        QTest::keyClick(screen, combination.key(), combination.keyboardModifiers());

        EXPECT_EQ(preview->isInFullscreenMode(), !c.leaves);
        EXPECT_EQ(window->windowOpacity(), c.leaves ? 1.0 : 0.0);
        EXPECT_EQ(quits, c.quits);
        QDialog* sheet = harness.controller->tcrWindow();
        EXPECT_EQ(sheet && sheet->isVisible(), c.sheet);
        ASSERT_EQ(harness.alerts.shown.size(), c.asked);
        if (c.asked) {
            EXPECT_EQ(harness.alerts.shown[0].text, "Some task is not completed! Sure to quit?");
            EXPECT_FALSE(fullScreenUnderQuestion);
        }
        harness.alerts.whenShown = nullptr;
        if (sheet && sheet->isVisible())
            sheet->reject();
        if (preview->isInFullscreenMode())
            preview->fullscreenDown();
        preview->stopDown();
    }
}

// While the preview is full screen a second launch does not bring the main
// window up: its files are dropped, and the bottom bar's commands are off
// like the menu's (a click on Clear changes nothing).
TEST_F(MainPreviewTest, SecondLaunchDuringFullScreenLeavesTheListAlone)
{
    add("a", "video.mp4", 10, 10);
    add("b", "video.mp4", 10, 10);
    window->selectMediaAtIndex(0);
    auto* segments = window->findChild<VCSegmentedControl*>("_segmentCtl");
    ASSERT_TRUE(segments);
    EXPECT_TRUE(segments->isSegmentEnabled(2));
    ASSERT_TRUE(playSelected());
    preview->fullscreenDown();
    QWidget* stage = preview->boxPlayer()->fullScreenWindow();
    stage->activateWindow(); // no window manager here to do it
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage));

    TolvaneAppDelegate delegate(window, &harness.alerts);
    delegate.applicationShouldHandleReopen();
    delegate.applicationOpenFiles({clipPath("tone.m4a")});
    QTest::qWait(300);
    EXPECT_EQ(window->windowOpacity(), 0.0);
    EXPECT_TRUE(preview->isInFullscreenMode());
    EXPECT_EQ(QApplication::activeWindow(), stage);
    EXPECT_EQ(window->mediasCount(), 2);
    EXPECT_FALSE(window->isLoading());
    for (int segment = 0; segment < segments->segmentCount(); ++segment)
        EXPECT_FALSE(segments->isSegmentEnabled(segment)) << segment;
    Q_EMIT segments->segmentClicked(2); // a click that got through anyway
    EXPECT_EQ(window->mediasCount(), 2);

    preview->fullscreenDown();
    EXPECT_TRUE(segments->isSegmentEnabled(2));
}

// Closing the main window ends the preview.
TEST_F(MainPreviewTest, ClosingTheWindowStopsThePreview)
{
    add("a", "video.mp4", 10, 10);
    window->selectMediaAtIndex(0);
    ASSERT_TRUE(playSelected());
    ASSERT_FALSE(stopped());
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(stopped());
    EXPECT_FALSE(preview->isRunning());
}

// A preview that ends by itself in full screen leaves the stopped view there
// until the user leaves; closing the main window, also as part of quitting,
// takes the full-screen picture and its controls away with the preview, and
// the window comes back whole when it is shown again.
TEST_F(MainPreviewTest, WhatFullScreenLeavesWhenThePreviewEnds)
{
    add("a", "video.mp4", 10, 10);
    auto fullScreenWindow = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "playerFullScreenWnd")
                return w;
        return static_cast<QWidget*>(nullptr);
    };
    auto* controls = window->findChild<PlayerCtlWnd*>("playerCtlWnd");
    ASSERT_TRUE(controls);
    const struct {
        const char* how;
        std::function<void()> end;
        bool fullScreenStays;
    } cases[] = {
        {"the clip plays to its end", [&] { players.last()->finished = true; }, true},
        {"the main window is closed", [&] { window->windowHandle()->close(); }, false},
        {"the application quits",
         [&] {
             QTimer::singleShot(0, window, [] { QCoreApplication::quit(); });
             // A quit that some window refused is ended here instead.
             QTimer::singleShot(kWaitMs, window, [] { QCoreApplication::exit(1); });
             EXPECT_EQ(QCoreApplication::exec(), 0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->selectMediaAtIndex(0);
        FakePreviewPlayer* player = playSelected();
        ASSERT_TRUE(player);
        QTest::mouseClick(find<MVImageButton>("btnFullscreen"), Qt::LeftButton);
        QWidget* stage = fullScreenWindow();
        ASSERT_TRUE(stage);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage));
        ASSERT_TRUE(controls->isVisible());
        player->time = 18.0;
        ASSERT_TRUE(QTest::qWaitFor([&] { return find<QLabel>("lblCurTimeFull")->text() == "00:00:08"; }, kWaitMs));

        c.end();
        ASSERT_TRUE(QTest::qWaitFor([&] { return stopped(); }, kWaitMs));
        EXPECT_FALSE(preview->isRunning());
        QCoreApplication::processEvents();
        EXPECT_EQ(stage->isVisible(), c.fullScreenStays);
        EXPECT_EQ(preview->isInFullscreenMode(), c.fullScreenStays);
        if (c.fullScreenStays) {
            // The stopped view on the whole screen, the controls still there
            // to leave by.
            EXPECT_EQ(preview->boxPlayer()->stage()->window(), stage);
            EXPECT_EQ(preview->boxPlayer()->contentView()->objectName(), "playerStopedView");
            EXPECT_TRUE(controls->isVisible());
            QTest::keyClick(stage->windowHandle(), Qt::Key_Escape);
            EXPECT_FALSE(stage->isVisible());
        } else {
            EXPECT_FALSE(controls->isVisible());
            EXPECT_FALSE(window->isVisible());
            EXPECT_FALSE(QGuiApplication::overrideCursor());
            EXPECT_EQ(preview->boxPlayer()->stage()->window(), window);
            EXPECT_EQ(window->windowOpacity(), 1.0);
            EXPECT_EQ(imageOf("btnFullscreen"), "EnterFullScreenNormal");
        }
    }
}

// A snapshot writes the picture on screen as "<output name>_HH_MM_SS.jpg"
// into the snapshot folder, replacing one of the same second, and shows it
// in the file manager; it is possible only while a picture of the playing
// video item is on screen.
TEST_F(MainPreviewTest, SnapshotOfThePictureOnScreen)
{
    const QString folder = sandbox.path("snaps");
    ASSERT_TRUE(QDir().mkpath(folder));
    UserDefaults::standardUserDefaults().setObject(QLatin1String(SettingsKeys::AppSnapShotFolderKey), folder);
    add("holiday", "video.mp4", 10, 100);
    add("other", "video.mp4", 0, 100);
    add("song", "tone.m4a", 0, 100);
    QAction* command = harness.controller->action(MenuCommand::SnapShot);
    auto* button = find<MVImageButton>("btnSnapShot");
    EXPECT_FALSE(button->isEnabled()); // no preview
    EXPECT_TRUE(preview->snapShotDown().isEmpty());

    window->selectMediaAtIndex(0);
    FakePreviewPlayer* player = playSelected();
    ASSERT_TRUE(player);
    EXPECT_FALSE(button->isEnabled()); // no picture yet
    presentFrame(QColor(200, 30, 40));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(command->isEnabled());
    player->time = 10 + 75.4;
    preview->updatePlayTime();
    const QImage shown = presentFrame(QColor(20, 180, 60));
    const auto [path, saved] = takeSnapshot();
    EXPECT_TRUE(saved);
    EXPECT_EQ(path, QDir(folder).filePath("holiday_00_01_15.jpg"));
    QImage written(path);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), shown.size());
    const QColor middle = written.pixelColor(80, 60);
    EXPECT_NEAR(middle.red(), 20, 12);
    EXPECT_NEAR(middle.green(), 180, 12);
    EXPECT_NEAR(middle.blue(), 60, 12);
    EXPECT_EQ(harness.workspace.selected, QStringList{path});
    presentFrame(QColor(0, 0, 250));
    EXPECT_EQ(takeSnapshot(), std::make_pair(path, true)); // same second: replaced
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"holiday_00_01_15.jpg"});
    EXPECT_GT(QImage(path).pixelColor(80, 60).blue(), 200);

    // Another video item: the last picture of the first one is no picture
    // of it.
    window->selectMediaAtIndex(1);
    ASSERT_EQ(players.last()->loaded->strOutFileName(), "other");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(preview->snapShotDown().isEmpty());
    presentFrame(Qt::white);
    EXPECT_TRUE(button->isEnabled());

    // An audio item has no picture of its own.
    window->selectMediaAtIndex(2);
    ASSERT_EQ(players.last()->loaded->strOutFileName(), "song");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(command->isEnabled());
    EXPECT_TRUE(preview->snapShotDown().isEmpty());

    // A stopped preview neither.
    window->selectMediaAtIndex(0);
    presentFrame(Qt::white);
    ASSERT_TRUE(button->isEnabled());
    preview->stopDown();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(preview->snapShotDown().isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(harness.workspace.selected.size(), 2);
}

// A snapshot is the picture as it is seen, at its display size, named after
// the time of the frame written (the slider moves once a second) in whole
// seconds, as the time labels show it, and the user learns where it went
// when no file manager can show it.
TEST_F(MainPreviewTest, SnapshotIsThePictureAsSeen)
{
    const QString folder = sandbox.path("snaps");
    ASSERT_TRUE(QDir().mkpath(folder));
    UserDefaults::standardUserDefaults().setObject(QLatin1String(SettingsKeys::AppSnapShotFolderKey), folder);
    struct Case {
        const char* name;
        const char* clip;
        double frameTime; // on the source's time line; the kept range starts at 10
        bool fileManager;
        const char* file;
        QSize size;
    };
    const Case cases[] = {
        {"square", "video.mp4", 10.8, true, "square_00_00_00.jpg", {160, 120}},
        {"wide", "wide.mkv", 12.2, false, "wide_00_00_02.jpg", {320, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        add(c.name, c.clip);
        window->selectMediaAtIndex(window->mediasCount() - 1);
        preview->stopDown();
        FakePreviewPlayer* player = playSelected();
        ASSERT_TRUE(player);
        player->time = c.frameTime; // the slider has not caught up yet
        presentFrame(QColor(20, 180, 60));
        harness.workspace.shows = c.fileManager;
        const qsizetype alertsBefore = harness.alerts.shown.size();
        const auto [path, saved] = takeSnapshot();
        EXPECT_TRUE(saved);
        EXPECT_EQ(path, QDir(folder).filePath(c.file));
        EXPECT_EQ(QImage(path).size(), c.size);
        if (c.fileManager) {
            EXPECT_EQ(harness.alerts.shown.size(), alertsBefore);
        } else {
            ASSERT_EQ(harness.alerts.shown.size(), alertsBefore + 1);
            EXPECT_TRUE(harness.alerts.shown.last().text.contains(path)) << harness.alerts.shown.last().text.toStdString();
        }
    }
}

// The picture is made and written off the window's thread: the file holds
// the picture on screen when the command came, snapshots of the same second
// land in the order taken, and a snapshot that cannot be written is told
// (and not shown in the file manager).
TEST_F(MainPreviewTest, SnapshotsAreWrittenLaterAsTakenAndAFailureIsTold)
{
    const QString folder = sandbox.path("snaps");
    ASSERT_TRUE(QDir().mkpath(folder));
    UserDefaults::standardUserDefaults().setObject(QLatin1String(SettingsKeys::AppSnapShotFolderKey), folder);
    add("holiday", "video.mp4", 10, 100);
    window->selectMediaAtIndex(0);
    FakePreviewPlayer* player = playSelected();
    ASSERT_TRUE(player);
    player->time = 12.0;
    QSignalSpy finished(preview, &MainPreviewCtl::snapshotFinished);

    // The picture on screen when the command came, not the one after it.
    presentFrame(QColor(20, 180, 60));
    const QString path = preview->snapShotDown();
    ASSERT_EQ(path, QDir(folder).filePath("holiday_00_00_02.jpg"));
    presentFrame(QColor(220, 20, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, kWaitMs));
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    QImage written(path);
    ASSERT_EQ(written.size(), QSize(160, 120));
    EXPECT_GT(written.pixelColor(80, 60).green(), 150);
    EXPECT_LT(written.pixelColor(80, 60).red(), 60);

    // Two of the same second, taken before the first is written: the later
    // one is what the file holds.
    EXPECT_EQ(preview->snapShotDown(), path);
    presentFrame(QColor(0, 0, 250));
    EXPECT_EQ(preview->snapShotDown(), path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 3; }, kWaitMs));
    EXPECT_TRUE(finished.at(1).at(1).toBool());
    EXPECT_TRUE(finished.at(2).at(1).toBool());
    written = QImage(path);
    ASSERT_EQ(written.size(), QSize(160, 120));
    EXPECT_GT(written.pixelColor(80, 60).blue(), 200);
    EXPECT_LT(written.pixelColor(80, 60).red(), 60);
    EXPECT_EQ(harness.workspace.selected, (QStringList{path, path, path}));

    // A folder where the file should go: nothing can be written there.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    const qsizetype alertsBefore = harness.alerts.shown.size();
    EXPECT_EQ(takeSnapshot(), std::make_pair(path, false));
    ASSERT_EQ(harness.alerts.shown.size(), alertsBefore + 1);
    EXPECT_TRUE(harness.alerts.shown.last().title.contains("could not be saved"))
        << harness.alerts.shown.last().title.toStdString();
    EXPECT_TRUE(harness.alerts.shown.last().text.contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(harness.workspace.selected.size(), 3);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// The volume buttons set slider and player to 0 or 128; the slider sets the
// player; every new preview plays at the volume the slider shows.
TEST_F(MainPreviewTest, Volume)
{
    add("a");
    add("b");
    window->selectMediaAtIndex(0);
    auto* slider = find<QSlider>("slideVolume");
    preview->minVolumeDown(); // no player yet: only the slider
    EXPECT_EQ(slider->value(), 0);
    FakePreviewPlayer* muted = playSelected();
    ASSERT_TRUE(muted);
    EXPECT_EQ(muted->vol, 0.0);
    // Another item while muted stays muted.
    const size_t made = players.made.size();
    window->selectMediaAtIndex(1);
    ASSERT_EQ(players.made.size(), made + 1);
    EXPECT_EQ(players.last()->vol, 0.0);
    preview->stopDown();
    FakePreviewPlayer* player = playSelected();
    ASSERT_TRUE(player);
    preview->maxVolumeDown();
    EXPECT_EQ(slider->value(), 128);
    EXPECT_EQ(player->vol, 128.0);
    find<MVImageButton>("btnVolumeMin")->click();
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(player->vol, 0.0);
    slider->setValue(40);
    EXPECT_EQ(player->vol, 40.0);
    preview->stopDown();
    FakePreviewPlayer* next = playSelected();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->vol, 40.0);
    EXPECT_EQ(slider->value(), 40);
}

// The actions menu's play item reads Pause while the preview plays.
TEST_F(MainPreviewTest, ActionsMenuPlayItem)
{
    add("a");
    window->selectMediaAtIndex(0);
    QMenu* menu = window->actionsMenu();
    QAction* play = menu->findChild<QAction*>("_menuPlayItem");
    ASSERT_TRUE(play);
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(play->text(), "▶️Play");
    play->trigger();
    FakePreviewPlayer* player = players.last();
    ASSERT_TRUE(player && QTest::qWaitFor([&] { return !player->seeks.empty(); }, kWaitMs));
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(play->text(), "⏸Pause");
    play->trigger();
    EXPECT_EQ(player->state, 1);
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(play->text(), "▶️Play");
}

// The real player: after a second of playing the slider has moved and the
// time text has changed. A clip made here, and a file whose first picture
// stands at 10 s and whose container states 14 s for 4 s of pictures: its
// slider covers the 4 s and moves from 0.
TEST(MainPreviewRealPlayer, ClipsPlayOnTheirTimeLine)
{
    testsupport::SettingsSandbox sandbox;
    const QString clip = sandbox.path("clip.mp4");
    testsupport::makeMedia(clip, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", "-f", "lavfi",
                                  "-i", "sine=frequency=440:duration=4", "-c:v", "mpeg4", "-c:a", "aac", "-shortest"});
    const QString late = testsupport::mediaPath("androidx/bbb_800x640_768kbps_30fps_avc_2b_firstpts_10_sec.mp4");
    MVPlayer::setAudioOutputFactory([] { return std::make_unique<MVNullAudioOutput>(); });
    for (const QString& path : {clip, late}) {
        SCOPED_TRACE(path.toStdString());
        testsupport::MainWindowHarness harness; // real players
        ASSERT_TRUE(harness.open());
        MainWndController* window = harness.window.get();
        const KTMediaPtr item = testsupport::probedItem(path, "clip", "mp4");
        window->aryMedias()->insertMediasAtIndex({item}, 0);
        window->notifyContentChange();
        window->selectMediaAtIndex(0);
        MainPreviewCtl* preview = window->previewCtl();
        auto* prgPlay = window->findChild<ProgressSliderView*>("prgPlay");
        auto* label = window->findChild<QLabel*>("lblCurTime");
        ASSERT_TRUE(prgPlay && label);
        preview->togglePlayDown();
        EXPECT_EQ(label->text(), "");
        EXPECT_NEAR(prgPlay->dLength(), 4.0, 0.05);
        ASSERT_TRUE(QTest::qWaitFor([&] { return prgPlay->dCurValue() >= 1.0; }, 15000));
        EXPECT_TRUE(preview->isPlaying());
        EXPECT_LT(prgPlay->dCurValue(), 4.05);
        const QString text = label->text();
        EXPECT_TRUE(text.endsWith("/00:00:04")) << text.toStdString();
        EXPECT_NE(text.left(8), "00:00:00") << text.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview->canTakeSnapshot(); }, 10000));
        preview->stopDown();
    }
    MVPlayer::setAudioOutputFactory(nullptr);
}
