/*
 * A DisplayedPicture holds the decoded frame when there is one, a shown image as fallback, and the
 * display aspect ratio. It turns either picture into opaque RGB at the size PlayViewGeometry gives
 * for that ratio. image converts the whole picture. fitted first asks the frame for a reduced
 * picture near the wanted size. post hands work to one queue, made on first use and kept for the
 * program's life.
 */
#include "DisplayedPicture.h"

#include "MVBackgroundQueue.h"
#include "MVFullFrame.h"
#include "PlayViewGeometry.h"

#include <algorithm>
#include <cmath>

DisplayedPicture::DisplayedPicture(std::shared_ptr<const MVFullFrame> full, QImage shown, MVRatio dar)
    : m_full(std::move(full))
    , m_shown(std::move(shown))
    , m_dar(dar)
{
}

void DisplayedPicture::post(std::function<void()> work)
{
    // Qt's image conversions share a thread pool the application owns.
    static MVBackgroundQueue* const queue = new MVBackgroundQueue("MVStillPicture", MVBackgroundQueue::Use::Application);
    queue->post(std::move(work));
}

QSize DisplayedPicture::displaySize(QSize pixels) const
{
    const QSizeF shown = PlayViewGeometry::origenImgSize(pixels.width(), pixels.height(), m_dar);
    // Each side is rounded and kept at least 1, so a tiny or degenerate result never gives an
    // empty size.
    return QSize(std::max(1, int(std::lround(shown.width()))), std::max(1, int(std::lround(shown.height()))));
}

namespace {

QImage opaqueAt(const QImage& picture, QSize size)
{
    if (picture.isNull())
        return QImage();
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    if (rgb.size() == size)
        return rgb;
    return rgb.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QImage DisplayedPicture::image() const
{
    QImage whole = m_full ? m_full->image() : QImage();
    if (whole.isNull())
        whole = m_shown;
    if (whole.isNull())
        return QImage();
    return opaqueAt(whole, displaySize(whole.size()));
}

QImage DisplayedPicture::fitted(int side) const
{
    if (isNull() || side <= 0)
        return QImage();
    const QSize pixels = m_full ? m_full->size() : m_shown.size();
    QSize wanted = displaySize(pixels);
    // Example: a display size of 3840x2160 with side 1024 becomes 1024x576.
    if (wanted.width() > side || wanted.height() > side)
        wanted = wanted.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // The converter cuts the decoded picture down close to the size wanted;
    // the last step to the display's shape is a small picture's work.
    QImage made = m_full ? m_full->image(wanted.boundedTo(pixels)) : QImage();
    // The shown image is used when there is no decoded frame or the frame gives none.
    if (made.isNull())
        made = m_shown;
    return opaqueAt(made, wanted);
}
