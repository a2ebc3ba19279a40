/*
 * A label that keeps the full path as its text and tooltip, but paints it elided in the middle to
 * its contents width.
 */
#include "MVPathLabel.h"

#include <QPainter>
#include <QStyle>

MVPathLabel::MVPathLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void MVPathLabel::setPath(const QString& path)
{
    setText(path);
    setToolTip(path);
}

QSize MVPathLabel::minimumSizeHint() const
{
    // It may shrink to about eight average characters, and its hint below caps at forty, so a long
    // path never widens its layout.
    return {fontMetrics().averageCharWidth() * 8, QLabel::minimumSizeHint().height()};
}

QSize MVPathLabel::sizeHint() const
{
    const QSize hint = QLabel::sizeHint();
    return {std::min(hint.width(), fontMetrics().averageCharWidth() * 40), hint.height()};
}

void MVPathLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}
