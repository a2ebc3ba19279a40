#include "AppTestFakes.h"
#include "ConvertRunner.h"
#include "FakePreviewPlayer.h"
#include "KTAudioPlayView.h"
#include "KTVideoPlayView.h"
#include "MVImageButton.h"
#include "MainTableView.h"
#include "MainWindowHarness.h"
#include "MainWndController.h"
#include "MediaListModel.h"
#include "SettingsSandbox.h"
#include "SplitSliderView.h"
#include "TCRCropWaterMarkCtl.h"
#include "TCRWndController.h"
#include "TestSupport.h"
#include "VLTimeEditView.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QSlider>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The edit sheet over the main window's own list, with players that play
// nothing (the test sets their time and reads their seeks).

namespace {

using testsupport::FakePreviewPlayer;

constexpr int kWaitMs = 60000; // generous, never a measure of speed

class TCRSheetTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        clips = new QTemporaryDir;
        ASSERT_TRUE(clips->isValid());
        testsupport::makeMedia(clips->filePath("video.mp4"),
                               {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v", "mpeg4"});
        testsupport::makeMedia(clips->filePath("tone.m4a"),
                               {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac"});
    }
    static void TearDownTestSuite()
    {
        delete clips;
        clips = nullptr;
    }

    void SetUp() override
    {
        harness.playerFactory = players.factory();
        ASSERT_TRUE(harness.open());
        window = harness.window.get();
    }
    void TearDown() override
    {
        if (sheet && sheet->isVisible())
            sheet->reject();
    }

    // An item at the end of the list with its part and kept range (source
    // seconds; the fake player has no file to honour them).
    KTMediaPtr add(const QString& name, double splitStart, double splitLength, double trimStart, double trimLength,
                   const QString& clip = "video.mp4")
    {
        KTMediaPtr item = testsupport::probedItem(clips->filePath(clip), name, "mp4");
        item->setDSplitStart(splitStart);
        item->setDSplitLength(splitLength);
        item->setDTrimStart(trimStart);
        item->setDTrimLength(trimLength);
        window->insertMediaAtIndex(item, window->mediasCount());
        return item;
    }
    KTMediaPtr add(const QString& name, double length) { return add(name, 0, length, 0, length); }

    // The trim command, then the delayed start of the sheet's player.
    FakePreviewPlayer* openSheet()
    {
        harness.controller->trimDown();
        sheet = harness.controller->tcrWindow();
        EXPECT_TRUE(sheet && sheet->isVisible());
        return started();
    }
    // The newest player once the delayed start made it play from the kept start.
    FakePreviewPlayer* started()
    {
        FakePreviewPlayer* player = players.last();
        EXPECT_TRUE(player);
        if (player) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return player->seeks.size() >= 2; }, kWaitMs));
        }
        return player;
    }
    const TCRWindowLayout& ui() const { return sheet->outlets(); }
    double shown(VLTimeEditView* view) const { return view->secondsValue(); }
    int sheetRow() const
    {
        const QModelIndexList rows = ui().tbView->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    }
    // Types seconds into a time field's seconds and presses Return.
    void typeSeconds(VLTimeEditView* view, int seconds)
    {
        QLineEdit* field = view->lblSecond();
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::number(seconds));
        QTest::keyClick(field, Qt::Key_Return);
    }

    static QTemporaryDir* clips;
    testsupport::SettingsSandbox sandbox;
    testsupport::FakePreviewPlayers players;
    testsupport::MainWindowHarness harness;
    MainWndController* window = nullptr;
    TCRWndController* sheet = nullptr;
};

QTemporaryDir* TCRSheetTest::clips = nullptr;

