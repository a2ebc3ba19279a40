#pragma once

#include "MenuCommandRules.h"

// The main window's bottom bar of commands: its segments, the menu command
// each stands for and when each may be clicked. Kept apart from the widgets
// so that the rules read as a table.
namespace BottomBarSegments {

enum Segment { Import = 0, Delete = 1, Clear = 2, Reveal = 3 };
constexpr Segment kAll[] = {Import, Delete, Clear, Reveal};

// The menu command a segment stands for, and obeys the rules of.
MenuCommand commandOf(int segment);
// A click does something only when the segment's command may run.
bool acceptsClick(int segment, const MenuState& state);
// How a segment shows: as its command, and, but for the import, only while
// the list has items.
bool showsEnabled(int segment, const MenuState& state);

} // namespace BottomBarSegments
