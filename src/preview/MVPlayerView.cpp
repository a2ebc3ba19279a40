#include "MVPlayerView.h"

#include "MVPlayer.h"
#include "PlayViewGeometry.h"

#include <QPainter>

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
    if (player)
        player->setDisplay(this);
}

void MVPlayerView::presentFrame(const MVVideoFrame& frame)
{
    if (!m_player || frame.generation != m_player->generation() || frame.image.isNull())
        return;
    curData = frame.image;
    m_curPts = frame.pts;
    hasFrame = true;
    update();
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
    painter.fillRect(rect(), Qt::black);
    if (hasFrame)
        drawLikeFrame(painter, curData);
}

void MVPlayerView::drawLikeFrame(QPainter& painter, const QImage& image) const
{
    if (image.isNull() || rasWidth <= 0 || rasHeight <= 0)
        return;
    PlayViewGeometry::Fit fit;
    fit.texX = texX;
    fit.texY = texY;
    fit.texWidth = texWidth;
    fit.texHeight = texHeight;
    fit.rasPosX = rasPosX;
    fit.rasPosY = rasPosY;
    fit.rasWidth = rasWidth;
    fit.rasHeight = rasHeight;
    const QRectF target = PlayViewGeometry::targetInWidget(fit, height());
    if (!(target.width() > 0) || !(target.height() > 0))
        return;
    painter.drawImage(target, image, PlayViewGeometry::sourceInImage(fit, image.size()));
}
