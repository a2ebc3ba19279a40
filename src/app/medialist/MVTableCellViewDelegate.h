#pragma once

#include <QModelIndex>

class MVTableCellView;

// Told about clicks on a media row's format button. Optional: a delegate that
// does not override it receives nothing.
class MVTableCellViewDelegate {
public:
    virtual ~MVTableCellViewDelegate() = default;

    // The format button of the row at index was clicked (index.data with
    // MediaListModel::MediaRole gives the row's item).
    virtual void mvTableCellViewDidClickFmtBtn(MVTableCellView* cellView, const QModelIndex& index)
    {
        (void)cellView;
        (void)index;
    }
};
