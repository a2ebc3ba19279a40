/*
 * Exercises the list's cell view, which is the MainTableView's item delegate, on the shown list
 * fixture with rows a, b and c. Each part's position comes from MVTableCellView::layoutForRect
 * applied to a row's visual rect, so clicks and pixel reads hit the same rects the cell lays out.
 * The tests cover format button clicks reaching a delegate, in-place renaming through a line edit,
 * plain text in every row text and label, card and selection colours, the hover actions button,
 * and the fallback icon drawn where a thumbnail is missing.
 */
#include "ConvertRunner.h"
#include "ListViewTestSupport.h"
#include "MVTableCellView.h"
#include "MVTableCellViewDelegate.h"
#include "MVTableRowView.h"
#include "QuickLookIcon.h"
#include "TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

using namespace listviewtest;

namespace {

// Keeps, per format button click, the cell view that reported it and the row of its index.
class RecordingCellDelegate : public MVTableCellViewDelegate {
public:
    void mvTableCellViewDidClickFmtBtn(MVTableCellView* cellView, const QModelIndex& index) override
    {
        views << cellView;
        rows << index.row();
    }
    QList<MVTableCellView*> views;
    QList<int> rows;
};

class CellTest : public ShownList {
protected:
    void SetUp() override
    {
        ShownList::SetUp();
        fill({"a", "b", "c"});
    }
    // The member pointer picks one rect of the layout, e.g. &Layout::fmtButton, so one helper
    // reaches every part of a row.
    QRect part(int row, QRect MVTableCellView::Layout::*which) const
    {
        return MVTableCellView::layoutForRect(rowRect(row)).*which;
    }
};

} // namespace

TEST_F(CellTest, FormatButtonClicksReachTheDelegate)
{
    RecordingCellDelegate delegate;
    view.cellView()->setActionDelegate(&delegate);
    // The delegate is set on the cell view, which must be the one the table paints and routes
    // events through.
    ASSERT_EQ(view.itemDelegate(), view.cellView());

    QTest::mouseClick(viewport(), Qt::LeftButton, {}, part(1, &MVTableCellView::Layout::fmtButton).center());
    // A point just inside the top-left corner checks the button's edge counts, not only its
    // centre.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, part(2, &MVTableCellView::Layout::fmtButton).topLeft() + QPoint(1, 1));
    EXPECT_EQ(delegate.rows, QList<int>({1, 2}));
    for (MVTableCellView* cell : delegate.views)
        EXPECT_EQ(cell, view.cellView());

    // Elsewhere on a row, or pressed on one row's button and released on another's: no click.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, part(0, &MVTableCellView::Layout::thumbnail).center());
    // Press on row 0's button and release on row 1's: the click must be on one button, so the
    // count stays at 2.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, part(0, &MVTableCellView::Layout::fmtButton).center());
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, part(1, &MVTableCellView::Layout::fmtButton).center());
    EXPECT_EQ(delegate.rows.size(), 2);

    // With the delegate cleared, a click on a button reports to nobody and the count is unchanged.
    view.cellView()->setActionDelegate(nullptr);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, part(1, &MVTableCellView::Layout::fmtButton).center());
    EXPECT_EQ(delegate.rows.size(), 2);
}

TEST_F(CellTest, RenamingWritesEveryChangeAndRefusesBadNames)
{
    const KTMediaPtr item = model.mediaAt(1);
    // Markup and a percent sign show the name reaches the field unchanged.
    item->setStrOutFileName("<b>x</b> 100%");
    view.setCurrentIndex(model.index(1));
    view.edit(model.index(1));
    // Editing opens a line edit named nameField inside the viewport, placed on the layout's name
    // rect.
    auto* field = viewport()->findChild<QLineEdit*>("nameField");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "<b>x</b> 100%");
    EXPECT_EQ(field->geometry(), part(1, &MVTableCellView::Layout::name));

    field->selectAll();
    QTest::keyClicks(field, "new");
    EXPECT_EQ(item->strOutFileName(), "new"); // at every change, before the edit ends
    QTest::keyClicks(field, "/x");            // the slash is not taken
    EXPECT_EQ(field->text(), "newx");
    EXPECT_EQ(item->strOutFileName(), "newx");
    field->setCursorPosition(1);
    QTest::keyClicks(field, "%");
    EXPECT_EQ(field->text(), "n%ewx"); // the cursor stays where the typing is
    EXPECT_EQ(item->strOutFileName(), "n%ewx");

    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace); // empty: the name stays
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(item->strOutFileName(), "n%ewx");
    QTest::keyClicks(field, "z");
    // Return ends the edit; the model's display text then reads the new name.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(item->strOutFileName(), "z");
    EXPECT_EQ(model.index(1).data().toString(), "z");
}

