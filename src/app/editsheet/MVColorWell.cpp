/*
 * Implements a colour swatch button that paints its colour inside a normal tool-button frame. On
 * click it opens a non-modal colour dialog that edits that colour live. The dialog is created on
 * first use and reused while it stays open. It deletes itself on close, and the QPointer then
 * clears. setColor is the single point through which both the dialog and outside callers change
 * the colour.
 */
#include "MVColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

MVColorWell::MVColorWell(QWidget* parent)
    : QToolButton(parent)
{
    // A fixed 36 by 22 size gives a swatch of 26 by 14 after the paint inset.
    setFixedSize(36, 22);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QToolButton::clicked, this, &MVColorWell::openPanel);
}

MVColorWell::~MVColorWell()
{
    delete m_panel;
}

void MVColorWell::setColor(const QColor& color)
{
    // Returning early keeps colorChanged from firing for a repeated colour, which would otherwise
    // set off a watermark refresh each time.
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged(m_color);
}

void MVColorWell::openPanel()
{
    if (!m_panel) {
        // A tool window of its own, so that the sheet under it stays usable.
        m_panel = new QColorDialog(m_color);
        m_panel->setOption(QColorDialog::ShowAlphaChannel);
        // Closing destroys the dialog; the guarded pointer then reads null, so the next click
        // builds a fresh one.
        m_panel->setAttribute(Qt::WA_DeleteOnClose);
        // Each colour picked in the dialog goes straight through setColor, so listeners see every
        // intermediate colour and not just the final one.
        connect(m_panel, &QColorDialog::currentColorChanged, this, &MVColorWell::setColor);
    } else {
        // A reused dialog is resynchronised with the swatch, which may have been changed through
        // setColor meanwhile.
        m_panel->setCurrentColor(m_color);
    }
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
}

void MVColorWell::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    // Inset 5 and 4 pixels: a 36 by 22 button gives a swatch from (5,4) that is 26 wide and 14
    // high.
    const QRect swatch = rect().adjusted(5, 4, -5, -4);
    painter.fillRect(swatch, QBrush(Qt::white, Qt::Dense4Pattern)); // shows through a translucent colour
    painter.fillRect(swatch, m_color);
    painter.setPen(palette().color(QPalette::Mid));
    // Shrunk by one pixel because a one-pixel outline around a QRect otherwise reaches one pixel
    // past its right and bottom edges.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
