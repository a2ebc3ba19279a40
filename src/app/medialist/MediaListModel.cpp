/*
 * Holds the shared, ordered list of media items and shows it to views as a flat Qt list model, one
 * row per item. Each change to the list is wrapped in the matching begin/end model calls, so views
 * and their selections stay in step. An inner drag writes this model's address and the dragged
 * rows into mime data. draggedRows reads them back, canDropMimeData checks the move with
 * reorderedRows, and dropMimeData applies it through applyOrder and then emits mediasMoved.
 * Dropped local files are only passed on through filesDropped.
 */
#include "MediaListModel.h"

#include "GlobalFun.h"
#include "MediaRowTexts.h"
#include "QuickLookIcon.h"

#include <QDataStream>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMediaList, "velmo.medialist", QtWarningMsg)

MediaListModel::MediaListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

KTMediaPtr MediaListModel::mediaAt(int row) const
{
    // A row outside 0..count-1 gives a null pointer.
    return row >= 0 && row < mediasCount() ? m_medias.at(row) : nullptr;
}

int MediaListModel::indexOfMedia(const KTMediaPtr& media) const
{
    return media ? int(m_medias.indexOf(media)) : -1;
}

QStringList MediaListModel::outputNames() const
{
    QStringList names;
    names.reserve(m_medias.size());
    for (const KTMediaPtr& media : m_medias)
        names << media->strOutFileName();
    return names;
}

void MediaListModel::insertMediasAtIndex(const QList<KTMediaPtr>& medias, int index)
{
    // Nulls are dropped first, so the announced row range matches the items actually inserted.
    QList<KTMediaPtr> items;
    for (const KTMediaPtr& media : medias)
        if (media)
            items << media;
    if (items.isEmpty())
        return;
    // For example, index 10 in a 3-row list inserts at 3, the end, and index -2 inserts at 0; two
    // items at 3 announce rows 3..4.
    const int at = std::clamp(index, 0, mediasCount());
    beginInsertRows({}, at, at + int(items.size()) - 1);
    for (int i = 0; i < items.size(); ++i)
        m_medias.insert(at + i, items.at(i));
    endInsertRows();
}

void MediaListModel::removeMediasAtRows(const QList<int>& rows)
{
    QList<int> sorted;
    for (int row : rows)
        if (row >= 0 && row < mediasCount())
            sorted << row;
    // Removing higher rows first keeps the numbers of the lower rows still to be removed valid.
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // From the bottom up, one block of neighbouring rows at a time.
    for (int i = 0; i < sorted.size();) {
        const int last = sorted.at(i);
        int first = last;
        // For example, rows {5,4,3,1} form the block 3..5 first, then the block 1..1.
        while (++i < sorted.size() && sorted.at(i) == first - 1)
            first = sorted.at(i);
        beginRemoveRows({}, first, last);
        m_medias.remove(first, last - first + 1);
        endRemoveRows();
    }
}

void MediaListModel::clear()
{
    // Skips the begin/end pair, which would otherwise announce the range 0..-1 for an empty list.
    if (m_medias.isEmpty())
        return;
    beginRemoveRows({}, 0, mediasCount() - 1);
    m_medias.clear();
    endRemoveRows();
}

void MediaListModel::refreshMedia(const KTMediaPtr& media)
{
    const int row = indexOfMedia(media);
    if (row < 0)
        return;
    const QModelIndex at = index(row);
    // No role list is given, so views refresh every role of the row.
    Q_EMIT dataChanged(at, at);
}

bool MediaListModel::isAcceptableOutputName(const QString& name)
{
    // A name of only whitespace counts as empty, but an accepted name is stored untrimmed.
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

std::optional<QList<int>> MediaListModel::reorderedRows(int count, QList<int> draggedRows, int dropRow)
{
    // Sorting keeps the block in list order and lets first() and last() bound the range checks.
    std::sort(draggedRows.begin(), draggedRows.end());
    draggedRows.erase(std::unique(draggedRows.begin(), draggedRows.end()), draggedRows.end());
    if (draggedRows.isEmpty() || draggedRows.first() < 0 || draggedRows.last() >= count)
        return std::nullopt;
    if (dropRow < 0 || dropRow > count)
        return std::nullopt;
    if (draggedRows.contains(dropRow) || dropRow == draggedRows.last() + 1)
        return std::nullopt;

    // The rows that stay, with the dragged block put in before the row that
    // stood at dropRow (which is not a dragged row), or at the end.
    QList<int> order;
    order.reserve(count);
    // For example, count 5, dragged {3,1,1}, drop 0: the dragged rows become {1,3}, and the order
    // is 1,3,0,2,4.
    for (int row = 0; row < count; ++row) {
        if (row == dropRow)
            order << draggedRows;
        if (!draggedRows.contains(row))
            order << row;
    }
    // The loop never meets dropRow == count, so the block is appended here; count 5, dragged {0},
    // drop 5 gives 1,2,3,4,0.
    if (dropRow == count)
        order << draggedRows;
    return order;
}

void MediaListModel::applyOrder(const QList<int>& order)
{
    // One row move at a time, so that selections and open editors follow
    // their items: the items before position i are in place, so the item for
    // position i always stands at i or below it.
    const QList<KTMediaPtr> wanted = [&] {
        QList<KTMediaPtr> items;
        for (int row : order)
            items << m_medias.at(row);
        return items;
    }();
    for (int i = 0; i < wanted.size(); ++i) {
        // The search starts at i because earlier positions are settled. For example, with [A,B,C]
        // wanted as [B,A,C], B moves from 1 to 0, and A and C are then already in place.
        const int from = int(m_medias.indexOf(wanted.at(i), i));
        if (from == i)
            continue;
        beginMoveRows({}, from, from, {}, i);
        m_medias.move(from, i);
        endMoveRows();
    }
}

int MediaListModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows.
    return parent.isValid() ? 0 : mediasCount();
}