TEST_F(CellTest, RowTextsArePlainText)
{
    const KTMediaPtr item = model.mediaAt(0);
    item->setStrOutFileName("<b>x</b>");
    item->setStrFmtName("100% <i>MP4</i>");
    // A %1 placeholder checks the description is not run through argument substitution.
    item->setReadableVOCodecName("%1");
    item->setStrOResolution("<br>");
    item->setDVOBitrate(1000);
    // refreshMedia makes the model report the changed item so the texts are read anew.
    model.refreshMedia(item);
    const MVTableCellView::Texts texts = MVTableCellView::textsForIndex(model.index(0));
    EXPECT_EQ(texts.name, "<b>x</b>");
    EXPECT_EQ(texts.fmtTitle, "100% <i>MP4</i>");
    // The description starts with codec, resolution and bit rate joined by commas, e.g. 1000
    // becomes 1000 kbps, followed by a line break.
    EXPECT_TRUE(texts.fmtDesc.startsWith("%1, <br>, 1000 kbps\n"));
    EXPECT_FALSE(texts.waterMark);
    view.edit(model.index(0));
    EXPECT_EQ(viewport()->findChild<QLineEdit*>("nameField")->text(), "<b>x</b>");

    // No label anywhere in the list reads markup.
    view.refreshState(false);
    // Every label under the view must use plain text; a failure names the label.
    for (QLabel* label : view.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

TEST_F(CellTest, RowsAreCardsAndSelectedRowsBlue)
{
    // Selecting row 1 and giving the view focus paints it in the active selection colours.
    view.selectionModel()->select(model.index(1), QItemSelectionModel::ClearAndSelect);
    view.setFocus();
    const QImage image = viewport()->grab().toImage();
    // Between the thumbnail and the name, on the card's colour; the selected
    // card's gradient lies between its two ends.
    const QRect r0 = rowRect(0);
    // Six pixels right of the thumbnail, at the row's middle, lies the card between the thumbnail
    // and the name.
    const QPoint gap0(part(0, &MVTableCellView::Layout::thumbnail).right() + 6, r0.center().y());
    EXPECT_EQ(image.pixelColor(gap0).rgb(), MVTableRowView::cardColor().rgb());
    const QPoint gap1(gap0.x(), rowRect(1).center().y());
    const QColor blue = image.pixelColor(gap1);
    const QColor top = MVTableRowView::selectionTopColor();
    const QColor bottom = MVTableRowView::selectionBottomColor();
    // The selected card's gradient runs from the top colour to the bottom, so its red lies between
    // the two ends and its blue exceeds its red.
    EXPECT_LE(blue.red(), top.red());
    EXPECT_GE(blue.red(), bottom.red());
    EXPECT_GT(blue.blue(), blue.red());
}

TEST_F(CellTest, ActionsButtonFollowsThePointerIntoRows)
{
    // setBtnActions moves the button into the viewport, as checked just below.
    QPushButton actions("…");
    actions.resize(24, 24);
    view.setBtnActions(&actions);
    EXPECT_EQ(actions.parentWidget(), viewport());
    // -1 means the button belongs to no row and stays hidden.
    EXPECT_EQ(view.actionsRow(), -1);
    EXPECT_FALSE(actions.isVisible());

    QTest::mouseMove(viewport(), onto(2));
    ASSERT_EQ(view.actionsRow(), 2);
    EXPECT_TRUE(actions.isVisible());
    // The button sits 28 pixels left of the row's format button and 8 below the row's top.
    const QPoint place(part(2, &MVTableCellView::Layout::fmtButton).x() - 28, rowRect(2).y() + 8);
    EXPECT_EQ(actions.pos(), place);

    // Leaving the rows keeps it where it was; a row that goes takes it away.
    QTest::mouseMove(viewport(), belowLast());
    EXPECT_EQ(view.actionsRow(), 2);
    // Removing the row under the button clears its row to -1 and hides it.
    model.removeMediasAtRows({2});
    view.doItemsLayout();
    EXPECT_EQ(view.actionsRow(), -1);
    EXPECT_FALSE(actions.isVisible());
    // Detaches the local button so the viewport no longer holds it as a child when it is destroyed
    // at the end of the test.
    view.setBtnActions(nullptr);
    actions.setParent(nullptr);
}

// A row without a thumbnail (a clip of one picture, a sound without cover
// art) shows its kind's icon where the thumbnail goes: it looks as a row
// whose thumbnail is that icon does, not a blank box.
TEST_F(ShownList, ARowWithoutThumbnailShowsItsKindsIcon)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tone = dir.filePath("tone.m4a");
    // A one-second 440 Hz aac tone, probed below as a sound item.
    testsupport::makeMedia(tone, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac"});
    // Each case names the kind, makes a fresh item of it and gives the icon that kind falls back
    // to.
    const struct {
        const char* what;
        std::function<KTMediaPtr()> make;
        QImage icon;
    } cases[] = {
        {"a video", [] { return itemsNamed({"clip"}).first(); }, QuickLookIcon::fallbackVideoIcon()},
        {"a sound", [&] { return testsupport::probedItem(tone, "tone", "mp3"); }, QuickLookIcon::fallbackAudioIcon()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.icon.isNull());
        // Two items of one kind: one with no thumbnail and one whose thumbnail is the fallback
        // icon; they land in rows 0 and 1.
        KTMediaPtr bare = c.make();
        KTMediaPtr withIcon = c.make();
        ASSERT_TRUE(bare && withIcon);
        bare->setImgThumbnail(QImage());
        withIcon->setImgThumbnail(c.icon);
        model.insertMediasAtIndex({bare, withIcon}, 0);
        view.doItemsLayout();
        const QImage shown = viewport()->grab().toImage();
        const auto thumbnailOf = [&](int row) {
            return shown.copy(MVTableCellView::layoutForRect(rowRect(row)).thumbnail);
        };
        // Crops each row's thumbnail rect from one grab of the viewport, so both are painted the
        // same way.
        const QImage blank = thumbnailOf(0);
        ASSERT_FALSE(blank.isNull());
        EXPECT_EQ(blank, thumbnailOf(1));
        // Not one plain colour inside the box's edge.
        const QPoint middle = blank.rect().center();
        bool varies = false;
        // Scans the middle line from 4 pixels in on either side for any colour unlike the first; a
        // blank box would never differ.
        for (int x = 4; x < blank.width() - 4 && !varies; ++x)
            varies = blank.pixelColor(x, middle.y()) != blank.pixelColor(4, middle.y());
        EXPECT_TRUE(varies);
        // Clearing the list lets the next case insert into rows 0 and 1 again.
        model.clear();
    }
}
