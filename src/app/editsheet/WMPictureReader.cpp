/*
 * Turns a file path or a drop into a watermark picture, giving a null image whenever a check
 * fails. readFile rejects what is not a file, then an oversized header size, then a failed decode,
 * then an oversized result. readDropped sends the first local URL through readFile and checks only
 * the size of in-memory images.
 */
#include "WMPictureReader.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMimeData>
#include <QUrl>

Q_LOGGING_CATEGORY(lcWMPicture, "velmo.watermarkpicture", QtWarningMsg)

bool WMPictureReader::sizeAccepted(const QSize& size)
{
    // Example: 8192 by 100 passes; 8193 by 1 fails, as does an empty size.
    return size.isValid() && !size.isEmpty() && size.width() <= kMaxSide && size.height() <= kMaxSide;
}

QImage WMPictureReader::readFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        qCInfo(lcWMPicture) << "not a regular file:" << path;
        return QImage();
    }
    QImageReader reader(info.absoluteFilePath());
    reader.setAllocationLimit(kAllocationLimitMB);
    reader.setAutoTransform(true);
    // The header tells the size before anything is decoded.
    const QSize announced = reader.size();
    // An unknown header size is let through; the decoded size is checked afterwards.
    if (announced.isValid() && !sizeAccepted(announced)) {
        qCInfo(lcWMPicture) << "picture too large:" << announced;
        return QImage();
    }
    QImage image = reader.read();
    if (image.isNull()) {
        qCInfo(lcWMPicture) << "no picture in" << path << reader.errorString();
        return QImage();
    }
    if (!sizeAccepted(image.size()))
        return QImage();
    return image;
}

QImage WMPictureReader::readDropped(const QMimeData* data)
{
    if (!data)
        return QImage();
    // URLs take precedence over image data, even when none of them is local.
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile())
                return readFile(url.toLocalFile());
        }
        return QImage(); // links to elsewhere are never fetched
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        return sizeAccepted(image.size()) ? image : QImage();
    }
    return QImage();
}

bool WMPictureReader::canRead(const QMimeData* data)
{
    return data && (data->hasUrls() || data->hasImage());
}