TEST_F(TCRSheetTest, ShowsThePartOnItsOwnTimeLineAndPlaysFromTheKeptStart)
{
    add("other", 30);
    const KTMediaPtr part = add("part", 40, 60, 50, 20);
    window->selectMediaAtIndex(1);
    FakePreviewPlayer* player = openSheet();
    ASSERT_TRUE(player);

    EXPECT_EQ(ui().lblMediaTitle->text(), "part");
    EXPECT_EQ(sheetRow(), 1);
    EXPECT_EQ(ui().viewSplit->dLength(), 60.0);
    EXPECT_EQ(ui().viewSplit->selectionStart(), 10.0);
    EXPECT_EQ(ui().viewSplit->selectionLength(), 20.0);
    EXPECT_EQ(ui().viewSplit->dCurValue(), 10.0);
    EXPECT_EQ(shown(ui().timeViewStartTime), 10.0);
    EXPECT_EQ(shown(ui().timeViewEndTime), 30.0);
    EXPECT_EQ(shown(ui().timeViewTrimedLength), 20.0);
    EXPECT_EQ(shown(ui().timeViewSplitPoint), 10.0);
    EXPECT_EQ(ui().lblCurTime->text(), "00:00:10 / 00:01:00");
    // Seeks on the source's time line: at the show and at the delayed start.
    EXPECT_EQ(player->seeks, (std::vector<double>{50, 50}));
    EXPECT_EQ(player->loaded, part);
    EXPECT_EQ(player->state, MVPlayer::MVPlaybackStatePlaying);
    EXPECT_EQ(ui().btnPlay->imageName(), "PauseNormal");
    EXPECT_TRUE(sheet->timerSlider().isActive());
    EXPECT_FALSE(harness.controller->action(MenuCommand::Trim)->isEnabled()); // the sheet is up

    QTest::mouseClick(ui().btnJumpEnd, Qt::LeftButton);
    EXPECT_EQ(player->seeks.back(), 70.0);
    EXPECT_EQ(ui().viewSplit->dCurValue(), 30.0);
    QTest::mouseClick(ui().btnJumpStart, Qt::LeftButton);
    EXPECT_EQ(player->seeks.back(), 50.0);
    EXPECT_EQ(ui().viewSplit->dCurValue(), 10.0);

    // The refresh follows the player; within a second of the part's end the
    // item is shown anew, from the kept start.
    player->time = 65;
    sheet->refreshSliderTimer();
    EXPECT_EQ(ui().viewSplit->dCurValue(), 25.0);
    QTest::mouseClick(ui().btnPlay, Qt::LeftButton);
    EXPECT_EQ(ui().btnPlay->imageName(), "PlayNormal");
    EXPECT_FALSE(sheet->timerSlider().isActive());
    player->time = 99.4;
    const size_t made = players.made.size();
    sheet->refreshSliderTimer();
    FakePreviewPlayer* again = started();
    ASSERT_EQ(players.made.size(), made + 1);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->seeks, (std::vector<double>{50, 50}));
    EXPECT_EQ(ui().viewSplit->dCurValue(), 10.0);
}

// A file whose first picture stands at 10 s (its container states 14 s for
// 4 s of pictures) is shown on the span with pictures: 0 to 4 s, and the
// jumps go to its real start and end.
TEST_F(TCRSheetTest, LateStartingFileShowsTheSpanWithPictures)
{
    const KTMediaPtr item = testsupport::probedItem(
        testsupport::mediaPath("androidx/bbb_800x640_768kbps_30fps_avc_2b_firstpts_10_sec.mp4"), "late", "mp4");
    window->insertMediaAtIndex(item, 0);
    window->selectMediaAtIndex(0);
    FakePreviewPlayer* player = openSheet();
    ASSERT_TRUE(player);
    EXPECT_NEAR(ui().viewSplit->dLength(), 4.0, 0.05);
    EXPECT_EQ(ui().viewSplit->selectionStart(), 0.0);
    EXPECT_NEAR(shown(ui().timeViewEndTime), 4.0, 0.05);
    EXPECT_EQ(ui().lblCurTime->text(), "00:00:00 / 00:00:04");
    EXPECT_EQ(player->seeks, (std::vector<double>{0, 0}));
    QTest::mouseClick(ui().btnJumpEnd, Qt::LeftButton);
    EXPECT_NEAR(player->seeks.back(), 4.0, 0.05);
}

