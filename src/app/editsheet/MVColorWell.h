#pragma once

#include <QColor>
#include <QPointer>
#include <QToolButton>

class QColorDialog;

// A small button that shows a colour and, when pressed, opens a colour panel
// (not modal) that edits it. Every change of the colour, from the panel or
// from setColor, is announced through the "color" property's signal.
class MVColorWell : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit MVColorWell(QWidget* parent = nullptr);
    ~MVColorWell() override;

    QColor color() const { return m_color; }
    // Announces only a real change.
    void setColor(const QColor& color);

Q_SIGNALS:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openPanel();

    QColor m_color = Qt::white;
    QPointer<QColorDialog> m_panel;
};
