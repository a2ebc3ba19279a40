/*
 * Builds the media information pane: a segmented control above a read-only table that shows a
 * MediaInfoModel. A click on a segment sets the model's info type to the segment's index.
 * flushWithItem and setMedia hand the item to the model. The remaining accessors forward straight
 * to the model. Each resize spreads the segments evenly across the width.
 */
#include "VCMediaInfoViewCtl.h"

#include "MediaInfoModel.h"
#include "VCSegmentedControl.h"

#include <QHeaderView>
#include <QLoggingCategory>
#include <QTableView>
#include <QVBoxLayout>

// Only warnings and above are logged by default, so the debug line in boundsChanged appears only
// when this category is enabled.
Q_LOGGING_CATEGORY(lcMediaInfoView, "velmo.mediainfo", QtWarningMsg)

VCMediaInfoViewCtl::VCMediaInfoViewCtl(QWidget* parent)
    : QWidget(parent)
    , _segmentCtl(new VCSegmentedControl({tr("General"), tr("Video"), tr("Audio"), tr("Metadata")}, this))
    , _tableView(new QTableView(this))
    , m_model(new MediaInfoModel(this))
{
    _segmentCtl->setObjectName(QStringLiteral("_segmentCtl"));
    _tableView->setObjectName(QStringLiteral("_tableView"));

    // The view's default delegate draws the model's texts as plain text.
    _tableView->setModel(m_model);
    _tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    _tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    _tableView->setWordWrap(false);
    _tableView->setTextElideMode(Qt::ElideMiddle); // keeps both ends of long paths
    _tableView->verticalHeader()->hide();
    // The key column fits its texts and the value column takes the rest of the width.
    _tableView->horizontalHeader()->setSectionResizeMode(MediaInfoModel::KeyColumn, QHeaderView::ResizeToContents);
    _tableView->horizontalHeader()->setSectionResizeMode(MediaInfoModel::ValueColumn, QHeaderView::Stretch);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_segmentCtl);
    // A stretch of 1 gives the table all the height the control does not use.
    layout->addWidget(_tableView, 1);

    connect(_segmentCtl, &VCSegmentedControl::segmentClicked, this, &VCMediaInfoViewCtl::segmentDown);
    // Brings the model to the segment that is selected at construction, before any click.
    awakeFromNib();
}

void VCMediaInfoViewCtl::awakeFromNib()
{
    segmentDown();
}

void VCMediaInfoViewCtl::segmentDown()
{
    // The segment index is the info type: 0 general, 1 video, 2 audio, 3 metadata, in the order
    // the constructor gives.
    m_model->setInfoType(_segmentCtl->selectedSegment());
}

void VCMediaInfoViewCtl::flushWithItem(KTMediaPtr item)
{
    m_model->setMedia(std::move(item));
}

void VCMediaInfoViewCtl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    boundsChanged();
}

void VCMediaInfoViewCtl::boundsChanged()
{
    const QRect bounds = rect();
    qCDebug(lcMediaInfoView, "bounds Changed... {{%d, %d}, {%d, %d}}", bounds.x(), bounds.y(), bounds.width(),
            bounds.height());
    // Example: a width of 401 with four segments gives 100.25 each. With no segments the loop
    // never runs, so nothing is divided by zero.
    const int count = _segmentCtl->segmentCount();
    for (int i = 0; i < count; ++i)
        _segmentCtl->setWidthForSegment(double(bounds.width()) / count, i);
}

QString VCMediaInfoViewCtl::getValueWithIndex(qint64 row, int type) const
{
    return m_model->getValueWithIndex(row, type);
}

int VCMediaInfoViewCtl::infoType() const
{
    return m_model->infoType();
}

void VCMediaInfoViewCtl::setInfoType(int type)
{
    m_model->setInfoType(type);
}

KTMediaPtr VCMediaInfoViewCtl::media() const
{
    return m_model->media();
}

void VCMediaInfoViewCtl::setMedia(KTMediaPtr media)
{
    m_model->setMedia(std::move(media));
}

QStringList VCMediaInfoViewCtl::keys() const
{
    return m_model->keys();
}

void VCMediaInfoViewCtl::setKeys(const QStringList& keys)
{
    m_model->setKeys(keys);
}
