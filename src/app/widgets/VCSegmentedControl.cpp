/*
 * A row of QToolButtons in a QButtonGroup whose ids are the segment indexes, with m_widths
 * parallel to m_buttons. layoutSegments places the buttons by hand after each width change and
 * resize. Selection and enabling go through the group's id lookup, so an out-of-range index is
 * ignored.
 */
#include "VCSegmentedControl.h"

#include <QButtonGroup>
#include <QToolButton>

#include <cmath>

VCSegmentedControl::VCSegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(titles.at(i));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_group->addButton(button, i);
        m_buttons << button;
        // A width of 0 marks a segment that shares the free width.
        m_widths << 0.0;
    }
    if (!m_buttons.isEmpty())
        m_buttons.first()->setChecked(true);
    // The ignored horizontal policy lets the owner set any width; the hint is only advice.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(m_group, &QButtonGroup::idClicked, this, &VCSegmentedControl::segmentClicked);
    layoutSegments();
}

void VCSegmentedControl::setMomentary(bool momentary)
{
    // The group is made non-exclusive first, so every button can be unchecked. Momentary buttons
    // are not checkable, so clicks still emit idClicked but leave selectedSegment at -1. Going
    // back selects the first segment.
    m_group->setExclusive(!momentary);
    for (QAbstractButton* button : std::as_const(m_buttons)) {
        button->setChecked(false);
        button->setCheckable(!momentary);
    }
    if (!momentary && !m_buttons.isEmpty())
        m_buttons.first()->setChecked(true);
}

void VCSegmentedControl::setSegmentEnabled(int segment, bool enabled)
{
    if (QAbstractButton* button = m_group->button(segment))
        button->setEnabled(enabled);
}

bool VCSegmentedControl::isSegmentEnabled(int segment) const
{
    const QAbstractButton* button = m_group->button(segment);
    return button && button->isEnabled();
}

int VCSegmentedControl::segmentCount() const
{
    return int(m_buttons.size());
}

int VCSegmentedControl::selectedSegment() const
{
    return m_group->checkedId();
}

void VCSegmentedControl::setSelectedSegment(int segment)
{
    if (QAbstractButton* button = m_group->button(segment))
        button->setChecked(true);
}

void VCSegmentedControl::setWidthForSegment(double width, int segment)
{
    if (segment < 0 || segment >= m_widths.size())
        return;
    // A negative, zero, NaN or infinite width becomes 0, so the segment shares the free width
    // again.
    m_widths[segment] = std::isfinite(width) && width > 0 ? width : 0.0;
    layoutSegments();
    updateGeometry();
}

double VCSegmentedControl::widthForSegment(int segment) const
{
    return segment >= 0 && segment < m_widths.size() ? m_widths.at(segment) : 0.0;
}

QAbstractButton* VCSegmentedControl::segmentButton(int segment) const
{
    return segment >= 0 && segment < m_buttons.size() ? m_buttons.at(segment) : nullptr;
}

QSize VCSegmentedControl::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QSize hint = m_buttons.at(i)->sizeHint();
        // An unsized segment counts at its button's own hint; a fixed width is rounded up, so 40.2
        // gives 41.
        width += m_widths.at(i) > 0 ? int(std::ceil(m_widths.at(i))) : hint.width();
        height = std::max(height, hint.height());
    }
    return {width, height};
}

QSize VCSegmentedControl::minimumSizeHint() const
{
    // The owner decides the widths; never hold a window open by our own.
    return {0, sizeHint().height()};
}

void VCSegmentedControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSegments();
}

void VCSegmentedControl::layoutSegments()
{
    double given = 0;
    int unsized = 0;
    for (double w : m_widths) {
        given += w;
        unsized += w > 0 ? 0 : 1;
    }
    // The leftover is split among the unsized segments, and is 0 when the fixed widths exceed the
    // control: a width of 300 with one fixed 100 and two unsized gives 100 each.
    const double share = unsized > 0 ? std::max(0.0, width() - given) / unsized : 0.0;
    // Edges are rounded from the running total, so fractional widths still
    // tile the control without gaps and differ by at most one pixel.
    double edge = 0;
    for (int i = 0; i < m_buttons.size(); ++i) {
        const double w = m_widths.at(i) > 0 ? m_widths.at(i) : share;
        // Three shares of 33.33 put the edges at 0, 33, 67 and 100, so the widths are 33, 34 and
        // 33.
        const int left = int(std::lround(edge));
        edge += w;
        const int right = int(std::lround(edge));
        m_buttons.at(i)->setGeometry(left, 0, right - left, height());
    }
}
