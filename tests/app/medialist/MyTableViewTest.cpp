#include "ListViewTestSupport.h"
#include "PWDropInTipsView.h"

#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

using namespace listviewtest;

namespace {

const QStringList kSix = {"a", "b", "c", "d", "e", "f"};

class ListDragTest : public ShownList {
protected:
    void SetUp() override
    {
        ShownList::SetUp();
        fill(kSix);
    }
    QModelIndexList indexes(const QList<int>& rows) const
    {
        QModelIndexList list;
        for (int row : rows)
            list << model.index(row);
        return list;
    }
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

QColor pixelOf(QWidget* widget, const QPoint& at)
{
    return widget->grab().toImage().pixelColor(at);
}

} // namespace

TEST_F(ListDragTest, ReorderTable)
{
    enum Where { Above, Onto, BelowLast };
    struct Case {
        QList<int> dragged;
        Where where;
        int row;
        QString order;    // the list afterwards
        QString selected; // the moved items, selected; empty for a refusal
    };
    const Case cases[] = {
        {{4, 5}, Above, 1, "aefbcd", "ef"},
        {{1, 2}, Above, 5, "adebcf", "bc"},
        {{1, 4}, Above, 3, "acbedf", "be"},
        {{0}, BelowLast, 0, "bcdefa", "a"},
        {{3}, Above, 0, "dabcef", "d"},
        {{1, 2}, Above, 1, "abcdef", ""},  // just above a dragged row
        {{1, 2}, Above, 2, "abcdef", ""},  // just above a dragged row
        {{1, 2}, Above, 3, "abcdef", ""},  // directly below the last dragged row
        {{4, 5}, BelowLast, 0, "abcdef", ""},
        {{1, 2}, Onto, 4, "abcdef", ""},   // onto a row, not between rows
        {{0}, Onto, 3, "abcdef", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case moving to " << c.where << "/" << c.row << " → " << c.order.toStdString());
        model.clear();
        fill(kSix);
        view.selectionModel()->select(model.index(0), QItemSelectionModel::ClearAndSelect);
        QSignalSpy moved(&model, &MediaListModel::mediasMoved);

        std::unique_ptr<QMimeData> data(model.mimeData(indexes(c.dragged)));
        const QPoint at = c.where == Above ? above(c.row) : c.where == Onto ? onto(c.row) : belowLast();
        const DragResult result = drag(data.get(), at);

        EXPECT_EQ(model.outputNames().join(""), c.order);
        const bool refused = c.selected.isEmpty();
        EXPECT_EQ(result.moveAccepted, !refused);
        EXPECT_EQ(result.dropAccepted, !refused);
        EXPECT_EQ(moved.size(), refused ? 0 : 1);
        EXPECT_EQ(selectedRowsNames().join(""), refused ? QString("a") : c.selected);
    }
}

TEST_F(ListDragTest, FileDropAnnouncesPathsAndRow)
{
    QSignalSpy dropped(&model, &MediaListModel::filesDropped);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/videos/a b.mkv"), QUrl("https://example.com/x.mp4"),
                   QUrl::fromLocalFile("/videos/more")});
    DragResult result = drag(&files, above(2));
    EXPECT_TRUE(result.moveAccepted);
    EXPECT_TRUE(result.dropAccepted);
    result = drag(&files, belowLast());
    EXPECT_TRUE(result.dropAccepted);
    ASSERT_EQ(dropped.size(), 2);
    EXPECT_EQ(dropped.at(0).at(0).toStringList(), QStringList({"/videos/a b.mkv", "/videos/more"}));
    EXPECT_EQ(dropped.at(0).at(1).toInt(), 2);
    EXPECT_EQ(dropped.at(1).at(1).toInt(), 6);
    EXPECT_EQ(model.rowCount(), 6);

    // A source that proposes a move (Shift held) is answered with a copy, so
    // it never deletes the files it dragged here.
    ASSERT_EQ(QDropEvent(above(1), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::ShiftModifier)
                  .proposedAction(),
              Qt::MoveAction);
    result = drag(&files, above(1), true, Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier);
    EXPECT_TRUE(result.moveAccepted);
    EXPECT_EQ(result.moveAction, Qt::CopyAction);
    EXPECT_TRUE(result.dropAccepted);
    EXPECT_EQ(result.dropAction, Qt::CopyAction);
    ASSERT_EQ(dropped.size(), 3);
    EXPECT_EQ(dropped.at(2).at(1).toInt(), 1);
    EXPECT_FALSE(drag(&files, above(1), true, Qt::MoveAction).dropAccepted);

    // Onto a row, or with remote addresses only: refused, nothing announced.
    EXPECT_FALSE(drag(&files, onto(3)).dropAccepted);
    QMimeData remote;
    remote.setUrls({QUrl("https://example.com/x.mp4")});
    result = drag(&remote, above(1));
    EXPECT_FALSE(result.moveAccepted);
    EXPECT_FALSE(result.dropAccepted);
    EXPECT_EQ(dropped.size(), 3);
}

