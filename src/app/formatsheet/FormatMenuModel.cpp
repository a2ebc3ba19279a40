/*
 * Builds the format pop-up's rows from the catalogue's device, video and audio profile lists.
 * entriesForMediaType makes a plain list of entries, and flushWithMediaType turns it into items
 * tagged with KindRole and IndentRole for FormatMenuDelegate. rowOfTitle and titleAt map between
 * profile titles and rows. menuIcon scales each profile picture to the pop-up's icon height.
 */
#include "FormatMenuModel.h"

#include "FormatUtils.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

void appendGroup(QList<FormatMenuModel::Entry>* entries, const QString& header, const QList<QVariantMap>& profiles)
{
    // A header entry carries no picture name.
    entries->append({FormatMenuModel::Header, header, QString()});
    for (const QVariantMap& profile : profiles)
        entries->append({FormatMenuModel::Profile, profile.value(QStringLiteral("title")).toString(),
                         profile.value(QStringLiteral("image")).toString()});
}

} // namespace

FormatMenuModel::FormatMenuModel(QObject* parent)
    : QStandardItemModel(parent)
{
}

QList<FormatMenuModel::Entry> FormatMenuModel::entriesForMediaType(const FormatUtils& catalogue, int mediaType)
{
    QList<Entry> entries;
    if (mediaType == 0) {
        appendGroup(&entries, tr("Devices"), catalogue.aryDevices());
        entries.append({Separator, QString(), QString()});
        appendGroup(&entries, tr("Video Formats"), catalogue.aryVideoFmts());
        entries.append({Separator, QString(), QString()});
    }
    appendGroup(&entries, tr("Audio Formats"), catalogue.aryAudioFmts());
    return entries;
}

void FormatMenuModel::flushWithMediaType(const FormatUtils& catalogue, int mediaType)
{
    // Every old row is dropped first, so a second flush never leaves earlier entries behind.
    clear();
    for (const Entry& entry : entriesForMediaType(catalogue, mediaType)) {
        auto* item = new QStandardItem(entry.title);
        item->setData(int(entry.kind), KindRole);
        // Profiles get level 1 and headers and separators get 0; FormatMenuDelegate multiplies
        // this level by its indent width.
        item->setData(entry.kind == Profile ? 1 : 0, IndentRole);
        switch (entry.kind) {
        case Header:
            // Without ItemIsEnabled or ItemIsSelectable a header can't be picked or highlighted.
            item->setFlags(Qt::NoItemFlags);
            break;
        case Separator:
            item->setFlags(Qt::NoItemFlags);
            // The mark QComboBox itself uses for its separators.
            item->setData(QStringLiteral("separator"), Qt::AccessibleDescriptionRole);
            break;
        case Profile: {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            const QImage icon = menuIcon(FormatUtils::profileImage(entry.imageName));
            // A profile whose picture gives a null image keeps a text-only row.
            if (!icon.isNull())
                item->setIcon(QIcon(QPixmap::fromImage(icon)));
            break;
        }
        }
        appendRow(item);
    }
}

int FormatMenuModel::rowOfTitle(const QString& title) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QModelIndex at = index(row, 0);
        // Only profile rows are compared, and when several profiles share a title the first row
        // wins.
        if (at.data(KindRole).toInt() == Profile && at.data(Qt::DisplayRole).toString() == title)
            return row;
    }
    return -1;
}

QString FormatMenuModel::titleAt(int row) const
{
    const QModelIndex at = index(row, 0);
    if (!at.isValid() || at.data(KindRole).toInt() != Profile)
        return QString();
    return at.data(Qt::DisplayRole).toString();
}

QImage FormatMenuModel::menuIcon(const QImage& image)
{
    if (image.isNull() || image.height() <= 0)
        return QImage();
    // Example: a 200*100 picture gives a scale of 100/36, about 2.78, and so a width of 72. A
    // 10*1000 picture gives width 0 and no icon.
    const double scale = double(image.height()) / kIconHeight;
    const int width = int(image.width() / scale);
    if (width <= 0)
        return QImage();
    QImage icon(width, kIconHeight, QImage::Format_ARGB32_Premultiplied);
    // The transparent fill means that parts the picture leaves transparent stay transparent in the
    // icon.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(QRect(0, 0, width, kIconHeight), image);
    return icon;
}
