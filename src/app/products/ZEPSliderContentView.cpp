/*
 * Keeps one slide widget on screen and turns a change of slide into an animation drawn from two
 * pictures instead of the live widgets. replaceSlide ends any running transition, grabs the old
 * slide, grabs the new one and hides it, then starts the animation. While m_to holds a picture,
 * paintEvent draws both pictures at the animation's progress. The finished handler then clears
 * both pictures and shows the new slide, which paints itself again.
 */
#include "ZEPSliderContentView.h"

#include "ZEPSliderRules.h"

#include <QPainter>

ZEPSliderContentView::ZEPSliderContentView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("contentView"));
    // The progress runs from 0 to 1, and paintEvent reads it as p.
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Clearing the pictures hands painting back to the slide; m_slide is a QPointer, so a slide
    // deleted during the transition is skipped.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_from = {};
        m_to = {};
        if (m_slide)
            m_slide->show();
        update();
    });
}

void ZEPSliderContentView::finishTransition()
{
    if (m_animation.state() != QAbstractAnimation::Stopped)
        m_animation.setCurrentTime(m_animation.duration()); // ends it and emits finished
}

void ZEPSliderContentView::replaceSlide(QWidget* slide, int style, int durationMs)
{
    // Ending a running transition first shows its slide and clears its pictures, so the new change
    // starts from a settled state.
    finishTransition();
    QWidget* old = m_slide;
    // Without a different old slide or with a zero duration, for example the first slide ever
    // shown, the slide simply appears.
    const bool animate = old && old != slide && durationMs > 0;
    if (animate)
        m_from = old->grab();
    if (old && old != slide)
        old->hide();
    m_slide = slide;
    if (!slide)
        return;
    slide->setParent(this);
    slide->setGeometry(rect());
    if (!animate) {
        slide->show();
        return;
    }
    // The new slide paints itself into the picture, then waits hidden for
    // the transition's end.
    slide->ensurePolished();
    m_to = slide->grab();
    slide->hide();
    m_style = style;
    m_animation.setDuration(durationMs);
    m_animation.start();
}

void ZEPSliderContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_slide)
        m_slide->setGeometry(rect());
}

void ZEPSliderContentView::paintEvent(QPaintEvent*)
{
    if (m_to.isNull())
        return; // no transition: the slide paints itself
    const double p = m_animation.currentValue().toDouble();
    const int w = width(), h = height();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    switch (m_style) {
    case ZEPSliderRules::MoveInFromTop:
        painter.drawPixmap(0, 0, m_from);
        // The new picture slides down from above: at p 0.25 and height 400 its top is at -300, and
        // it reaches 0 at the end.
        painter.drawPixmap(0, qRound(-h * (1.0 - p)), m_to);
        break;
    case ZEPSliderRules::PushFromLeft:
        // The old picture leaves to the right as the new one enters from the left, and the two
        // stay edge to edge throughout.
        painter.drawPixmap(qRound(w * p), 0, m_from);
        painter.drawPixmap(qRound(-w * (1.0 - p)), 0, m_to);
        break;
    case ZEPSliderRules::PushFromRight:
        painter.drawPixmap(qRound(-w * p), 0, m_from);
        painter.drawPixmap(qRound(w * (1.0 - p)), 0, m_to);
        break;
    default: // a fade, also for styles without a transition of their own
        painter.drawPixmap(0, 0, m_from);
        painter.setOpacity(p);
        painter.drawPixmap(0, 0, m_to);
        break;
    }
}