TEST_F(ShownList, DropTipCoversTheEmptyListAndHighlightsDuringADrag)
{
    PWDropInTipsView* tip = view.findChild<PWDropInTipsView*>("_dropTipView");
    ASSERT_TRUE(tip);
    // Drags over the tip pass on to the list's viewport.
    EXPECT_EQ(tip->parentWidget(), viewport());
    EXPECT_FALSE(tip->acceptDrops());
    EXPECT_TRUE(viewport()->acceptDrops());
    EXPECT_EQ(tip, view.dropTipView());
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->geometry(), viewport()->rect());
    EXPECT_FALSE(tip->strPromot().isEmpty());
    ASSERT_TRUE(tip->btnFunction()->isVisible());
    EXPECT_EQ(tip->btnFunction()->text(), "Get online help");
    QSignalSpy help(&view, &MyTableView::onlineHelpClicked);
    QTest::mouseClick(tip->btnFunction(), Qt::LeftButton);
    ASSERT_EQ(help.size(), 1);
    EXPECT_EQ(help.at(0).at(0).value<QAbstractButton*>(), tip->btnFunction());

    // Files dragged over the empty list: highlighted colours while over it,
    // normal ones after leaving; a drop there goes to row 0.
    const QPoint corner(3, 3);
    EXPECT_EQ(pixelOf(tip, corner), tip->clrNorBg());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/videos/a.mp4")});
    // Sent to the tip, the enter finds its way to the list as a real one does.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tip, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(tip->bHighlighted());
    EXPECT_EQ(pixelOf(tip, corner), tip->clrHlBg());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(viewport(), &leave);
    EXPECT_FALSE(tip->bHighlighted());
    EXPECT_EQ(pixelOf(tip, corner), tip->clrNorBg());

    QSignalSpy dropped(&model, &MediaListModel::filesDropped);
    EXPECT_TRUE(drag(&files, QPoint(100, 100)).dropAccepted);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.at(0).at(1).toInt(), 0);
    EXPECT_FALSE(tip->bHighlighted());

    // Something the list does not take does not light the tip up.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent other(QPoint(100, 100), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &other);
    EXPECT_FALSE(tip->bHighlighted());
    QCoreApplication::sendEvent(viewport(), &leave);

    // The first row takes the tip and its button away; emptying brings them back.
    fill({"a"});
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(tip->btnFunction()->isVisible());
    view.refreshState(true);
    EXPECT_FALSE(tip->isVisible());
    model.clear();
    EXPECT_TRUE(tip->isVisible());
    EXPECT_TRUE(tip->btnFunction()->isVisible());

    view.resize(500, 400);
    QTest::qWait(0);
    EXPECT_EQ(tip->geometry(), viewport()->rect());
}

TEST_F(ShownList, KeysReachTheDelegate)
{
    fill({"a", "b", "c"});
    view.setCurrentIndex(model.index(0));
    // Without a delegate the keys go nowhere, not to the base list either.
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(view.selectionModel()->isSelected(model.index(0)));

    RecordingTableDelegate delegate;
    view.setReloadDelegate(&delegate);
    QTest::keyClick(&view, Qt::Key_Delete);
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(delegate.calls, QStringList({"delete", "delete", "space"}));
    for (MyTableView* table : delegate.tables)
        EXPECT_EQ(table, &view);
    EXPECT_EQ(model.rowCount(), 3); // deleting is the delegate's work

    // Other keys are the list's own.
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.currentIndex().row(), 1);
    view.reloadData();
    EXPECT_EQ(delegate.calls.last(), "reloaded");
}

TEST_F(ShownList, RightClickSelectsTheRowAndAsksForTheMenu)
{
    fill({"a", "b", "c", "d"});
    RecordingTableDelegate delegate;
    view.setReloadDelegate(&delegate);
    auto rightClick = [&](const QPoint& at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport(), &event);
        delegate.menu.hide();
    };
    QItemSelection two;
    two.select(model.index(1), model.index(2));
    view.selectionModel()->select(two, QItemSelectionModel::ClearAndSelect);

    rightClick(onto(2)); // one of the selected rows: the selection stays
    EXPECT_EQ(selectedRowsNames(), QStringList({"b", "c"}));
    EXPECT_EQ(delegate.calls, QStringList({"menu"}));
    rightClick(onto(3)); // outside the selection: only that row
    EXPECT_EQ(selectedRowsNames(), QStringList({"d"}));
    EXPECT_EQ(delegate.calls.size(), 2);
    rightClick(belowLast()); // no row: the base list's (no) menu
    EXPECT_EQ(delegate.calls.size(), 2);
    EXPECT_EQ(selectedRowsNames(), QStringList({"d"}));
}
