/*
 * Turns one media item's probed facts, and its file's size and dates, into a two-column Qt table
 * of labels and values, one tab at a time. The tab type picks both the fixed row labels and the
 * function that formats each row. The metadata tab instead reads both columns from the item's tag
 * map, in the map's key order. Changing the tab or the item resets the whole model, while setKeys
 * only renames the label column. Values are formatted anew on every data() call and never cached.
 */
#include "MediaInfoModel.h"

#include "GlobalFun.h"

#include <QFileInfo>

namespace {

// Row numbers of the general tab that need the file system's attributes.
constexpr qint64 kSizeRow = 3;
constexpr qint64 kCreatedRow = 6;
constexpr qint64 kModifiedRow = 7;

// An invalid date gives empty text. For example, a file system that keeps no creation time leaves
// the Date Created row blank.
QString dateText(const QDateTime& date)
{
    // QDateTime::toString with a pattern writes digits the same in every locale.
    return date.isValid() ? date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

QString ratioText(const MVRatio& ratio)
{
    // A ratio of 16 over 9 gives "16:9".
    return QString::asprintf("%d:%d", ratio.num, ratio.den);
}

// QString::asprintf formats numbers in the C locale, whatever the user's.
QString generalValue(const QString& filePath, const MVMediaInfoItem::Facts& f, const MediaFileAttributes& a,
                     qint64 row)
{
    switch (row) {
    case 0: return filePath;
    case 1: return f.formatName;
    case 2: return QString::asprintf("%d", f.streamCount);
    // Sizes are in decimal megabytes: 2,500,000 bytes gives "2.5 MB". A missing file has size 0
    // and shows "0.0 MB".
    case kSizeRow: return QString::asprintf("%.1f MB", double(a.size) / 1000.0 / 1000.0);
    case 4: return GlobalFun::getTimeStringBySecond(f.duration);
    // The bit rate is in bits per second and rounded to whole kilobits: 1,234,567 gives "1235
    // Kbps".
    case 5: return QString::asprintf("%.0f Kbps", f.bitrate / 1000.0);
    case kCreatedRow: return dateText(a.created);
    case kModifiedRow: return dateText(a.modified);
    default: return {};
    }
}

QString videoValue(const MVMediaInfoItem::Facts& f, qint64 row)
{
    switch (row) {
    case 0: return f.videoCodecName;
    case 1: return f.pixfmtName;
    case 2: return GlobalFun::getTimeStringBySecond(f.videoDuration);
    case 3: return QString::asprintf("%d", f.pixWidth);
    case 4: return QString::asprintf("%d", f.pixHeight);
    case 5: return ratioText(f.sample_aspect_ratio);
    case 6: return ratioText(f.display_aspect_ratio);
    // A rate of 29.97 gives "29.97 fps". The video and audio bit rates below keep two decimals,
    // unlike the general tab's whole number.
    case 7: return QString::asprintf("%.2f fps", f.videoFps);
    case 8: return QString::asprintf("%.2f Kbps", f.videoBitrate / 1000.0);
    default: return {};
    }
}

QString audioValue(const MVMediaInfoItem::Facts& f, qint64 row)
{
    switch (row) {
    case 0: return f.audioCodecName;
    case 1: return f.audioSampleFmt;
    case 2: return GlobalFun::getTimeStringBySecond(f.audioDuration);
    case 3: return QString::asprintf("%.2f Kbps", f.audioBitrate / 1000.0);
    case 4: return QString::asprintf("%.0f Hz", f.audioSamplerate);
    case 5: return QString::asprintf("%d", f.audioChannels);
    default: return {};
    }
}

} // namespace

MediaFileAttributes MediaFileAttributes::ofFile(const QString& path)
{
    // An empty path or a missing file gives the defaults: size 0 and invalid dates, which the
    // general tab shows as "0.0 MB" and two blank dates.
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // Each call goes to the file system again. Nothing is cached between rows or repaints.
    return {info.size(), info.birthTime(), info.lastModified()};
}

MediaInfoModel::MediaInfoModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_keys(labelsForType(InfoGeneral))
{
}

void MediaInfoModel::setInfoType(int type)
{
    // A full reset is needed because rowCount depends on the tab, so views must fetch the row
    // count again.
    beginResetModel();
    m_infoType = type;
    m_keys = labelsForType(type);
    endResetModel();
}

void MediaInfoModel::setMedia(KTMediaPtr media)
{
    beginResetModel();
    m_media = std::move(media);
    endResetModel();
}

void MediaInfoModel::setKeys(const QStringList& keys)
{
    m_keys = keys;
    // Only the label column changes and the row count stays the same, so dataChanged is enough.
    // With no rows it is skipped, because index(-1, …) would not be valid.
    if (const int rows = rowCount(); rows > 0)
        Q_EMIT dataChanged(index(0, KeyColumn), index(rows - 1, KeyColumn), {Qt::DisplayRole});
}

void MediaInfoModel::reloadData()
{
    beginResetModel();
    // Labels set through setKeys are replaced by the tab's own labels. Views then fetch every
    // value again, which rereads the file's attributes.
    m_keys = labelsForType(m_infoType);
    endResetModel();
}

QStringList MediaInfoModel::labelsForType(int type)
{
    switch (type) {
    case InfoGeneral:
        return {QStringLiteral("File"), QStringLiteral("Format"), QStringLiteral("Stream count"),
                QStringLiteral("Size"), QStringLiteral("Duration"), QStringLiteral("Bit rate"),
                QStringLiteral("Date Created"), QStringLiteral("Data Modified")};
    case InfoVideo:
        return {QStringLiteral("Codec"), QStringLiteral("Pixel format"), QStringLiteral("Duration"),
                QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("SAR"),
                QStringLiteral("DAR"), QStringLiteral("Frame rate"), QStringLiteral("Bit rate")};
    case InfoAudio:
        return {QStringLiteral("Codec"), QStringLiteral("Sample format"), QStringLiteral("Duration"),
                QStringLiteral("Bit rate"), QStringLiteral("Sample rate"), QStringLiteral("Channel")};
    default:
        return {};
    }
}

QString MediaInfoModel::getValueWithIndex(qint64 row, int type) const
{
    if (!m_media)
        return {};
    const QString path = m_media->filePath();
    // Only the rows that show them ask the file system, so that painting the
    // other rows never waits on a slow disk.
    const bool needsAttributes = type == InfoGeneral && (row == kSizeRow || row == kCreatedRow || row == kModifiedRow);
    // The other rows never read the attributes, so they get the empty defaults without touching
    // the disk.
    const MediaFileAttributes attributes = needsAttributes ? MediaFileAttributes::ofFile(path) : MediaFileAttributes();
    return valueText(path, m_media->facts(), attributes, row, type);
}

QString MediaInfoModel::valueText(const QString& filePath, const MVMediaInfoItem::Facts& facts,
                                  const MediaFileAttributes& attributes, qint64 row, int type)
{
    switch (type) {
    case InfoGeneral: return generalValue(filePath, facts, attributes, row);
    case InfoVideo: return videoValue(facts, row);
    case InfoAudio: return audioValue(facts, row);
    default: return {};
    }
}

int MediaInfoModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    switch (m_infoType) {
    case InfoGeneral:
    case InfoVideo:
    case InfoAudio:
        // The row count comes from the fixed labels, not from m_keys. Keys of another length do
        // not change the rows, and a row without a key shows an empty label.
        return int(labelsForType(m_infoType).size());
    case InfoMetadata:
        // One row per tag. Without an item there are no rows.
        return m_media ? int(m_media->metaData().size()) : 0;
    default:
        return 0;
    }
}

int MediaInfoModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QString MediaInfoModel::labelAt(int row) const
{
    if (m_infoType == InfoMetadata) {
        // The tag map is fetched anew for each cell, and std::next walks row steps to reach it.
        // Rows follow the map's sorted key order, so labelAt and valueAt for the same row refer to
        // the same tag.
        const QMap<QString, QString> tags = m_media ? m_media->metaData() : QMap<QString, QString>();
        return row < tags.size() ? std::next(tags.constBegin(), row).key() : QString();
    }
    // QStringList::value gives the empty text for a row past the end of the keys.
    return m_keys.value(row);
}

QString MediaInfoModel::valueAt(int row) const
{
    if (m_infoType == InfoMetadata) {
        const QMap<QString, QString> tags = m_media ? m_media->metaData() : QMap<QString, QString>();
        return row < tags.size() ? std::next(tags.constBegin(), row).value() : QString();
    }
    return getValueWithIndex(row, m_infoType);
}

QVariant MediaInfoModel::data(const QModelIndex& index, int role) const
{
    // Display text only: no tool tips, which Qt would read as rich text when
    // a file name or tag happens to look like markup.
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    // Column 0 shows the label. Any other column shows the value.
    return index.column() == KeyColumn ? labelAt(index.row()) : valueAt(index.row());
}

QVariant MediaInfoModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case KeyColumn: return tr("Name");
    case ValueColumn: return tr("Value");
    default: return {};
    }
}

Qt::ItemFlags MediaInfoModel::flags(const QModelIndex& index) const
{
    // Valid cells can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
