#include "AppController.h"
#include "ConvertWndCtl.h"
#include "FormatSettingWndCtl.h"
#include "MVConvertItemCell.h"
#include "MVTableCellView.h"
#include "MainTableView.h"
#include "MainWindowHarness.h"
#include "MainWndController.h"
#include "MediaListModel.h"
#include "PlayerBoxView.h"
#include "SettingsSandbox.h"
#include "SplitSliderView.h"
#include "TCRWndController.h"
#include "WindowFit.h"

#include <QAbstractButton>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

// Names stay readable at every width, and every window fits a 1024 by 768
// screen with all its buttons on it.

namespace {

const QRect kSmallScreen(0, 0, 1024, 768);

struct RowCase {
    int width;
    bool thumbnail;
    int column; // the profile column's width, 0: left out
};

class RowLayout : public testing::TestWithParam<RowCase> {};

// Every visible button of the window lies inside it.
void expectButtonsInside(QWidget* window)
{
    const QRect inside = window->rect();
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->window() != window)
            continue;
        const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(inside.contains(at)) << button->objectName().toStdString() << " "
                                         << button->metaObject()->className();
    }
}

// The size the window takes on the small screen fits it, frame included.
void expectFits(QWidget* window)
{
    const QSize room = kSmallScreen.size() - WindowFit::kFrameAllowance;
    EXPECT_LE(window->width(), room.width()) << window->objectName().toStdString();
    EXPECT_LE(window->height(), room.height()) << window->objectName().toStdString();
}

} // namespace

TEST_P(RowLayout, NameKeepsItsWidth)
{
    const RowCase c = GetParam();
    const QRect row(0, 144, c.width, MVTableCellView::kRowHeight);
    const MVTableCellView::Layout l = MVTableCellView::layoutForRect(row);
    EXPECT_GE(l.name.width(), MVTableCellView::kMinNameWidth);
    EXPECT_EQ(l.summary.width(), l.name.width());
    EXPECT_EQ(!l.thumbnail.isEmpty(), c.thumbnail);
    EXPECT_EQ(l.fmtTitle.width(), c.column);
    EXPECT_EQ(l.fmtDesc.width(), c.column);
    // Nothing leaves the row or lies on another part; the actions button
    // (28 left of the format button) stays clear of the name.
    const QRect actions(l.fmtButton.x() - 28, row.y() + 8, 24, 24);
    const std::vector<QRect> parts{l.thumbnail, l.name, l.fmtButton, l.fmtTitle, actions};
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue;
        EXPECT_TRUE(row.contains(parts[i])) << i;
        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(parts[i].intersects(parts[j])) << i << " " << j;
    }
    EXPECT_FALSE(l.summary.intersects(l.fmtButton));
    EXPECT_FALSE(l.summary.intersects(l.fmtDesc));
}

INSTANTIATE_TEST_SUITE_P(Widths, RowLayout,
                         testing::Values(RowCase{MVTableCellView::kMinRowWidth, false, 0}, RowCase{320, false, 0},
                                         RowCase{371, false, 0}, RowCase{400, false, 128}, RowCase{480, false, 180},
                                         RowCase{481, true, 100}, RowCase{560, true, 179}, RowCase{640, true, 180},
                                         RowCase{800, true, 180}, RowCase{1040, true, 180},
                                         RowCase{1600, true, 180}),
                         [](const testing::TestParamInfo<RowCase>& info) {
                             return std::to_string(info.param.width);
                         });

