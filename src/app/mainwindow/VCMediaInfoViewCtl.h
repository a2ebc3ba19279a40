#pragma once

#include "KTMedia.h"

#include <QStringList>
#include <QWidget>

class MediaInfoModel;
class QTableView;
class VCSegmentedControl;

// The media information view: a segmented control choosing one of four tabs
// (general, video, audio, metadata) over a two-column table of the selected
// item's probed facts. The main window puts it in place and calls
// flushWithItem whenever its selection or list changes. Main thread only.
class VCMediaInfoViewCtl : public QWidget {
    Q_OBJECT
public:
    explicit VCMediaInfoViewCtl(QWidget* parent = nullptr);

    // Shows the tab of the selected segment.
    void segmentDown();
    // Shows the item (none: empty values and no metadata rows).
    void flushWithItem(KTMediaPtr item);
    // Lays the segments across the view's whole width.
    void boundsChanged();

    // The value text of one row of tabs 0 to 2 for the item shown.
    QString getValueWithIndex(qint64 row, int type) const;

    int infoType() const;
    void setInfoType(int type);
    KTMediaPtr media() const;
    void setMedia(KTMediaPtr media);
    QStringList keys() const;
    void setKeys(const QStringList& keys);

    MediaInfoModel* model() const { return m_model; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();

    VCSegmentedControl* _segmentCtl;
    QTableView* _tableView;
    MediaInfoModel* m_model;
};
