#pragma once

#include <QWidget>

// Whether the user is in the field: its window's focus (the widget that
// takes the typing, also while the window is in the background) is the
// field or lies inside it, as in a spin box or a field of several parts.
inline bool userIsInField(const QWidget* field)
{
    if (!field)
        return false;
    const QWidget* focus = field->window()->focusWidget();
    return focus && (focus == field || field->isAncestorOf(focus));
}