QImage MediaListModel::kindIcon(const KTMediaPtr& media)
{
    if (!media)
        return QImage();
    // Every kind other than audio gets the video icon.
    return media->eumMediaType() == MVMediaTypeAudio ? QuickLookIcon::fallbackAudioIcon()
                                                     : QuickLookIcon::fallbackVideoIcon();
}

QVariant MediaListModel::data(const QModelIndex& index, int role) const
{
    // An invalid or out-of-range index gives an empty QVariant for every role.
    const KTMediaPtr media = index.isValid() ? mediaAt(index.row()) : nullptr;
    if (!media)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return media->strOutFileName();
    case Qt::DecorationRole:
        return media->imgThumbnail();
    case MediaRole:
        return QVariant::fromValue(media);
    case FmtTitleRole:
        return media->strFmtName();
    case FmtDescRole:
        return MediaRowTexts::fmtDescText(*media);
    case SummaryRole:
        return MediaRowTexts::summaryText(*media);
    case FmtImageRole:
        return media->imgFormat();
    case WaterMarkRole:
        return media->hasWaterMark();
    case PictureRole: {
        const QImage thumbnail = media->imgThumbnail();
        // Unlike DecorationRole, this role never answers a null image when a kind icon exists.
        return thumbnail.isNull() ? kindIcon(media) : thumbnail;
    }
    default:
        return {};
    }
}

bool MediaListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const KTMediaPtr media = index.isValid() ? mediaAt(index.row()) : nullptr;
    // Only the display and edit roles rename; other roles are refused.
    if (!media || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    const QString name = value.toString();
    if (!isAcceptableOutputName(name))
        return false;
    // An unchanged name still counts as accepted, but it emits no dataChanged.
    if (name != media->strOutFileName()) {
        media->setStrOutFileName(name);
        Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    }
    return true;
}

Qt::ItemFlags MediaListModel::flags(const QModelIndex& index) const
{
    // Rows take drops too, so that a view tells a drop onto a row from a
    // drop between rows; canDropMimeData then refuses the former.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
}

QStringList MediaListModel::mimeTypes() const
{
    return {QString::fromLatin1(kInnerDragType), QString::fromLatin1(kUriListType)};
}

QMimeData* MediaListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.model() == this && !rows.contains(index.row()))
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    // Returning no mime data means the view starts no drag.
    if (rows.isEmpty())
        return nullptr;

    // The rows and which list they belong to: a drag between two lists is
    // not a reorder of either.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The model's address marks which list the rows belong to; draggedRows compares it and gives
    // no rows for a drag from another list.
    stream << quint64(quintptr(this)) << rows;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kInnerDragType), bytes);
    qCDebug(lcMediaList, "drag begin,types:%s", qUtf8Printable(data->formats().join(QLatin1Char(','))));
    return data;
}

Qt::DropActions MediaListModel::supportedDropActions() const
{
    return Qt::CopyAction;
}

Qt::DropActions MediaListModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

QList<int> MediaListModel::draggedRows(const QMimeData* data) const
{
    if (!data || !data->hasFormat(QString::fromLatin1(kInnerDragType)))
        return {};
    QDataStream stream(data->data(QString::fromLatin1(kInnerDragType)));
    quint64 owner = 0;
    QList<int> rows;
    stream >> owner >> rows;
    // A truncated payload, or one from another list, gives no rows.
    if (stream.status() != QDataStream::Ok || owner != quint64(quintptr(this)))
        return {};
    return rows;
}

QStringList MediaListModel::droppedPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        // Non-file URLs and empty local paths are skipped.
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

bool MediaListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                     const QModelIndex& parent) const
{
    Q_UNUSED(column)
    if (!data || parent.isValid() || !(action & supportedDropActions()))
        return false;
    if (data->hasFormat(QString::fromLatin1(kInnerDragType)))
        return reorderedRows(mediasCount(), draggedRows(data), dropRowFor(row)).has_value();
    return !droppedPaths(data).isEmpty();
}

bool MediaListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // For example, row -1, or any row past the end, in a 4-row list becomes 4.
    const int dropRow = dropRowFor(row);
    if (data->hasFormat(QString::fromLatin1(kInnerDragType))) {
        // canDropMimeData above has just produced a value for these same inputs.
        const QList<int> order = *reorderedRows(mediasCount(), draggedRows(data), dropRow);
        QList<KTMediaPtr> moved;
        // The items are captured before the reorder so their new rows can be found afterwards.
        for (int dragged : draggedRows(data))
            moved << m_medias.at(dragged);
        applyOrder(order);
        QList<int> rows;
        for (const KTMediaPtr& media : moved)
            rows << indexOfMedia(media);
        std::sort(rows.begin(), rows.end());
        // The rows are sent in ascending order; MyTableView selects them in the list that took the
        // drop.
        Q_EMIT mediasMoved(rows);
        return true;
    }
    const QStringList paths = droppedPaths(data);
    QStringList shown;
    for (const QString& path : paths)
        shown << GlobalFun::printablePath(path);
    qCDebug(lcMediaList, "accept drop,%s", qUtf8Printable(shown.join(QLatin1Char(','))));
    // The files are only announced here; the list itself gains no rows.
    Q_EMIT filesDropped(paths, dropRow);
    return true;
}
