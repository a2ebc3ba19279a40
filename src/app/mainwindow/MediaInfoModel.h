#pragma once

#include "KTMedia.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QStringList>

// What the general tab shows of the file system's attributes of a file.
struct MediaFileAttributes {
    qint64 size = 0;
    QDateTime created;  // invalid when the file system keeps no creation time
    QDateTime modified; // invalid when the file cannot be read

    // Read afresh from the file system; a file that is gone gives none.
    static MediaFileAttributes ofFile(const QString& path);
};

// The probed facts of one item as a two-column table of labels and values, on
// one of four tabs: general facts of the file, the video stream, the audio
// stream and the metadata tags. Every text is plain text.
class MediaInfoModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum InfoType { InfoGeneral = 0, InfoVideo = 1, InfoAudio = 2, InfoMetadata = 3 };
    enum Column { KeyColumn = 0, ValueColumn = 1 };

    explicit MediaInfoModel(QObject* parent = nullptr);

    // The tab shown; changing it reloads the rows.
    int infoType() const { return m_infoType; }
    void setInfoType(int type);
    // The item shown (none: every value is empty); changing it reloads the rows.
    KTMediaPtr media() const { return m_media; }
    void setMedia(KTMediaPtr media);
    // The row labels of tabs 0 to 2; a reload puts back the labels of the tab.
    QStringList keys() const { return m_keys; }
    void setKeys(const QStringList& keys);

    // Asks the item and the file system again for every row.
    void reloadData();

    // The fixed row labels of a tab, in row order; none for the metadata tab.
    static QStringList labelsForType(int type);
    // The value of one row of tabs 0 to 2 for the item shown, with the file's
    // attributes read afresh; the empty text without an item.
    QString getValueWithIndex(qint64 row, int type) const;
    // The same from given facts and attributes; a row outside the tab's
    // table gives the empty text.
    static QString valueText(const QString& filePath, const MVMediaInfoItem::Facts& facts,
                             const MediaFileAttributes& attributes, qint64 row, int type);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString labelAt(int row) const;
    QString valueAt(int row) const;

    int m_infoType = InfoGeneral;
    KTMediaPtr m_media;
    QStringList m_keys;
};
