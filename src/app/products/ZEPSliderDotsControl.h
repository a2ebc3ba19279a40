#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class ZEPSliderView;

// The row of dots under a slide show, one button per slide; the highlighted
// dot is the slide shown, and a click on a dot asks the show for that slide.
class ZEPSliderDotsControl : public QWidget {
    Q_OBJECT
public:
    explicit ZEPSliderDotsControl(QWidget* parent = nullptr);

    // Rebuilds the buttons (button i has tag i) and places the row in the
    // slide show.
    void setDotsCount(quint64 count);
    quint64 dotsCount() const { return _dotsCount; }
    void setIndexOfHighlightedDot(quint64 index);
    quint64 indexOfHighlightedDot() const { return _indexOfHighlightedDot; }

    // Places the row centred near the bottom of the slide show.
    void placeInSliderView();

    QPixmap normalDotImage() const { return _normalDotImage; }
    void setNormalDotImage(const QPixmap& image);
    QPixmap highlightedDotImage() const { return _highlightedDotImage; }
    void setHighlightedDotImage(const QPixmap& image);
    ZEPSliderView* sliderView() const { return _sliderView; }
    void setSliderView(ZEPSliderView* view) { _sliderView = view; }

    QList<QAbstractButton*> dotButtons() const;
    // The dots drawn when no picture is set.
    static QPixmap drawnDot(bool highlighted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateImages();

    QPixmap _normalDotImage;
    QPixmap _highlightedDotImage;
    quint64 _dotsCount = 0;
    quint64 _indexOfHighlightedDot = 0;
    QPointer<ZEPSliderView> _sliderView;
    QList<QAbstractButton*> m_dots;
};
