/*
 * Serves the conversion queue's rows to a list view. setMedias resets the item list together with
 * a parallel vector of per-row button state. data reads each item's current fields on every call,
 * so the view only needs the dataChanged signal from refreshRows to repaint. Whether an ended item
 * failed is asked of the lookup given to setFailureCheck, and that answer drives the state text,
 * the tool tip and whether the controls show.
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
    beginResetModel();
    m_medias = medias;
    // Every row starts with the pause image and its controls shown. m_rows must keep the length of
    // m_medias, since togglePauseImage, hideControls and data index both by the same row.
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
    // Set from the state at the click, before the job reacts: a converting item is about to pause,
    // so its button offers Continue. Any other state, such as paused, goes back to Pause.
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
    first = std::max(first, 0);
    // Out-of-range ends are clamped: first 3 and last 10 on 5 rows give 3..4. A row of -1 gives
    // first 0 and last -1, and nothing is sent.
    last = std::min(last, int(m_medias.size()) - 1);
    if (first > last)
        return;
    Q_EMIT dataChanged(index(first), index(last));
}

QString ConvertQueueModel::stateText(int state, double leftTime, bool failed, const QString& reason)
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
        if (!failed)
            return tr("Canceled");
        // The reason comes from outside (ffmpeg's own words, paths): one
        // line, shown as plain text by the row.
        return reason.trimmed().isEmpty() ? tr("Failed")
                                          : tr("Failed: %1").arg(reason.simplified());
    case KTStateFinished:
        return tr("Finished");
    default:
        return QStringLiteral("------");
    }
}

// For example, 42.36 gives "42.4%" and 100 gives "100.0%".
QString ConvertQueueModel::percentText(double progress)
{
    // The job keeps an item's progress within 0 and 100 (ConvertProgressReader).
    return QString::asprintf("%0.1f%%", progress);
}

int ConvertQueueModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_medias.size());
}

std::optional<QString> ConvertQueueModel::failureOf(const KTMediaPtr& media) const
{
    // Only a cancelled item is asked about. If the lookup answers nothing for it, the user
    // cancelled it.
    if (!m_failed || media->eumCvtState() != KTStateCancelled)
        return std::nullopt;
    return m_failed(media);
}

QVariant ConvertQueueModel::data(const QModelIndex& index, int role) const
{
    const KTMediaPtr media = mediaAt(index.row());
    if (!media || index.parent().isValid())
        return {};
    const int state = media->eumCvtState();
    switch (role) {
    case Qt::DisplayRole: {
        const QString name = media->strOutFileName();
        // Without an output name the source file's name is shown. With one, the extension follows
        // a dot when there is one: "clip" and "mp4" give "clip.mp4".
        if (name.isEmpty())
            return QFileInfo(media->filePath()).fileName();
        const QString ext = media->strOutFileExt();
        return ext.isEmpty() ? name : name + QLatin1Char('.') + ext;
    }
    case Qt::DecorationRole:
        return media->imgThumbnail();
    case StateTextRole: {
        const std::optional<QString> failure = failureOf(media);
        return stateText(state, media->dLeftTime(), failure.has_value(), failure.value_or(QString()));
    }
    case FailureReasonRole:
        return failureOf(media).value_or(QString());
    case Qt::ToolTipRole: {
        // Tool tips read markup: the reason is escaped into one.
        const QString reason = failureOf(media).value_or(QString()).trimmed();
        if (reason.isEmpty())
            return {};
        return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(reason.toHtmlEscaped());
    }
    case ProgressRole:
        // Truncated, not rounded: 99.9 fills the bar to 99 while the text reads 99.9%.
        return int(media->dProgress());
    case PercentTextRole:
        return percentText(media->dProgress());
    case ControlsVisibleRole:
        // A failed row has nothing left to pause or cancel, and no bar that
        // would read as done.
        return !m_rows.at(index.row()).controlsHidden && state != KTStateFinished && !failureOf(media);
    case PauseImageRole:
        return m_rows.at(index.row()).showsContinue ? QStringLiteral("PrgContinue") : QStringLiteral("PrgPause");
    default:
        return {};
    }
}
