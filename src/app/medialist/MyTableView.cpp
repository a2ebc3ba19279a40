#include "MyTableView.h"

#include "MediaListModel.h"
#include "MyTableViewDelegate.h"
#include "PWDropInTipsView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcTableView, "velmo.tableview", QtWarningMsg)

namespace {

// The plain keys only: with a modifier they belong to the window's shortcuts.
bool isDelegateKey(const QKeyEvent* event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    return event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Space;
}

// The list only ever copies: files dropped here are added, never taken from
// their source, and rows dragged inside it are moved by the list itself. So
// whatever the source proposes (a move while Shift is held, say), the list
// checks the drop as a copy and answers a copy, and no source deletes what it
// dragged here.
void offerCopy(QDropEvent* event)
{
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
}

void answerCopy(QDropEvent* event)
{
    if (event->isAccepted())
        event->setDropAction(Qt::CopyAction);
}

} // namespace

MyTableView::MyTableView(QWidget* parent)
    : QListView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setUniformItemSizes(true);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    viewport()->setAttribute(Qt::WA_Hover);
}

void MyTableView::setModel(QAbstractItemModel* model)
{
    for (const QMetaObject::Connection& connection : m_modelConnections)
        disconnect(connection);
    m_modelConnections.clear();
    QListView::setModel(model);
    if (model) {
        m_modelConnections << connect(model, &QAbstractItemModel::rowsInserted, this, &MyTableView::rowCountChanged)
                           << connect(model, &QAbstractItemModel::rowsRemoved, this, &MyTableView::rowCountChanged)
                           << connect(model, &QAbstractItemModel::modelReset, this, &MyTableView::rowCountChanged);
        if (auto* list = qobject_cast<MediaListModel*>(model))
            m_modelConnections << connect(list, &MediaListModel::mediasMoved, this, &MyTableView::selectMovedRows);
    }
    refreshState(false);
}

void MyTableView::rowCountChanged()
{
    refreshState(false);
}

void MyTableView::setOnlineHelpAvailable(bool available)
{
    m_onlineHelpAvailable = available;
    if (m_dropTipView && !m_dropTipView->isHidden())
        m_dropTipView->btnFunction()->setVisible(available);
}

void MyTableView::refreshState(bool highlighted)
{
    if (!m_dropTipView) {
        m_dropTipView = new PWDropInTipsView(viewport());
        m_dropTipView->setObjectName(QStringLiteral("_dropTipView"));
        m_dropTipView->setStrPromot(tr("Drop video and audio files or folders here", "library_drag_tip"));
        QPushButton* button = m_dropTipView->btnFunction();
        button->setText(QStringLiteral("Get online help"));
        connect(button, &QPushButton::clicked, this, [this, button] { Q_EMIT onlineHelpClicked(button); });
    }
    // The tip is a child of the viewport without drops of its own, so drags
    // over it reach the list.
    m_dropTipView->setGeometry(viewport()->rect());
    m_dropTipView->setBHighlighted(highlighted);
    const bool empty = !model() || model()->rowCount(rootIndex()) == 0;
    if (!empty) {
        m_dropTipView->hide();
        m_dropTipView->btnFunction()->hide();
        return;
    }
    m_dropTipView->btnFunction()->setVisible(m_onlineHelpAvailable);
    m_dropTipView->show();
    m_dropTipView->raise();
    m_dropTipView->update();
}

void MyTableView::reloadData()
{
    // The rows follow the model's signals; this is for changes the model did
    // not announce. Unlike a nested event loop here, callers stay in charge
    // of when other events run.
    doItemsLayout();
    viewport()->update();
    refreshState(false);
    if (m_reloadDelegate)
        m_reloadDelegate->tableViewReloaded(this);
}

bool MyTableView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize && m_dropTipView)
        m_dropTipView->setGeometry(viewport()->rect());
    return QListView::viewportEvent(event);
}

bool MyTableView::event(QEvent* event)
{
    // The table's own keys win over window shortcuts bound to the same keys.
    if (event->type() == QEvent::ShortcutOverride && isDelegateKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QListView::event(event);
}

void MyTableView::keyPressEvent(QKeyEvent* event)
{
    qCDebug(lcTableView, "key down...:%d", event->key());
    if (!isDelegateKey(event)) {
        QListView::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!m_reloadDelegate)
        return;
    if (event->key() == Qt::Key_Space)
        m_reloadDelegate->spaceKeyDown(this);
    else
        m_reloadDelegate->deleteFileDown(this);
}

void MyTableView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid()) {
        QListView::contextMenuEvent(event);
        return;
    }
    if (!selectionModel()->isSelected(index))
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    event->accept();
    QMenu* menu = m_reloadDelegate ? m_reloadDelegate->menuForRightClick() : nullptr;
    if (menu)
        menu->popup(event->globalPos());
}

bool MyTableView::carriesListData(const QMimeData* data) const
{
    if (!data || !model())
        return false;
    for (const QString& type : model()->mimeTypes())
        if (data->hasFormat(type))
            return true;
    return false;
}

void MyTableView::dragEnterEvent(QDragEnterEvent* event)
{
    offerCopy(event);
    QListView::dragEnterEvent(event);
    answerCopy(event);
    if (carriesListData(event->mimeData()))
        refreshState(true);
}

void MyTableView::dragMoveEvent(QDragMoveEvent* event)
{
    offerCopy(event);
    QListView::dragMoveEvent(event);
    answerCopy(event);
    if (carriesListData(event->mimeData()))
        refreshState(true);
}

void MyTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QListView::dragLeaveEvent(event);
    refreshState(false);
}

void MyTableView::dropEvent(QDropEvent* event)
{
    refreshState(false);
    offerCopy(event);
    m_dropping = true;
    QListView::dropEvent(event);
    m_dropping = false;
    answerCopy(event);
}

void MyTableView::selectMovedRows(const QList<int>& rows)
{
    // Only the list the rows were dropped on selects them; other views of the
    // same items keep their selection.
    if (!m_dropping || rows.isEmpty())
        return;
    QItemSelection selection;
    for (int row : rows) {
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        selection.select(index, index);
    }
    selectionModel()->setCurrentIndex(model()->index(rows.first(), modelColumn(), rootIndex()),
                                      QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
