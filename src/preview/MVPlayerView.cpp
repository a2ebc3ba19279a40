#include "MVPlayerView.h"

#include "MVFrameReleaser.h"
#include "MVFullFrame.h"
#include "MVPlayer.h"
#include "PlayViewGeometry.h"

#include <QCoreApplication>
#include <QPainter>
#include <QRegion>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <utility>

MVPlayerView::MVPlayerView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MVPlayerView::~MVPlayerView()
{
    if (m_player && m_player->display() == this)
        m_player->setDisplay(nullptr);
}

void MVPlayerView::setMvPlayer(MVPlayer* player)
{
    if (m_player && m_player != player && m_player->display() == this)
        m_player->setDisplay(nullptr);
    m_player = player;
    if (player) {
        player->setDisplay(this);
        tellDrawSize();
    }
}

void MVPlayerView::presentFrame(const MVVideoFrame& frame)
{
    if (!m_player || frame.generation != m_player->generation() || frame.image.isNull())
        return;
    // The picture replaced was made on the decoding thread: it is let go
    // off this thread (see MVFrameReleaser).
    MVFrameReleaser::dispose(std::make_pair(std::exchange(curData, frame.image), std::exchange(m_full, frame.full)));
    m_curPts = frame.pts;
    hasFrame = true;
    update();
}

QImage MVPlayerView::fullFrame() const
{
    if (m_full) {
        const QImage whole = m_full->image();
        if (!whole.isNull())
            return whole;
    }
    return curData;
}

namespace {

PlayViewGeometry::Fit fitOf(const MVPlayerView& v)
{
    PlayViewGeometry::Fit fit;
    fit.texX = v.texX;
    fit.texY = v.texY;
    fit.texWidth = v.texWidth;
    fit.texHeight = v.texHeight;
    fit.rasPosX = v.rasPosX;
    fit.rasPosY = v.rasPosY;
    fit.rasWidth = v.rasWidth;
    fit.rasHeight = v.rasHeight;
    return fit;
}

} // namespace

void MVPlayerView::tellDrawSize()
{
    if (!m_player)
        return;
    const QSize size = PlayViewGeometry::drawnPictureSize(fitOf(*this), height(), devicePixelRatioF());
    if (size.isEmpty())
        return;
    m_player->setDrawSize(size);
    // Playing, the next frame comes at the new size; a still one is made
    // again when it is now drawn larger than it was made.
    if (!m_full || !hasFrame || m_player->playbackState() == MVPlayer::MVPlaybackStatePlaying)
        return;
    const QSize whole = m_full->size();
    const QSize wanted(std::min(size.width(), whole.width()), std::min(size.height(), whole.height()));
    if (curData.width() >= wanted.width() && curData.height() >= wanted.height())
        return;
    remakeStill(size);
}

// Converting a large picture takes long: it is done on a pool thread, and
// the result shows when the same still is still on show. While one is being
// made, a newer size waits for it and is asked for then.
void MVPlayerView::remakeStill(QSize size)
{
    if (m_remaking)
        return;
    m_remaking = true;
    const std::shared_ptr<const MVFullFrame> full = m_full;
    const QPointer<MVPlayerView> self(this);
    QThreadPool::globalInstance()->start([full, size, self] {
        QImage again = full->image(size);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [full, size, self, again = std::move(again)] {
                if (!self)
                    return;
                self->m_remaking = false;
                if (self->m_full != full || !self->hasFrame)
                    return;
                if (!again.isNull() && (again.width() > self->curData.width() || again.height() > self->curData.height())) {
                    MVFrameReleaser::dispose(std::exchange(self->curData, again));
                    self->update();
                }
                // The view may have changed size meanwhile.
                if (!again.isNull() && self->m_player && self->m_player->drawSize() != size)
                    self->tellDrawSize();
            },
            Qt::QueuedConnection);
    });
}

void MVPlayerView::drawAudioSamples(const QVector<float>& /*samples*/) {}

void MVPlayerView::flushDisplay()
{
    hasFrame = false;
    update();
}

void MVPlayerView::playerGone(MVPlayer* player)
{
    if (player && player == m_player)
        m_player = nullptr;
}

void MVPlayerView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    drawFrame(painter);
}

void MVPlayerView::drawFrame(QPainter& painter) const
{
    // Black only where no opaque picture goes: filling the whole view first
    // wrote every pixel of the picture twice, a frame's worth of memory for
    // each frame played.
    QRegion black(rect());
    if (hasFrame && !curData.isNull() && !curData.hasAlphaChannel() && rasWidth > 0 && rasHeight > 0) {
        const PlayViewGeometry::Fit fit = fitOf(*this);
        const QRectF target = PlayViewGeometry::targetInWidget(fit, height());
        const QRectF source = PlayViewGeometry::sourceInImage(fit, curData.size());
        const QRectF image(QPointF(-0.01, -0.01), QSizeF(curData.size()) + QSizeF(0.02, 0.02));
        // The pixels the picture covers whole; those on a fractional edge
        // are filled, then drawn over as before.
        const QRect covered(QPoint(int(std::ceil(target.left())), int(std::ceil(target.top()))),
                            QPoint(int(std::floor(target.right())) - 1, int(std::floor(target.bottom())) - 1));
        if (covered.isValid() && image.contains(source))
            black -= covered;
    }
    for (const QRect& r : black)
        painter.fillRect(r, Qt::black);
    if (hasFrame)
        drawLikeFrame(painter, curData);
}

void MVPlayerView::drawLikeFrame(QPainter& painter, const QImage& image) const
{
    if (image.isNull() || rasWidth <= 0 || rasHeight <= 0)
        return;
    const PlayViewGeometry::Fit fit = fitOf(*this);
    const QRectF target = PlayViewGeometry::targetInWidget(fit, height());
    if (!(target.width() > 0) || !(target.height() > 0))
        return;
    painter.drawImage(target, image, PlayViewGeometry::sourceInImage(fit, image.size()));
}
