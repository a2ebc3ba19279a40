#pragma once

#include <QImage>
#include <QWidget>

class MyImageViewDelegate;

// Shows a picture centred, shrunk in proportion when it does not fit and
// never enlarged, and tells its delegate after every change of the picture.
class MyImageView : public QWidget {
    Q_OBJECT
public:
    explicit MyImageView(QWidget* parent = nullptr);

    QImage image() const { return m_image; }
    // Stores the picture, repaints, then tells the delegate.
    void setImage(const QImage& image);

    // Not owned: a delegate that goes away first must be cleared here.
    MyImageViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(MyImageViewDelegate* delegate) { m_delegate = delegate; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    MyImageViewDelegate* m_delegate = nullptr;
};
