#pragma once

#include <QImage>
#include <QWidget>

// The picture behind the full-screen controls: the interface image
// "PlayCtlBkg" stretched over the whole view, drawn over what lies beneath at
// full opacity.
class ColorBkgView : public QWidget {
    Q_OBJECT
public:
    explicit ColorBkgView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};
