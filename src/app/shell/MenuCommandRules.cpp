/*
 * Decides whether each command may run from a snapshot of the window's state, in one switch. A
 * sheet, or the full-screen preview, blocks most main-window commands, and media count or
 * selection gates the commands that act on items.
 */
#include "MenuCommandRules.h"

bool MenuCommandRules::isEnabled(MenuCommand command, const MenuState& s)
{
    switch (command) {
    case MenuCommand::Convert:
    case MenuCommand::Trim:
        // Unlike the other item commands, these ignore full screen.
        return s.mediaCount > 0 && !s.sheetUp;
    case MenuCommand::About:
    case MenuCommand::Preferences:
    case MenuCommand::Feedback:
    case MenuCommand::MoreProducts:
    case MenuCommand::Quit:
        return true;
    case MenuCommand::Website:
    case MenuCommand::Help:
        return s.hasWebsite;
    case MenuCommand::Rate:
        return s.hasStorePage;
    case MenuCommand::Delete:
    case MenuCommand::Settings:
    case MenuCommand::Rename:
    case MenuCommand::ClearLibrary:
        // With mediaCount 3 and a selection, full screen gives false; the same state without it
        // gives true.
        if (s.sheetUp || s.fullScreen)
            return false;
        return s.mediaCount > 0 && s.hasSelection;
    case MenuCommand::Import:
    case MenuCommand::ImportFolder:
    case MenuCommand::Reveal:
    case MenuCommand::Stop:
        return !s.sheetUp && !s.fullScreen;
    case MenuCommand::PlayPause:
    case MenuCommand::PlayFromStart:
    case MenuCommand::PlayPrevious:
    case MenuCommand::PlayNext:
        return !s.sheetUp && !s.fullScreen && s.mediaCount > 0;
    case MenuCommand::FullScreen:
        // Also while it hides the window: the way back out stays open.
        return !s.sheetUp;
    case MenuCommand::SnapShot:
        return !s.sheetUp && !s.fullScreen && s.snapshotReady;
    }
    // Reached only for a value the switch does not name.
    return false;
}
