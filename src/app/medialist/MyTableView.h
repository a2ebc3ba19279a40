#pragma once

#include "PWDropInTipsView.h"

#include <QAbstractButton>
#include <QListView>
#include <QPointer>

class MyTableViewDelegate;
class QMenu;

// A list of media rows with the keys, the context menu and the drop tip of
// the application's lists:
// - Delete and Backspace go to the delegate's deleteFileDown, Space to its
//   spaceKeyDown; these keys never reach the base list (also without a
//   delegate), every other key does.
// - A right click on a row selects it unless it is already selected, then
//   pops up the delegate's menuForRightClick; elsewhere the base list's menu.
// - While the list is empty a PWDropInTipsView covers its visible area,
//   highlighted while a drag of something the list takes hovers over it.
// - A reorder dropped here selects the moved rows.
// The drop tip is refreshed on every change of the model's row count, and by
// refreshState for the window's own reasons.
class MyTableView : public QListView {
    Q_OBJECT
public:
    explicit MyTableView(QWidget* parent = nullptr);

    MyTableViewDelegate* reloadDelegate() const { return m_reloadDelegate; }
    void setReloadDelegate(MyTableViewDelegate* delegate) { m_reloadDelegate = delegate; }

    // Creates the drop tip on first need, highlights it or not, and shows it
    // in front of the rows while the list is empty (its button too), or
    // hides it.
    void refreshState(bool highlighted);
    // Lays the rows out again, refreshes the drop tip (not highlighted) and
    // tells the delegate.
    virtual void reloadData();

    // Whether the tip's help button has somewhere to go (a help address is
    // set); without one it stays hidden rather than doing nothing.
    void setOnlineHelpAvailable(bool available);

    // The drop tip; none before the first refreshState.
    PWDropInTipsView* dropTipView() const { return m_dropTipView; }

    void setModel(QAbstractItemModel* model) override;

Q_SIGNALS:
    // The drop tip's "Get online help" button was clicked.
    void onlineHelpClicked(QAbstractButton* sender);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool carriesListData(const QMimeData* data) const;
    void selectMovedRows(const QList<int>& rows);
    void rowCountChanged();

    MyTableViewDelegate* m_reloadDelegate = nullptr;
    QPointer<PWDropInTipsView> m_dropTipView;
    QList<QMetaObject::Connection> m_modelConnections;
    bool m_dropping = false;
    bool m_onlineHelpAvailable = true;
};
