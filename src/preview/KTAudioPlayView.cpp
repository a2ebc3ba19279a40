/*
 * Stores the latest sample values and the title, and draws them with a SimpleArrayAudio over a
 * black fill at each paint, always at the same render time.
 */
#include "KTAudioPlayView.h"

#include <QPainter>

namespace {

// The picture is the same at every frame.
constexpr double kRenderTime = 4.0;

} // namespace

KTAudioPlayView::KTAudioPlayView(QWidget* parent)
    : KTPlayerActionView(parent)
{
}

void KTAudioPlayView::setDicAudioInfo(const QVariantMap& info)
{
    m_dicAudioInfo = info;
    renderQuartz.setTitle(info.value(QStringLiteral("Title")).toString());
    update();
}

void KTAudioPlayView::drawAudioSamples(const QVector<float>& samples)
{
    aryCurSamples = samples;
    update();
}

void KTAudioPlayView::releasePlayer()
{
    aryCurSamples.clear();
    update();
}

void KTAudioPlayView::flushDisplay()
{
    aryCurSamples.clear();
    MVPlayerView::flushDisplay();
}

void KTAudioPlayView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // The samples are handed over at each paint, so clearing aryCurSamples empties the wave at the
    // next paint.
    renderQuartz.setSimpleArray(aryCurSamples);
    renderQuartz.renderAtTime(painter, QRectF(rect()), kRenderTime);
}
