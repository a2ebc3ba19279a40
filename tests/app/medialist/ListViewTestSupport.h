#pragma once

#include "KTMedia.h"
#include "MainTableView.h"
#include "MediaListModel.h"
#include "MyTableViewDelegate.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

// A shown main list over a model of named items, and synthesized drags: a
// QDrag cannot be driven by QtTest, so the enter, move and drop events are
// sent to the viewport as the window system would.
namespace listviewtest {

inline QList<KTMediaPtr> itemsNamed(const QStringList& names)
{
    QList<KTMediaPtr> items;
    for (const QString& name : names) {
        KTMediaPtr item = KTMedia::create();
        item->setStrOutFileName(name);
        item->setFilePath("/media/" + name + ".mp4");
        items << item;
    }
    return items;
}

// Records what the table tells its delegate.
class RecordingTableDelegate : public MyTableViewDelegate {
public:
    void deleteFileDown(MyTableView* table) override { calls << "delete"; tables << table; }
    void spaceKeyDown(MyTableView* table) override { calls << "space"; tables << table; }
    void tableViewReloaded(MyTableView* table) override { calls << "reloaded"; tables << table; }
    QMenu* menuForRightClick() override
    {
        calls << "menu";
        return &menu;
    }
    QStringList calls;
    QList<MyTableView*> tables;
    QMenu menu;
};

class ShownList : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setModel(&model);
        view.resize(640, 560);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    void fill(const QStringList& names)
    {
        model.insertMediasAtIndex(itemsNamed(names), 0);
        view.doItemsLayout();
    }

    QWidget* viewport() const { return view.viewport(); }
    QRect rowRect(int row) const { return view.visualRect(model.index(row)); }
    // A point just under the top edge of a row: a drop between it and the row above.
    QPoint above(int row) const { return rowRect(row).topLeft() + QPoint(40, 2); }
    QPoint onto(int row) const { return rowRect(row).center(); }
    QPoint belowLast() const { return rowRect(model.rowCount() - 1).bottomLeft() + QPoint(40, 20); }

    QStringList selectedRowsNames() const
    {
        QList<int> rows;
        for (const QModelIndex& index : view.selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        QStringList names;
        for (int row : rows)
            names << model.mediaAt(row)->strOutFileName();
        return names;
    }

    struct DragResult {
        bool moveAccepted = false;
        bool dropAccepted = false;
        Qt::DropAction moveAction = Qt::IgnoreAction; // what the list answers the source
        Qt::DropAction dropAction = Qt::IgnoreAction;
    };
    // Enters at the point, moves there and drops (or leaves, when drop is
    // false). Move and drop events only reach the widget that accepted the
    // enter, as in a real drag.
    DragResult drag(const QMimeData* data, const QPoint& at, bool drop = true,
                    Qt::DropActions actions = Qt::CopyAction, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        DragResult result;
        QDragEnterEvent enter(at, actions, data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport(), &enter);
        QDragMoveEvent move(at, actions, data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport(), &move);
        result.moveAccepted = move.isAccepted();
        result.moveAction = move.dropAction();
        if (drop) {
            QDropEvent dropEvent(at, actions, data, Qt::LeftButton, modifiers);
            QCoreApplication::sendEvent(viewport(), &dropEvent);
            result.dropAccepted = dropEvent.isAccepted();
            result.dropAction = dropEvent.dropAction();
        } else {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(viewport(), &leave);
        }
        return result;
    }

    MediaListModel model;
    MainTableView view;
};

} // namespace listviewtest
