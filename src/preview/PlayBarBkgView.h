#pragma once

#include <QImage>
#include <QWidget>

// The play bar's background: the interface picture "SubBtnPic" stretched
// over the whole view.
class PlayBarBkgView : public QWidget {
    Q_OBJECT
public:
    explicit PlayBarBkgView(QWidget* parent = nullptr);

    // The picture it draws (null when the resource is missing).
    static QImage subBtnPic();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};