TEST_F(TCRSheetTest, TypedTimesTrimThePartOrAreRefused)
{
    struct Case {
        const char* name;
        bool startField;
        int seconds;
        bool accepted;
        double bandStart, bandLength; // part time, afterwards
    };
    // The part from 40 s of 60 s keeping 50 s to 70 s: band 10 to 30.
    const Case cases[] = {
        {"end beyond the part", false, 61, false, 10, 20},
        {"start after the end", true, 31, false, 10, 20},
        {"end at the part's end", false, 60, true, 10, 50},
        {"earlier start", true, 4, true, 4, 56},
        {"earlier end", false, 40, true, 4, 36},
    };
    const KTMediaPtr part = add("part", 40, 60, 50, 20);
    FakePreviewPlayer* player = openSheet();
    ASSERT_TRUE(player);
    harness.alerts.answerWith = 0;
    for (const Case& c : cases) {
        const qsizetype alerts = harness.alerts.shown.size();
        typeSeconds(c.startField ? ui().timeViewStartTime : ui().timeViewEndTime, c.seconds);
        EXPECT_EQ(harness.alerts.shown.size() > alerts, !c.accepted) << c.name;
        EXPECT_EQ(ui().viewSplit->selectionStart(), c.bandStart) << c.name;
        EXPECT_EQ(ui().viewSplit->selectionLength(), c.bandLength) << c.name;
        EXPECT_EQ(shown(ui().timeViewStartTime), c.bandStart) << c.name;
        EXPECT_EQ(shown(ui().timeViewEndTime), c.bandStart + c.bandLength) << c.name;
        EXPECT_EQ(shown(ui().timeViewTrimedLength), c.bandLength) << c.name;
        EXPECT_EQ(part->dTrimStart(), 40 + c.bandStart) << c.name;
        EXPECT_EQ(part->dTrimLength(), c.bandLength) << c.name;
        if (c.accepted) {
            // Either edit moves the position and the player to the kept start.
            EXPECT_EQ(ui().viewSplit->dCurValue(), c.bandStart) << c.name;
            EXPECT_EQ(player->seeks.back(), 40 + c.bandStart) << c.name;
        }
        EXPECT_TRUE(sheet->isVisible()) << c.name; // Return does not end the sheet
    }

    QTest::mouseClick(ui().btnTrimReset, Qt::LeftButton);
    EXPECT_EQ(ui().viewSplit->selectionStart(), 0.0);
    EXPECT_EQ(ui().viewSplit->selectionLength(), 60.0);
    EXPECT_EQ(ui().viewSplit->dCurValue(), 0.0);
    EXPECT_EQ(shown(ui().timeViewStartTime), 0.0);
    EXPECT_EQ(shown(ui().timeViewEndTime), 60.0);
    EXPECT_EQ(shown(ui().timeViewTrimedLength), 60.0);
    EXPECT_EQ(part->dTrimStart(), 40.0);
    EXPECT_EQ(part->dTrimLength(), 60.0);
    EXPECT_EQ(player->seeks.back(), 40.0);
}

TEST_F(TCRSheetTest, DraggingABandHandleTrimsTheItem)
{
    const KTMediaPtr part = add("part", 40, 60, 50, 20);
    FakePreviewPlayer* player = openSheet();
    ASSERT_TRUE(player);
    SplitSliderView* slider = ui().viewSplit;
    slider->repaint(); // hit tests use the handles as last drawn
    struct Case {
        const char* name;
        bool left;
        double to; // part time the pointer goes to
    };
    const Case cases[] = {{"left handle later", true, 20}, {"right handle later", false, 50}};
    for (const Case& c : cases) {
        const QRectF handle = c.left ? slider->rcClipLeft() : slider->rcClipRight();
        const double keptEnd = slider->selectionStart() + slider->selectionLength();
        const double keptStart = slider->selectionStart();
        // Handle rectangles count y from the bottom.
        const int y = slider->height() - int(handle.center().y());
        const QPoint from(int(handle.center().x()), y);
        const QPoint to(int(std::lround(slider->curXValueWithProgress(c.to))), y);
        QTest::mousePress(slider, Qt::LeftButton, {}, from);
        QTest::mouseMove(slider, (from + to) / 2);
        QTest::mouseMove(slider, to);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
        slider->repaint();

        const double start = slider->selectionStart();
        const double length = slider->selectionLength();
        if (c.left) {
            EXPECT_NEAR(start, c.to, 3.0) << c.name; // a pixel is under a second; the grip adds a few
            EXPECT_DOUBLE_EQ(start + length, keptEnd) << c.name;
            EXPECT_EQ(slider->dCurValue(), start) << c.name;
        } else {
            EXPECT_NEAR(start + length, c.to, 3.0) << c.name;
            EXPECT_EQ(start, keptStart) << c.name;
            EXPECT_DOUBLE_EQ(slider->dCurValue(), start + length) << c.name;
        }
        EXPECT_DOUBLE_EQ(part->dTrimStart(), 40 + start) << c.name;
        EXPECT_DOUBLE_EQ(part->dTrimLength(), length) << c.name;
        EXPECT_EQ(shown(ui().timeViewStartTime), std::floor(start)) << c.name;
        EXPECT_EQ(shown(ui().timeViewEndTime), std::floor(start + length)) << c.name;
        EXPECT_DOUBLE_EQ(player->seeks.back(), 40 + slider->dCurValue()) << c.name;
        EXPECT_TRUE(sheet->timerSlider().isActive()) << c.name;
    }
}