// A size is cut to the area less the frame, never below the window's
// minimum; a window is moved inside the area.
TEST(WindowFit, SizeAndPlaceOnAnArea)
{
    EXPECT_EQ(WindowFit::fittedSize({1040, 640}, {700, 400}, kSmallScreen), QSize(1016, 640));
    EXPECT_EQ(WindowFit::fittedSize({900, 900}, {700, 400}, kSmallScreen), QSize(900, 728));
    EXPECT_EQ(WindowFit::fittedSize({600, 300}, {700, 400}, kSmallScreen), QSize(700, 400));
    EXPECT_EQ(WindowFit::fittedSize({1040, 640}, {700, 400}, QRect(0, 0, 1920, 1080)), QSize(1040, 640));
    // Placed so that the frame (4 at the sides and below, 36 above) stays on the area.
    EXPECT_EQ(WindowFit::fittedGeometry(QRect(300, 400, 10, 10), {1016, 728}, kSmallScreen),
              QRect(4, 36, 1016, 728));
    EXPECT_EQ(WindowFit::fittedGeometry(QRect(50, 60, 10, 10), {500, 300}, kSmallScreen), QRect(50, 60, 500, 300));
    EXPECT_EQ(WindowFit::fittedGeometry(QRect(900, 700, 10, 10), {500, 300},
                                        QRect(1024, 0, 1280, 1024)),
              QRect(1028, 700, 500, 300));
}

class WindowsOnASmallScreen : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.open()); }
    void addItems(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto item = KTMedia::create();
            item->setStrOutFileName(QStringLiteral("a rather long output name number %1").arg(i));
            item->setStrOutFileExt("mp4");
            harness.window->aryMedias()->insertMediasAtIndex({item}, i);
        }
        harness.window->notifyContentChange();
    }
    // Each shown row of the list gives its name the least width or more.
    void expectNamesReadable()
    {
        MainTableView* list = harness.window->tableView();
        QCoreApplication::processEvents();
        for (int row = 0; row < harness.window->mediasCount(); ++row) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            EXPECT_GE(rect.width(), MVTableCellView::kMinRowWidth);
            EXPECT_GE(MVTableCellView::layoutForRect(rect).name.width(), MVTableCellView::kMinNameWidth) << row;
        }
    }

    testsupport::SettingsSandbox sandbox;
    testsupport::MainWindowHarness harness;
};

// The main window at its opening size and at its least size on a 1024 by
// 768 screen: it fits, its buttons are on it and every row shows a name.
TEST_F(WindowsOnASmallScreen, MainWindow)
{
    MainWndController* window = harness.window.get();
    addItems(3);
    window->resize(1040, 640);
    WindowFit::fitToArea(window, kSmallScreen);
    expectFits(window);
    expectButtonsInside(window);
    expectNamesReadable();

    window->resize(window->minimumSizeHint());
    expectFits(window);
    expectButtonsInside(window);
    expectNamesReadable();
}

// The edit sheet, the format sheet and the queue fit, with every button on
// them, at the size they open with and squeezed to their least; the edit
// sheet's split slider never lies on the picture.
TEST_F(WindowsOnASmallScreen, Sheets)
{
    MainWndController* main = harness.window.get();
    TCRWndController tcr(main, main);
    tcr.resize(tcr.sizeHint() + QSize(160, 90));
    FormatSettingWndCtl format(&harness.alerts, main);
    ConvertWndCtl queue({&harness.alerts, &harness.workspace}, main);
    for (QWidget* sheet : std::vector<QWidget*>{&tcr, &format, &queue}) {
        SCOPED_TRACE(sheet->objectName().toStdString());
        for (const bool squeezed : {false, true}) {
            WindowFit::fitToArea(sheet, kSmallScreen);
            if (squeezed)
                sheet->resize(sheet->minimumSizeHint());
            sheet->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
            expectFits(sheet);
            expectButtonsInside(sheet);
            if (sheet == &tcr) {
                const TCRWindowLayout& w = tcr.outlets();
                const QRect picture(w.boxPlayer->mapTo(&tcr, QPoint(0, 0)), w.boxPlayer->size());
                const QRect split(w.viewSplit->mapTo(&tcr, QPoint(0, 0)), w.viewSplit->size());
                EXPECT_FALSE(picture.intersects(split));
                EXPECT_GE(split.top(), picture.bottom());
            }
            if (sheet == &queue) {
                const QRect row(0, 0, queue.tbView()->viewport()->width(), MVConvertItemCell::kRowHeight);
                EXPECT_GE(MVConvertItemCell::titleRect(row).width(), MVConvertItemCell::kMinTitleWidth);
            }
            sheet->hide();
        }
    }
}
