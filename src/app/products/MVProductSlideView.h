#pragma once

#include <QImage>
#include <QWidget>

// A slide of the product window: the product's picture, scaled to fit and
// centred on black. Without a picture (none yet, or none to have) it is black.
class MVProductSlideView : public QWidget {
    Q_OBJECT
public:
    explicit MVProductSlideView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    QImage image() const { return m_image; }
    // Whether its picture is still to be asked for: not while one is on its
    // way, nor once one came or none can come.
    bool wantsPicture() const { return m_wantsPicture; }
    void setWantsPicture(bool wants) { m_wantsPicture = wants; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    bool m_wantsPicture = true;
};
