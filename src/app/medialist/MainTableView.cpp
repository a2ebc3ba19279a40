/*
 * A list view that draws its rows through its own MVTableCellView and lays a separate actions
 * button over the row under the pointer. Mouse moves store that row in a persistent index, and
 * placeActionsButton positions the button from the cell layout's format-button rectangle.
 * updateGeometries runs placement again, so the button follows layout changes. edit narrows
 * renaming by selected click to the name area.
 */
#include "MainTableView.h"

#include "MVTableCellView.h"

#include <QMouseEvent>

MainTableView::MainTableView(QWidget* parent)
    : MyTableView(parent)
    , m_cellView(new MVTableCellView(this))
{
    setObjectName(QStringLiteral("tbViewMedias"));
    setItemDelegate(m_cellView);
}

void MainTableView::setBtnActions(QWidget* button)
{
    // Only a replaced button is hidden, because the list stops placing it from now on.
    if (m_btnActions && m_btnActions != button)
        m_btnActions->hide();
    m_btnActions = button;
    // The new button stays hidden until the pointer enters a row.
    m_actionsRow = QPersistentModelIndex();
    if (button) {
        button->setParent(viewport());
        button->hide();
    }
}

void MainTableView::reloadData()
{
    MyTableView::reloadData();
    // The QPointer clears itself once the button is destroyed, so later reloads skip this check.
    if (m_btnPlay && (!model() || model()->rowCount(rootIndex()) == 0))
        m_btnPlay->deleteLater();
}

bool MainTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A click on a selected row renames only when it lands on the name; a
    // click elsewhere (the format button among them) still reaches the row.
    if (trigger == SelectedClicked && event && event->type() == QEvent::MouseButtonRelease) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (!MVTableCellView::layoutForRect(visualRect(index)).name.contains(at))
            trigger = NoEditTriggers;
    }
    return MyTableView::edit(index, trigger, event);
}

void MainTableView::mouseMoveEvent(QMouseEvent* event)
{
    MyTableView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only a change of row places the button again; moves within the same row or over empty space
    // leave it where it is.
    if (m_btnActions && index.isValid() && index != m_actionsRow) {
        m_actionsRow = QPersistentModelIndex(index);
        placeActionsButton();
    }
}

void MainTableView::updateGeometries()
{
    MyTableView::updateGeometries();
    placeActionsButton();
}

void MainTableView::placeActionsButton()
{
    if (!m_btnActions)
        return;
    if (!m_actionsRow.isValid()) {
        m_btnActions->hide();
        return;
    }
    const QRect row = visualRect(m_actionsRow);
    const QRect fmtButton = MVTableCellView::layoutForRect(row).fmtButton;
    // For example, a format button at x=400 in a row at y=120 puts the actions button at (372,
    // 128).
    m_btnActions->move(fmtButton.x() - 28, row.y() + 8);
    m_btnActions->show();
    m_btnActions->raise();
}
