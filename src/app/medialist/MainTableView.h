#pragma once

#include "MyTableView.h"

#include <QPersistentModelIndex>
#include <QPointer>

class MVTableCellView;

// The main window's media list: a MyTableView whose rows are painted and
// edited by an MVTableCellView. The window's actions button, once given,
// moves into the row under the pointer (28 left of the row's format button,
// 8 below its top) and stays in the last row entered; it hides when that row
// goes. Clicking the name of a selected row renames it.
class MainTableView : public MyTableView {
    Q_OBJECT
public:
    explicit MainTableView(QWidget* parent = nullptr);

    MVTableCellView* cellView() const { return m_cellView; }

    // A play button laid over the list; a reload that finds no rows deletes
    // it.
    QWidget* btnPlay() const { return m_btnPlay; }
    void setBtnPlay(QWidget* button) { m_btnPlay = button; }

    // The window's row actions button; the list takes it as a child of its
    // viewport.
    QWidget* btnActions() const { return m_btnActions; }
    void setBtnActions(QWidget* button);
    // The row that holds the actions button; -1 when none does.
    int actionsRow() const { return m_actionsRow.isValid() ? m_actionsRow.row() : -1; }

    void reloadData() override;
    // Starts renaming a row (the override below would hide the base's).
    void edit(const QModelIndex& index) { MyTableView::edit(index); }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void updateGeometries() override;

private:
    void placeActionsButton();

    MVTableCellView* m_cellView;
    QPointer<QWidget> m_btnPlay;
    QPointer<QWidget> m_btnActions;
    QPersistentModelIndex m_actionsRow;
};
