#pragma once

// Which commands of the menus, buttons and shortcuts may run. Kept apart from
// the widgets so that every state of the window can be checked as a table.
enum class MenuCommand {
    // The menu controller's own commands.
    Convert,
    Trim,
    About,
    // The main window's commands.
    Import,
    ImportFolder,
    Delete,
    Settings,
    Rename,
    ClearLibrary,
    Reveal,
    // The main window's preview.
    PlayPause,
    PlayFromStart,
    Stop,
    PlayPrevious,
    PlayNext,
    FullScreen,
    SnapShot,
    // Application commands, always available unless their address is unset.
    Preferences,
    Feedback,
    Website,
    Help,
    Rate,
    MoreProducts,
    Quit,
};

struct MenuState {
    int mediaCount = 0;
    bool hasSelection = false;
    bool sheetUp = false;    // a sheet on the main window: loading, queue, edit, format
    bool fullScreen = false; // the full-screen preview hides the main window
    bool hasWebsite = false; // the web-site address is set (https)
    bool hasStorePage = false;
    bool snapshotReady = false; // a picture of the previewed video item is on screen
};

class MenuCommandRules {
public:
    static bool isEnabled(MenuCommand command, const MenuState& state);
};
