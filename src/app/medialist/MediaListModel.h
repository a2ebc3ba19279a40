#pragma once

#include "KTMedia.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

#include <optional>

// The media list: the ordered items that the main window lists and that the
// queue window and the edit sheet share (they hold this same object). One row
// per item, in list order. Main thread only.
//
// Drag and drop: rows dragged inside the list travel as
// "KTMainTableInnerMediaDragType" and are moved by the list itself; files
// dropped from outside are only announced (filesDropped), because adding
// files is the adding step's work. Both offer the copy operation only, so a
// view never removes the dragged rows after a drop.
class MediaListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        MediaRole = Qt::UserRole + 1, // the item, a KTMediaPtr
        FmtTitleRole,                 // the output profile's name
        FmtDescRole,                  // the output parameters text
        SummaryRole,                  // trim, crop and estimated size
        FmtImageRole,                 // the output profile's icon (QImage)
        WaterMarkRole,                // whether the item carries a watermark
        PictureRole,                  // the thumbnail, else the kind's icon (QImage)
    };

    // What stands for an item without a thumbnail (a clip of one picture, a
    // sound without cover art): the icon of its kind.
    static QImage kindIcon(const KTMediaPtr& media);

    static constexpr const char* kInnerDragType = "KTMainTableInnerMediaDragType";
    static constexpr const char* kUriListType = "text/uri-list";

    explicit MediaListModel(QObject* parent = nullptr);

    QList<KTMediaPtr> medias() const { return m_medias; }
    int mediasCount() const { return int(m_medias.size()); }
    // The item of a row; none outside the list.
    KTMediaPtr mediaAt(int row) const;
    // The row of an item; -1 when it is not in the list.
    int indexOfMedia(const KTMediaPtr& media) const;
    // The output names of every item, in list order.
    QStringList outputNames() const;

    // Inserts the items as one block; the index is clamped to 0..count.
    void insertMediasAtIndex(const QList<KTMediaPtr>& medias, int index);
    // Removes the items of the rows given (in any order; rows outside the
    // list and repeats are ignored).
    void removeMediasAtRows(const QList<int>& rows);
    void clear();
    // Tells the views that an item's fields changed.
    void refreshMedia(const KTMediaPtr& media);

    // A name that may become an output name: not empty, no "/" and no NUL (it
    // is a file name inside the output folder).
    static bool isAcceptableOutputName(const QString& name);

    // The list order after moving the dragged rows, in their list order, to
    // stand together before the item at dropRow (dropRow == count: at the
    // end). Answers the old rows in their new order, or nothing when the move
    // is refused: no dragged rows, a row outside the list, a drop row that is
    // one of the dragged rows or the row right after the last of them.
    static std::optional<QList<int>> reorderedRows(int count, QList<int> draggedRows, int dropRow);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Renames an item (display or edit role); refuses a name that
    // isAcceptableOutputName refuses and keeps the old one.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    // A drop onto a row (a valid parent) is refused; row -1 means below the
    // last row.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // The rows carried by a drag of this list's rows; none when the data
    // comes from another list or carries no rows.
    QList<int> draggedRows(const QMimeData* data) const;
    // The local files and folders of a drop, in order; remote addresses are
    // left out.
    static QStringList droppedPaths(const QMimeData* data);

Q_SIGNALS:
    // Files or folders were dropped; the window adds them at row.
    void filesDropped(const QStringList& paths, int row);
    // A reorder by drag finished; the moved items now stand at these rows.
    void mediasMoved(const QList<int>& rows);

private:
    int dropRowFor(int row) const { return row < 0 || row > mediasCount() ? mediasCount() : row; }
    void applyOrder(const QList<int>& order);

    QList<KTMediaPtr> m_medias;
};