TEST_F(TCRSheetTest, SplitsOnlyWellInsideTheBand)
{
    struct Case {
        double at;
        bool split;
    };
    const Case cases[] = {{2, false}, {58, false}, {2.5, true}};
    for (const Case& c : cases) {
        window->aryMedias()->clear();
        const KTMediaPtr item = add("clip", 60);
        openSheet();
        EXPECT_FALSE(ui().btnNext->isEnabled());
        ui().viewSplit->setDCurValue(c.at);
        QTest::mouseClick(ui().btnSplit, Qt::LeftButton);
        EXPECT_EQ(window->mediasCount(), c.split ? 2 : 1) << c.at;
        EXPECT_EQ(item->dSplitLength(), c.split ? c.at : 60) << c.at;
        EXPECT_EQ(ui().btnNext->isEnabled(), c.split) << c.at;
        EXPECT_EQ(ui().btnPrev->isEnabled(), c.split) << c.at;
        sheet->reject();
    }
}

TEST_F(TCRSheetTest, ASplitPartFollowsItsItemInBothListsWithItsOwnName)
{
    add("first", 30);
    const KTMediaPtr clip = add("clip", 0, 100, 10, 80);
    add("last", 30);
    window->selectMediaAtIndex(1);
    openSheet();
    // A large picture on screen: the new part's thumbnail is still no larger
    // than the loader's.
    MVVideoFrame frame;
    frame.image = QImage(1600, 1200, QImage::Format_RGB888);
    frame.image.fill(Qt::darkGreen);
    frame.generation = sheet->player()->generation();
    sheet->mediaPlayer()->videoPlayView()->presentFrame(frame);

    ui().viewSplit->setDCurValue(80);
    QTest::mouseClick(ui().btnSplit, Qt::LeftButton);
    EXPECT_EQ((std::vector<double>{clip->dSplitStart(), clip->dSplitLength(), clip->dTrimStart(), clip->dTrimLength()}),
              (std::vector<double>{0, 80, 10, 70}));
    const KTMediaPtr added = window->aryMedias()->mediaAt(2);
    ASSERT_TRUE(added && added != clip);
    EXPECT_EQ(added->filePath(), clip->filePath());
    EXPECT_EQ(added->imgThumbnail().size(), QSize(256, 192));
    EXPECT_EQ((std::vector<double>{added->dSplitStart(), added->dSplitLength(), added->dTrimStart(),
                                   added->dTrimLength()}),
              (std::vector<double>{80, 20, 80, 20}));
    EXPECT_EQ(window->aryMedias()->outputNames(), (QStringList{"first", "clip", "clip(1)", "last"}));
    // One list, seen in both windows.
    EXPECT_EQ(ui().tbView->model(), window->tableView()->model());
    EXPECT_EQ(ui().tbView->model()->index(2, 0).data().toString(), "clip(1)");
    // The sheet shows the shortened item again, still selected in both.
    EXPECT_EQ(sheet->curMedia(), clip);
    EXPECT_EQ(sheetRow(), 1);
    EXPECT_EQ(window->selectedRowOfMedias(), 1);
    EXPECT_EQ(ui().viewSplit->dLength(), 80.0);
    EXPECT_EQ(ui().viewSplit->selectionLength(), 70.0);
    started();

    ui().viewSplit->setDCurValue(40);
    QTest::mouseClick(ui().btnSplit, Qt::LeftButton);
    EXPECT_EQ(window->aryMedias()->outputNames(), (QStringList{"first", "clip", "clip(2)", "clip(1)", "last"}));
}

