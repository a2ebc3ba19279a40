#pragma once

class MyTableView;
class QMenu;

// What a MyTableView asks of its owner: the Delete and Space keys, the end of
// a reload and the menu of a right click on a row. Every operation is
// optional: one that is not overridden does nothing (and gives no menu).
class MyTableViewDelegate {
public:
    virtual ~MyTableViewDelegate() = default;

    // Delete or Backspace pressed in the table.
    virtual void deleteFileDown(MyTableView* tableView) { (void)tableView; }
    // Space pressed in the table.
    virtual void spaceKeyDown(MyTableView* tableView) { (void)tableView; }
    // After MyTableView::reloadData.
    virtual void tableViewReloaded(MyTableView* tableView) { (void)tableView; }
    // The menu for a right click on a row (the table has already selected
    // it); the table pops it up and does not own it. None: no menu.
    virtual QMenu* menuForRightClick() { return nullptr; }
};
