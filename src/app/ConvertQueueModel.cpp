/*
 * A list model that shows each conversion item as one row. setMedias replaces the items and resets
 * the per-row flags held in m_rows, which stays the same length as m_medias. data reads the item's
 * current state on every call, so callers report changes through refreshRows. togglePauseImage and
 * hideControls change only the per-row flags, which feed the pause image and control visibility
 * roles.
 */
#include "ConvertQueueModel.h"

#include "GlobalFun.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

ConvertQueueModel::ConvertQueueModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void ConvertQueueModel::setMedias(const QList<KTMediaPtr>& medias)
{
    // The reset wraps both assignments, so views never see m_rows and m_medias at different
    // lengths.
    beginResetModel();
    m_medias = medias;
    // Fresh default flags for every row, so a flag set on an earlier list never carries over to a
    // new item at the same row.
    m_rows = QVector<RowState>(medias.size());
    endResetModel();
}

void ConvertQueueModel::clear()
{
    setMedias({});
}

KTMediaPtr ConvertQueueModel::mediaAt(int row) const
{
    return row >= 0 && row < m_medias.size() ? m_medias.at(row) : KTMediaPtr();
}

void ConvertQueueModel::togglePauseImage(int row)
{
    const KTMediaPtr media = mediaAt(row);
    if (!media)
        return;
    // The flag is true only while the item is converting; in any other state it goes back to
    // false, which shows "PrgPause".
    m_rows[row].showsContinue = media->eumCvtState() == KTStateConverting;
    refreshRows(row, row);
}

void ConvertQueueModel::hideControls(int row)
{
    if (!mediaAt(row))
        return;
    m_rows[row].controlsHidden = true;
    refreshRows(row, row);
}

void ConvertQueueModel::refreshRows(int first, int last)
{
    // Out-of-range bounds are clipped to the real rows. With 4 rows, (-3, 10) becomes (0, 3). On
    // an empty model last is -1, so nothing is emitted.
    first = std::max(first, 0);
    last = std::min(last, int(m_medias.size()) - 1);
    if (first > last)
        return;
    Q_EMIT dataChanged(index(first), index(last));
}

QString ConvertQueueModel::stateText(int state, double leftTime, bool failed)
{
    switch (state) {
    case KTStateWaiting:
        return tr("Waiting");
    case KTStateConverting:
        return QStringLiteral("%1 - %2").arg(tr("Converting"), GlobalFun::getEstimateStrBySecond(leftTime));
    case KTStateAddingToITunes:
        return tr("Adding to the playlist");
    case KTStatePaused:
        return tr("Paused");
    case KTStateCancelled:
        // A cancelled item shows as failed only when the caller passes failed.
        return failed ? tr("Failed") : tr("Canceled");
    case KTStateFinished:
        return tr("Finished");
    default:
        return QStringLiteral("------");
    }
}

QString ConvertQueueModel::percentText(double progress)
{
    // One decimal place, so 42.36 shows as "42.4%".
    return QString::asprintf("%0.1f%%", progress);
}

int ConvertQueueModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_medias.size());
}

QVariant ConvertQueueModel::data(const QModelIndex& index, int role) const
{
    const KTMediaPtr media = mediaAt(index.row());
    // Out-of-range rows and child indexes give an empty value for every role.
    if (!media || index.parent().isValid())
        return {};
    const int state = media->eumCvtState();
    switch (role) {
    case Qt::DisplayRole: {
        const QString name = media->strOutFileName();
        // With no output name, the row shows the source file's name.
        if (name.isEmpty())
            return QFileInfo(media->filePath()).fileName();
        const QString ext = media->strOutFileExt();
        // Name "clip" with extension "mp4" shows as "clip.mp4".
        return ext.isEmpty() ? name : name + QLatin1Char('.') + ext;
    }
    case Qt::DecorationRole:
        return media->imgThumbnail();
    case StateTextRole:
        // m_failed may be unset. It is asked only about cancelled items.
        return stateText(state, media->dLeftTime(), state == KTStateCancelled && m_failed && m_failed(media));
    case ProgressRole: {
        const double progress = media->dProgress();
        // NaN or infinite progress gives 0, and 120 gives 100. The int conversion truncates, so
        // 37.9 gives 37.
        return std::isfinite(progress) ? int(std::clamp(progress, 0.0, 100.0)) : 0;
    }
    case PercentTextRole:
        return percentText(media->dProgress());
    case ControlsVisibleRole:
        // Controls never show for a finished item, whatever the row flag says.
        return !m_rows.at(index.row()).controlsHidden && state != KTStateFinished;
    case PauseImageRole:
        return m_rows.at(index.row()).showsContinue ? QStringLiteral("PrgContinue") : QStringLiteral("PrgPause");
    default:
        return {};
    }
}
