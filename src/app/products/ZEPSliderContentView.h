#pragma once

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

// Holds the slide on screen and animates the change from one slide to the
// next: while a transition runs, both slides are painted from pictures taken
// at its start, moved or faded by the style; then the new slide shows itself.
class ZEPSliderContentView : public QWidget {
    Q_OBJECT
public:
    explicit ZEPSliderContentView(QWidget* parent = nullptr);

    // Puts slide in place of the one shown. With a duration above zero and a
    // slide shown before, the change is animated in the given style.
    void replaceSlide(QWidget* slide, int style, int durationMs);
    QWidget* slide() const { return m_slide; }

    // The running or last transition (tests read its duration).
    const QVariantAnimation* animation() const { return &m_animation; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }
    // Ends a running transition at once.
    void finishTransition();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_slide;
    QPixmap m_from;
    QPixmap m_to;
    int m_style = 0;
    QVariantAnimation m_animation;
};