TEST_F(TCRSheetTest, ASplitAudioPartShowsTheAudioImage)
{
    const KTMediaPtr tone = add("tone", 0, 60, 0, 60, "tone.m4a");
    ASSERT_EQ(tone->eumMediaType(), MVMediaTypeAudio);
    tone->setImgThumbnail(QImage(8, 8, QImage::Format_RGB32));
    openSheet();
    ui().viewSplit->setDCurValue(30);
    QTest::mouseClick(ui().btnSplit, Qt::LeftButton);
    ASSERT_EQ(window->mediasCount(), 2);
    const QImage expected = MVImageButton::namedImage("AudioIcon");
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(window->aryMedias()->mediaAt(1)->imgThumbnail(), expected);
}

TEST_F(TCRSheetTest, PreviousAndNextWrapAndCarryTheEdits)
{
    const QList<KTMediaPtr> items{add("a", 60), add("b", 60), add("c", 60)};
    window->selectMediaAtIndex(1);
    openSheet();
    typeSeconds(ui().timeViewStartTime, 5); // b keeps 5 s to 60 s
    struct Step {
        bool next;
        int row;
    };
    const Step steps[] = {{true, 2}, {true, 0}, {false, 2}, {false, 1}};
    for (const Step& s : steps) {
        QTest::mouseClick(s.next ? ui().btnNext : ui().btnPrev, Qt::LeftButton);
        EXPECT_EQ(sheet->curMedia(), items[s.row]) << s.row;
        EXPECT_EQ(sheetRow(), s.row);
        EXPECT_EQ(window->selectedRowOfMedias(), s.row); // the main list follows
        EXPECT_EQ(players.last()->loaded, items[s.row]);
    }
    EXPECT_EQ(items[1]->dTrimStart(), 5.0);
    EXPECT_EQ(ui().viewSplit->selectionStart(), 5.0);
    EXPECT_EQ(shown(ui().timeViewStartTime), 5.0);

    // Picking the shown row changes nothing; another row shows that item.
    const size_t made = players.made.size();
    ui().tbView->selectionModel()->select(ui().tbView->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(players.made.size(), made);
    ui().tbView->selectionModel()->select(ui().tbView->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(sheet->curMedia(), items[0]);
    EXPECT_EQ(window->selectedRowOfMedias(), 0);
}

// A crop drawn on one item stays with it whichever way the sheet moves to an
// item without one and back: the player's report for the item it shows goes
// into that item only.
TEST_F(TCRSheetTest, ACropStaysWithItsItemAcrossShows)
{
    const KTMediaPtr a = add("a", 60);
    const KTMediaPtr b = add("b", 60);
    window->selectMediaAtIndex(0);
    openSheet();
    TCRCropWaterMarkCtl* crop = sheet->cropWaterMarkCtl();
    crop->mtrixCropMode()->button(KTCropFixed4x3)->click();
    const QRectF drawn = a->rcCroped();
    ASSERT_FALSE(drawn.size().isEmpty());
    auto pick = [&](int row) {
        ui().tbView->selectionModel()->select(ui().tbView->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    };
    const struct {
        const char* how;
        std::function<void()> step;
        KTMediaPtr shown;
    } steps[] = {
        {"next", [&] { QTest::mouseClick(ui().btnNext, Qt::LeftButton); }, b},
        {"previous", [&] { QTest::mouseClick(ui().btnPrev, Qt::LeftButton); }, a},
        {"previous, wrapping", [&] { QTest::mouseClick(ui().btnPrev, Qt::LeftButton); }, b},
        {"the list", [&] { pick(0); }, a},
        {"the list again", [&] { pick(1); }, b},
        {"next, wrapping", [&] { QTest::mouseClick(ui().btnNext, Qt::LeftButton); }, a},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.how);
        s.step();
        ASSERT_EQ(sheet->curMedia(), s.shown);
        EXPECT_EQ(a->rcCroped(), drawn);
        EXPECT_EQ(a->eumCropType(), KTCropFixed4x3);
        EXPECT_TRUE(b->rcCroped().size().isEmpty());
        EXPECT_EQ(crop->mtrixCropMode()->checkedId(), s.shown == a ? KTCropFixed4x3 : KTCropNone);
    }
    sheet->doneDown();
    EXPECT_EQ(a->rcCroped(), drawn);
}

// The free crop draws nothing until the first drag; when the sheet plays the
// part again from its start the choice is still there, tool and all.
TEST_F(TCRSheetTest, AChosenFreeCropSurvivesTheReplay)
{
    const KTMediaPtr a = add("a", 60);
    window->selectMediaAtIndex(0);
    FakePreviewPlayer* first = openSheet();
    TCRCropWaterMarkCtl* crop = sheet->cropWaterMarkCtl();
    crop->mtrixCropMode()->button(KTCropFree)->click();
    ASSERT_TRUE(sheet->mediaPlayer()->videoPlayView()->cropTool());
    const size_t made = players.made.size();
    first->finished = true; // the part has played to its end
    sheet->refreshSliderTimer();
    ASSERT_EQ(players.made.size(), made + 1); // shown again, from the kept start
    EXPECT_EQ(crop->mtrixCropMode()->checkedId(), KTCropFree);
    EXPECT_EQ(a->eumCropType(), KTCropFree);
    EXPECT_TRUE(sheet->mediaPlayer()->videoPlayView()->cropTool());
}

// The volume the slider shows is the volume heard, also after moving on to
// another item.
TEST_F(TCRSheetTest, TheVolumeHeardIsTheOneShown)
{
    add("a", 60);
    add("b", 60);
    window->selectMediaAtIndex(0);
    FakePreviewPlayer* first = openSheet();
    ui().sliderVolume->setValue(0);
    EXPECT_EQ(first->vol, 0.0);
    const size_t made = players.made.size();
    QTest::mouseClick(ui().btnNext, Qt::LeftButton);
    ASSERT_EQ(players.made.size(), made + 1);
    EXPECT_EQ(players.last()->vol, 0.0);
}

TEST_F(TCRSheetTest, RowsInsertedWhileUpLeaveTheShownItemInPlace)
{
    const KTMediaPtr shownItem = add("shown", 0, 60, 10, 20);
    const KTMediaPtr after = add("after", 60);
    openSheet();
    window->aryMedias()->insertMediasAtIndex({shownItem->copy(), after->copy()}, 0);
    EXPECT_EQ(sheet->curMedia(), shownItem);
    EXPECT_EQ(sheet->lastSelIndex(), 2);
    EXPECT_EQ(sheetRow(), 2);

    QTest::mouseClick(ui().btnTrimReset, Qt::LeftButton);
    EXPECT_EQ(shownItem->dTrimStart(), 0.0);
    EXPECT_EQ(shownItem->dTrimLength(), 60.0);
    EXPECT_EQ(window->aryMedias()->mediaAt(0)->dTrimLength(), 20.0);

    ui().viewSplit->setDCurValue(30);
    QTest::mouseClick(ui().btnSplit, Qt::LeftButton);
    EXPECT_EQ(window->aryMedias()->mediaAt(3)->dSplitStart(), 30.0); // right after the shown item
    EXPECT_EQ(window->aryMedias()->mediaAt(4), after);
    QTest::mouseClick(ui().btnNext, Qt::LeftButton);
    EXPECT_EQ(sheet->lastSelIndex(), 3);
}

// Closing at any moment is safe: a start still pending for the closed
// sheet's player never reaches a player, and a reopening starts afresh.
TEST_F(TCRSheetTest, CloseRightAfterAShowThenReopen)
{
    add("a", 60);
    add("b", 60);
    for (int round = 0; round < 3; ++round) {
        harness.controller->trimDown();
        sheet = harness.controller->tcrWindow();
        ASSERT_TRUE(sheet->isVisible());
        QTest::mouseClick(ui().btnNext, Qt::LeftButton);
        QPointer<FakePreviewPlayer> player = players.last();
        ASSERT_TRUE(player);
        const size_t seeks = player->seeks.size();
        if (round % 2)
            QTest::mouseClick(ui().btnDone, Qt::LeftButton);
        else
            sheet->close();
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_FALSE(sheet->mediaPlayer());
        EXPECT_EQ(sheet->lastSelIndex(), -1);
        EXPECT_FALSE(sheet->timerSlider().isActive());
        EXPECT_TRUE(harness.controller->action(MenuCommand::Trim)->isEnabled());
        const size_t made = players.made.size();
        QTest::qWait(400); // past the delayed start, which must not act
        EXPECT_TRUE(!player || player->seeks.size() == seeks);
        EXPECT_EQ(players.made.size(), made);
    }
    FakePreviewPlayer* player = openSheet();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->state, MVPlayer::MVPlaybackStatePlaying);
}

} // namespace
