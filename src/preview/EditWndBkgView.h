#pragma once

#include <QWidget>

// The edit window's plain background: light grey (white 0.8), opaque.
class EditWndBkgView : public QWidget {
    Q_OBJECT
public:
    explicit EditWndBkgView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
