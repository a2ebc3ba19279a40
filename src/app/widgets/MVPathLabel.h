#pragma once

#include <QLabel>

// A label for a folder path: the whole path is its text and tooltip, and it
// shows as much as fits, with the middle left out.
class MVPathLabel : public QLabel {
    Q_OBJECT
public:
    explicit MVPathLabel(QWidget* parent = nullptr);

    void setPath(const QString& path);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
