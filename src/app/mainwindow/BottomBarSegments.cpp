/*
 * Maps each bottom-bar segment to a menu command and reuses that command's enabling rule, so the
 * bar and the menu agree.
 */
#include "BottomBarSegments.h"

namespace BottomBarSegments {

MenuCommand commandOf(int segment)
{
    switch (segment) {
    case Delete:
        return MenuCommand::Delete;
    case Clear:
        return MenuCommand::ClearLibrary;
    case Reveal:
        return MenuCommand::Reveal;
    // Any other number maps to Import, so it obeys the import rule.
    default:
        return MenuCommand::Import;
    }
}

bool acceptsClick(int segment, const MenuState& state)
{
    return MenuCommandRules::isEnabled(commandOf(segment), state);
}

bool showsEnabled(int segment, const MenuState& state)
{
    return acceptsClick(segment, state) && (segment == Import || state.mediaCount > 0);
}

} // namespace BottomBarSegments
