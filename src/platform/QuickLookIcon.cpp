/*
 * Builds a preview picture of a media file, fitted into a requested size: the file's own embedded
 * cover art when libavformat finds an attached picture, otherwise a shared fallback audio icon.
 * The fallback icons are looked up once per process, first among the PNG files of the installed
 * icon themes and then in a bundled resource or a drawn picture. The fitted fallback icon for each
 * requested size is cached behind a mutex, so callers on any thread share one copy per size, while
 * cover art is read afresh on every call.
 */
#include "QuickLookIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QPainter>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Scales the source to fit the size with its proportions kept and centres it on transparency; for
// example a 200 by 100 source in 128 by 128 becomes 128 by 64, drawn at y = 32. A null source
// yields a wholly transparent canvas of the asked size.
QImage fitted(const QImage& source, const QSize& size)
{
    // Painting happens on premultiplied pixels; the result is converted to plain ARGB32 on return.
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    if (source.isNull())
        return canvas;
    const QImage scaled = source.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.drawImage(QPointF((size.width() - scaled.width()) / 2.0, (size.height() - scaled.height()) / 2.0),
                      scaled);
    painter.end();
    return canvas.convertToFormat(QImage::Format_ARGB32);
}

// The largest readable picture of the named file type icon ("audio-x-generic")
// in the current, fallback, Adwaita or hicolor icon theme.
QImage themeMimeIcon(const QString& iconName)
{
    QStringList themes = {QIcon::themeName(), QIcon::fallbackThemeName(),
                          QStringLiteral("Adwaita"), QStringLiteral("hicolor")};
    // Drops the empty name that an unset theme or fallback theme gives, and the repeats, keeping
    // the first place of each.
    themes.removeAll(QString());
    themes.removeDuplicates();
    const QString file = iconName + QStringLiteral(".png");
    // The first theme with any readable match wins, even when a later theme holds a larger one.
    for (const QString& theme : themes) {
        QImage best;
        for (const QString& base : QIcon::themeSearchPaths()) {
            const QDir themeDir(base + QLatin1Char('/') + theme);
            if (!themeDir.exists())
                continue;
            // Both layouts: <size>/mimetypes/<icon> and mimetypes/<size>/<icon>.
            QStringList candidates;
            for (const QString& sub : themeDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                candidates << themeDir.filePath(sub + QStringLiteral("/mimetypes/") + file);
                candidates << themeDir.filePath(QStringLiteral("mimetypes/") + sub + QLatin1Char('/') + file);
            }
            for (const QString& candidate : candidates) {
                if (!QFileInfo(candidate).isFile())
                    continue;
                const QImage image(candidate);
                // A null image has width 0, so the first readable picture is always taken; after
                // that, only a strictly wider one replaces it.
                if (!image.isNull() && image.width() > best.width())
                    best = image;
            }
        }
        if (!best.isNull())
            return best;
    }
    return QImage();
}

// A video file's icon where no icon theme has one: a strip of film with a
// play sign, 128 by 128.
QImage drawnVideoIcon()
{
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 64, 72));
    p.drawRoundedRect(QRectF(8, 20, 112, 88), 10, 10);
    p.setBrush(QColor(235, 235, 240));
    // Six sprocket holes at x = 16, 33, 50, 67, 84 and 101, each 9 wide, so the last ends at 110,
    // inside the strip that spans x = 8 to 120.
    for (int i = 0; i < 6; ++i) {
        p.drawRect(QRectF(16 + i * 17, 26, 9, 8));
        p.drawRect(QRectF(16 + i * 17, 94, 9, 8));
    }
    const QPointF play[] = {{52, 46}, {52, 82}, {84, 64}};
    p.drawPolygon(play, 3);
    return image;
}

} // namespace

QImage QuickLookIcon::embeddedCoverArt(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QImage();
    AVFormatContext* context = nullptr;
    // A local file only: a playlist inside must not reach out anywhere else.
    AVDictionary* options = nullptr;
    // The "file" protocol whitelist keeps libavformat from opening anything but local files while
    // probing.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return QImage();
    QImage cover;
    // Stops at the first attached picture that decodes; one that fails to decode leaves cover
    // null, so the next attached-picture stream is tried.
    for (unsigned i = 0; i < context->nb_streams && cover.isNull(); ++i) {
        const AVStream* stream = context->streams[i];
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || stream->attached_pic.size <= 0)
            continue;
        cover = QImage::fromData(reinterpret_cast<const uchar*>(stream->attached_pic.data),
                                 stream->attached_pic.size);
    }
    avformat_close_input(&context);
    return cover;
}

QImage QuickLookIcon::fallbackAudioIcon()
{
    // Function-local statics are initialised once, even with several threads, so the theme is
    // searched on the first call only.
    static const QImage icon = [] {
        QImage image = themeMimeIcon(QStringLiteral("audio-x-generic"));
        if (image.isNull())
            image = QImage(QStringLiteral(":/core/images/AudioIcon.png"));
        return image;
    }();
    return icon;
}

QImage QuickLookIcon::fallbackVideoIcon()
{
    static const QImage icon = [] {
        QImage image = themeMimeIcon(QStringLiteral("video-x-generic"));
        if (image.isNull())
            image = drawnVideoIcon();
        return image;
    }();
    return icon;
}

QImage QuickLookIcon::imageWithPreviewOfFileAtPath(const QString& path, const QSize& size, bool)
{
    // QSize::isEmpty is true when either side is zero or negative.
    if (path.isEmpty() || !QFileInfo(path).isFile() || size.isEmpty())
        return QImage();
    const QImage picture = embeddedCoverArt(path);
    if (!picture.isNull())
        return fitted(picture, size);
    // Files without a picture of their own all share one copy of the icon.
    static QMutex lock;
    static QHash<QPair<int, int>, QImage> icons;
    QMutexLocker locker(&lock);
    // operator[] inserts a null image for a new size, which the next line fills; entries are never
    // removed, so each distinct size asked for stays cached.
    QImage& icon = icons[qMakePair(size.width(), size.height())];
    if (icon.isNull())
        icon = fitted(fallbackAudioIcon(), size);
    return icon;
}
