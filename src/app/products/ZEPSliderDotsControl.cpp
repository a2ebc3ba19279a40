/*
 * Builds and paints the row of dots of a slide show. setDotsCount drops the old buttons and makes
 * one DotButton per slide, each placed by ZEPSliderRules::dotFrame and tied to the slider view's
 * _dotViewSelected with its index. The highlighted index and the two pictures are kept here, and
 * updateImages pushes them to every button whenever one of them changes. The row's own frame comes
 * from dotsFrame through placeInSliderView, which does nothing until a slider view is set.
 */
#include "ZEPSliderDotsControl.h"

#include "ZEPSliderRules.h"
#include "ZEPSliderView.h"

#include <QAbstractButton>
#include <QPainter>

#include <utility>

namespace {

// A dot: only its picture, no frame or focus ring.
class DotButton : public QAbstractButton {
public:
    DotButton(quint64 tag, QWidget* parent)
        : QAbstractButton(parent)
        , m_tag(tag)
    {
        setObjectName(QStringLiteral("dot%1").arg(tag));
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    quint64 tag() const { return m_tag; }
    void setImage(const QPixmap& image)
    {
        m_image = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched over the whole button, so its size follows the frame from
        // dotFrame.
        painter.drawPixmap(rect(), m_image);
    }

private:
    quint64 m_tag;
    QPixmap m_image;
};

} // namespace

ZEPSliderDotsControl::ZEPSliderDotsControl(QWidget* parent)
    : QWidget(parent)
    , _normalDotImage(drawnDot(false))
    , _highlightedDotImage(drawnDot(true))
{
    setObjectName(QStringLiteral("dotsControl"));
}

QPixmap ZEPSliderDotsControl::drawnDot(bool highlighted)
{
    const int scale = 2; // sharp on high-density screens too
    // With kDotSize 15 the pixmap is 30 pixels square; the device pixel ratio set below makes it
    // lay out as 15.
    const int side = int(ZEPSliderRules::kDotSize) * scale;
    QPixmap dot(side, side);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    // The circle is inset by a fifth on each side (6 to 24 of 30), which leaves room for the wide
    // ring pen drawn on its edge.
    const QRectF circle(side * 0.2, side * 0.2, side * 0.6, side * 0.6);
    // A dark ring first, so that the dot shows on light pictures as well.
    painter.setPen(QPen(QColor(0, 0, 0, 90), scale * 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    painter.setPen(QPen(QColor(255, 255, 255, 220), scale));
    painter.setBrush(highlighted ? QColor(255, 255, 255) : QColor(0, 0, 0, 70));
    painter.drawEllipse(circle);
    painter.end();
    // The ratio is set only after painting, so the drawing above used device pixels.
    dot.setDevicePixelRatio(scale);
    return dot;
}

QList<QAbstractButton*> ZEPSliderDotsControl::dotButtons() const
{
    return m_dots;
}

void ZEPSliderDotsControl::setDotsCount(quint64 count)
{
    _dotsCount = count;
    // Later, not at once: the click of one of them may have led here.
    for (QAbstractButton* old : std::exchange(m_dots, {})) {
        old->hide();
        old->deleteLater();
    }
    for (quint64 i = 0; i < count; ++i) {
        auto* dot = new DotButton(i, this);
        dot->setGeometry(ZEPSliderRules::dotFrame(i).toRect());
        dot->setImage(i == _indexOfHighlightedDot ? _highlightedDotImage : _normalDotImage);
        // The lambda holds the index, not the button; _sliderView is a QPointer, so a click after
        // the view is gone does nothing.
        connect(dot, &QAbstractButton::clicked, this, [this, i] {
            if (_sliderView)
                _sliderView->_dotViewSelected(qint64(i));
        });
        dot->show();
        m_dots << dot;
    }
    // The placement reads _dotsCount, so it must come after the count is stored.
    placeInSliderView();
    // A single dot offers nothing to pick and would only cover the picture.
    setVisible(count > 1);
}

void ZEPSliderDotsControl::placeInSliderView()
{
    if (!_sliderView)
        return;
    setGeometry(
        ZEPSliderRules::dotsFrame(_sliderView->width(), _sliderView->height(), _dotsCount).toRect());
}

void ZEPSliderDotsControl::paintEvent(QPaintEvent*)
{
    if (_dotsCount == 0)
        return;
    // A shade behind the row keeps the dots readable over any picture.
    const QRectF first = ZEPSliderRules::dotFrame(0), last = ZEPSliderRules::dotFrame(_dotsCount - 1);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 70));
    painter.drawRoundedRect(first.united(last), first.height() / 2, first.height() / 2);
}

void ZEPSliderDotsControl::setIndexOfHighlightedDot(quint64 index)
{
    _indexOfHighlightedDot = index;
    // An index beyond the count leaves every dot normal.
    updateImages();
}

void ZEPSliderDotsControl::setNormalDotImage(const QPixmap& image)
{
    _normalDotImage = image;
    updateImages();
}

void ZEPSliderDotsControl::setHighlightedDotImage(const QPixmap& image)
{
    _highlightedDotImage = image;
    updateImages();
}

void ZEPSliderDotsControl::updateImages()
{
    for (QAbstractButton* button : dotButtons()) {
        // The cast holds because m_dots is only ever filled with DotButtons in setDotsCount.
        auto* dot = static_cast<DotButton*>(button);
        dot->setImage(dot->tag() == _indexOfHighlightedDot ? _highlightedDotImage : _normalDotImage);
    }
}
