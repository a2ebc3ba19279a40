/*
 * Default handlers for every tool: a button press or double-click sets clicking, a release clears
 * it, and moves, drags and drawing do nothing.
 */
#include "XeeTool.h"

XeeTool::XeeTool(XeeToolHost* view)
    : m_view(view)
{
}

void XeeTool::mouseDownAt(QPointF /*p*/)
{
    clicking = true;
}

void XeeTool::mouseUpAt(QPointF /*p*/)
{
    clicking = false;
}

void XeeTool::mouseDoubleClickedAt(QPointF /*p*/)
{
    clicking = true;
}

void XeeTool::mouseMovedToRelative(QPointF /*p*/, QPointF /*delta*/) {}

void XeeTool::mouseDraggedToRelative(QPointF /*p*/, QPointF /*delta*/) {}

void XeeTool::draw(QPainter& /*painter*/) {}
