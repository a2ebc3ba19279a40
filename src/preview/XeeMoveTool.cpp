/*
 * Drags are ignored; the cursor is a closed hand while a button is down, otherwise an open hand.
 */
#include "XeeMoveTool.h"

void XeeMoveTool::mouseDraggedToRelative(QPointF /*p*/, QPointF /*delta*/) {}

std::optional<Qt::CursorShape> XeeMoveTool::cursor() const
{
    return clicking ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
}
