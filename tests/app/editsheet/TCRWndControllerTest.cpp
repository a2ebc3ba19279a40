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
#include "MyStepTxtField.h"
#include "QuickLookIcon.h"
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
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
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
        // Anamorphic pictures: 16:9 PAL, shown 1024 by 576, and pixels half
        // as wide as high, shown 360 by 576.
        testsupport::makeMedia(clips->filePath("pal-wide.mp4"), {"-f", "lavfi", "-i",
                                                                 "testsrc=size=720x576:rate=25:duration=1", "-vf",
                                                                 "setsar=64/45", "-c:v", "mpeg4"});
        testsupport::makeMedia(clips->filePath("narrow.mp4"), {"-f", "lavfi", "-i",
                                                               "testsrc=size=720x576:rate=25:duration=1", "-vf",
                                                               "setsar=1/2", "-c:v", "mpeg4"});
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
    // The part has played to its end: the sheet shows it again from its kept
    // start, with a new player.
    void replay()
    {
        FakePreviewPlayer* player = players.last();
        ASSERT_TRUE(player);
        player->finished = true;
        const size_t made = players.made.size();
        sheet->refreshSliderTimer();
        ASSERT_EQ(players.made.size(), made + 1);
        started();
    }
    // The user clicks into a field of the sheet.
    void clickInto(QWidget* field)
    {
        if (!sheet->isActiveWindow()) {
            sheet->activateWindow(); // no window manager here to do it
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        }
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(field->hasFocus());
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
        const qsizetype alerts = harness.alerts.shown.size();
        QTest::mouseClick(ui().btnSplit, Qt::LeftButton);
        EXPECT_EQ(window->mediasCount(), c.split ? 2 : 1) << c.at;
        // A refused split says why.
        ASSERT_EQ(harness.alerts.shown.size(), alerts + (c.split ? 0 : 1)) << c.at;
        if (!c.split) {
            EXPECT_TRUE(harness.alerts.shown.back().text.contains("2 seconds"))
                << harness.alerts.shown.back().text.toStdString();
        }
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
    // A large picture on screen at 80 s, where the split cuts: the new part's
    // thumbnail is still no larger than the loader's.
    MVVideoFrame frame;
    frame.image = QImage(1600, 1200, QImage::Format_RGB888);
    frame.image.fill(Qt::darkGreen);
    frame.generation = sheet->player()->generation();
    frame.pts = 80;
    sheet->mediaPlayer()->videoPlayView()->presentFrame(frame);

    QTest::mouseClick(ui().btnSplit, Qt::LeftButton);
    EXPECT_EQ((std::vector<double>{clip->dSplitStart(), clip->dSplitLength(), clip->dTrimStart(), clip->dTrimLength()}),
              (std::vector<double>{0, 80, 10, 70}));
    const KTMediaPtr added = window->aryMedias()->mediaAt(2);
    ASSERT_TRUE(added && added != clip);
    EXPECT_EQ(added->filePath(), clip->filePath());
    // Its thumbnail is the picture on screen, made off the window's thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return added->imgThumbnail().size() == QSize(192, 144); }, kWaitMs));
    EXPECT_EQ(added->imgThumbnail().pixelColor(96, 72), QColor(Qt::darkGreen));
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

// The sheet's list keeps one row height whichever of its items has no
// thumbnail (a clip too short for the grab, a one-frame clip), and such an
// item shows its kind's icon where its picture would be: its row looks as if
// that icon were its thumbnail.
TEST_F(TCRSheetTest, ItemsWithoutAThumbnailKeepTheRowHeightAndShowTheirKindsIcon)
{
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(QColor(40, 160, 60));
    const QString oneFrame = testsupport::mediaPath("mp4parse/h264_white_frame_sar_16_9.mp4");
    const struct {
        const char* name;
        QString bareClip;
        QImage kindIcon;
        int bareRow;
    } cases[] = {
        {"a one-frame clip below a picture", oneFrame, QuickLookIcon::fallbackVideoIcon(), 1},
        {"a one-frame clip above a picture", oneFrame, QuickLookIcon::fallbackVideoIcon(), 0},
        {"an audio file above a picture", clips->filePath("tone.m4a"), QuickLookIcon::fallbackAudioIcon(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->clearLibraryDown();
        add("pictured", 60)->setImgThumbnail(picture);
        const KTMediaPtr bare = testsupport::probedItem(c.bareClip, "bare", "mp4");
        ASSERT_TRUE(bare->imgThumbnail().isNull());
        window->insertMediaAtIndex(bare, c.bareRow);
        window->selectMediaAtIndex(1 - c.bareRow);
        openSheet();
        QListView* list = ui().tbView;
        ASSERT_EQ(list->model()->rowCount(), 2);
        const QRect bareRect = list->visualRect(list->model()->index(c.bareRow, 0));
        const QRect pictureRect = list->visualRect(list->model()->index(1 - c.bareRow, 0));
        EXPECT_EQ(bareRect.height(), pictureRect.height());
        EXPECT_GE(pictureRect.height(), list->iconSize().height());
        EXPECT_FALSE(bareRect.intersects(pictureRect));

        const QImage drawn = list->viewport()->grab(bareRect).toImage();
        bare->setImgThumbnail(c.kindIcon);
        const QImage withIcon = list->viewport()->grab(bareRect).toImage();
        EXPECT_LT(testsupport::pictureDifference(drawn, withIcon), 1.0);
        sheet->doneDown();
    }
}

// The crop size reads the same in the main list as in the sheet: displayed
// pixels, like the sheet's original size, also for pixels that are not
// square.
TEST_F(TCRSheetTest, TheMainListCountsTheCropInDisplayedPixelsLikeTheSheet)
{
    const struct {
        const char* clip;
        const char* original;
        const char* cropped;
    } cases[] = {
        {"pal-wide.mp4", "1024*576", "768*576"},
        {"narrow.mp4", "360*576", "360*270"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        window->clearLibraryDown();
        add("clip", 0, 1, 0, 1, c.clip);
        window->selectMediaAtIndex(0);
        openSheet();
        TCRCropWaterMarkCtl* crop = sheet->cropWaterMarkCtl();
        // On its round mark: a radio button takes clicks on its mark and title only.
        QAbstractButton* fourByThree = crop->mtrixCropMode()->button(KTCropFixed4x3);
        QTest::mouseClick(fourByThree, Qt::LeftButton, {}, QPoint(fourByThree->height() / 2, fourByThree->height() / 2));
        ASSERT_TRUE(fourByThree->isChecked());
        EXPECT_EQ(sheet->findChild<QLabel*>("lblOrigenSize")->text(), c.original);
        const QString sheetText = sheet->findChild<QLabel*>("lblCropedSize")->text();
        EXPECT_EQ(sheetText, c.cropped);
        QTest::mouseClick(ui().btnDone, Qt::LeftButton);

        auto* list = window->findChild<QAbstractItemView*>("tbViewMedias");
        ASSERT_TRUE(list);
        const QString summary = list->model()->index(0, 0).data(MediaListModel::SummaryRole).toString();
        EXPECT_TRUE(summary.contains(QStringLiteral("Croped Size : %1\n").arg(sheetText))) << summary.toStdString();
    }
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

// What the user is in the middle of when the part plays again from its kept
// start goes on as if nothing happened: a crop edge held and moved, typing in
// the watermark's text or size, typing a time, scrolling the list.
TEST_F(TCRSheetTest, TheReplayLeavesWhatTheUserIsDoing)
{
    struct Case {
        const char* name;
        std::function<void(const KTMediaPtr& item)> act; // calls replay() where the part starts again
    };
    const Case cases[] = {
        {"a crop edge held, then moved",
         [&](const KTMediaPtr& item) {
             sheet->cropWaterMarkCtl()->mtrixCropMode()->button(KTCropFree)->click(); // over the whole picture
             KTVideoPlayView* view = sheet->mediaPlayer()->videoPlayView();
             ASSERT_TRUE(view && view->cropTool());
             view->setPointerLocator([] { return QPointF(-100, -100); }); // the real pointer plays no part
             const QRectF picture = view->imageRect();                    // origin bottom-left
             const int y = view->height() - int(picture.center().y());
             auto across = [&](double share) { return QPoint(int(std::lround(picture.x() + share * picture.width())), y); };
             QTest::mousePress(view, Qt::LeftButton, {}, across(0)); // the left edge
             replay(); // before the first move: the item has no crop yet
             QTest::mouseMove(view, across(1.0 / 3));
             replay();
             QTest::mouseMove(view, across(0.5));
             QTest::mouseMove(view, across(2.0 / 3));
             QTest::mouseRelease(view, Qt::LeftButton, {}, across(2.0 / 3));
             // The clip is 160 by 120: the left edge lies where it was let go.
             const QRectF kept = item->rcCroped();
             EXPECT_NEAR(kept.x(), 160 * 2.0 / 3, 1.5);
             EXPECT_EQ(kept.x() + kept.width(), 160.0);
             EXPECT_EQ(kept.y(), 0.0);
             EXPECT_EQ(kept.height(), 120.0);
             EXPECT_EQ(sheet->cropWaterMarkCtl()->lblCropedSize()->text(), QString("%1*120").arg(kept.width()));
         }},
        {"typing in the watermark's text",
         [&](const KTMediaPtr& item) {
             QLineEdit* text = sheet->cropWaterMarkCtl()->lblWMText();
             clickInto(text);
             QTest::keyClicks(text, "abcdef");
             QTest::keyClick(text, Qt::Key_Home);
             QTest::keyClicks(text, "X");
             replay();
             QTest::keyClicks(text, "Y");
             replay();
             QTest::keyClicks(text, "Z");
             EXPECT_EQ(text->text(), "XYZabcdef");
             EXPECT_EQ(item->waterMartText(), "XYZabcdef");
             QTest::keyClick(text, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClick(text, Qt::Key_Right, Qt::ShiftModifier);
             replay();
             EXPECT_EQ(text->selectedText(), "ab");
             EXPECT_EQ(text->cursorPosition(), 5);
         }},
        {"typing another size for the watermark's text",
         [&](const KTMediaPtr& item) {
             QLineEdit* size = sheet->cropWaterMarkCtl()->lblWMTextSize();
             clickInto(size);
             size->selectAll();
             QTest::keyClick(size, Qt::Key_Backspace);
             replay();
             QTest::keyClicks(size, "64");
             EXPECT_EQ(size->text(), "64");
             EXPECT_EQ(item->wmTextFontSize(), 64);
         }},
        {"typing a start time",
         [&](const KTMediaPtr& item) {
             QLineEdit* seconds = ui().timeViewStartTime->lblSecond();
             clickInto(seconds);
             seconds->selectAll();
             QTest::keyClicks(seconds, "1");
             replay();
             QTest::keyClicks(seconds, "5");
             QTest::keyClick(seconds, Qt::Key_Return);
             EXPECT_EQ(shown(ui().timeViewStartTime), 15.0);
             EXPECT_EQ(ui().viewSplit->selectionStart(), 15.0);
             EXPECT_EQ(item->dTrimStart(), 15.0);
         }},
        {"scrolling the list",
         [&](const KTMediaPtr&) {
             for (int i = 0; i < 60; ++i)
                 add(QString("more%1").arg(i), 60);
             QScrollBar* bar = ui().tbView->verticalScrollBar();
             ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }, kWaitMs));
             bar->setValue(bar->maximum()); // the shown item, in the first row, out of sight
             replay();
             EXPECT_EQ(bar->value(), bar->maximum());
             EXPECT_GT(bar->value(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->aryMedias()->clear();
        const KTMediaPtr item = add("clip", 60);
        ASSERT_TRUE(openSheet());
        c.act(item);
        sheet->reject();
    }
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

// The sheet over real players, on a clip whose pictures tell their number:
// picture n (5 a second) is grey with luma 16 + 5n.
class TCRSheetPlayingTest : public TCRSheetTest {
protected:
    static void SetUpTestSuite()
    {
        TCRSheetTest::SetUpTestSuite();
        testsupport::makeMedia(clips->filePath("numbered.mkv"),
                               {"-f", "lavfi", "-i", "color=black:size=64x48:rate=5:duration=8", "-vf",
                                "geq=lum='16+5*N':cb=128:cr=128", "-c:v", "ffv1"});
    }
    void SetUp() override
    {
        ASSERT_TRUE(harness.open()); // players from no factory: real ones
        window = harness.window.get();
    }
    // The number of the picture the user sees in the middle of the view.
    static int pictureOnScreen(KTVideoPlayView* view)
    {
        const QImage seen = view->grab().toImage();
        const QColor c = seen.pixelColor(seen.rect().center());
        return qRound(c.green() / (5 * 255.0 / 219));
    }
    static constexpr double kPictureSeconds = 0.2;
};

// A split cuts at the picture on screen, playing or paused, not where the
// slider last followed the player (twice a second, and not while paused).
TEST_F(TCRSheetPlayingTest, SplitCutsAtThePictureOnScreen)
{
    struct Case {
        const char* name;
        bool paused;
    };
    const Case cases[] = {{"paused", true}, {"playing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->aryMedias()->clear();
        const KTMediaPtr item = add("numbered", 0, 8, 0, 8, "numbered.mkv");
        harness.controller->trimDown();
        sheet = harness.controller->tcrWindow();
        ASSERT_TRUE(sheet && sheet->mediaPlayer());
        KTVideoPlayView* view = sheet->mediaPlayer()->videoPlayView();
        ASSERT_TRUE(view);

        // Just after a refresh of the slider, the picture runs ahead of it; a
        // busy machine may spoil a try, so a few are allowed.
        int picture = -1;
        for (int attempt = 0; attempt < 5 && picture < 0; ++attempt) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return pictureOnScreen(view) >= 12; }, 4 * kWaitMs));
            QSignalSpy refreshed(&sheet->timerSlider(), &QTimer::timeout);
            ASSERT_TRUE(refreshed.wait(kWaitMs));
            QTest::qWait(250);
            if (c.paused) {
                QTest::mouseClick(ui().btnPlay, Qt::LeftButton);
                ASSERT_EQ(sheet->player()->playbackState(), MVPlayer::MVPlaybackStatePaused);
                QTest::qWait(300); // a picture under way lands
            }
            const int seen = pictureOnScreen(view);
            const double behind = seen * kPictureSeconds - ui().viewSplit->dCurValue();
            if (seen > 12 && seen < 28 && std::abs(behind) > 0.05)
                picture = seen;
            else if (c.paused)
                QTest::mouseClick(ui().btnPlay, Qt::LeftButton);
        }
        ASSERT_GE(picture, 0) << "never a picture ahead of the slider within the kept range";
        QTest::mouseClick(ui().btnSplit, Qt::LeftButton);
        ASSERT_EQ(window->mediasCount(), 2);
        EXPECT_NEAR(item->dSplitLength(), picture * kPictureSeconds, 0.01);
        EXPECT_NEAR(window->aryMedias()->mediaAt(1)->dSplitStart(), picture * kPictureSeconds, 0.01);
        sheet->reject();
    }
}

} // namespace
