#pragma once

#include <memory>

class FileChooser;
class MVPreferGeneralViewCtl;
class MVPreferencesWindow;
class MVTrustedPathViewCtl;
class Workspace;

// The preferences as the application builds them at launch: the general
// pane, then the trusted-folder pane, in a hidden window titled
// "Preferences". Building selects the trusted pane and then the general one,
// so the stored trusted folders are resolved at launch.
class AppPreferences {
public:
    AppPreferences(FileChooser* chooser, Workspace* workspace);
    ~AppPreferences();
    AppPreferences(const AppPreferences&) = delete;
    AppPreferences& operator=(const AppPreferences&) = delete;

    MVPreferencesWindow* window() const { return m_window.get(); }
    MVPreferGeneralViewCtl* generalPane() const { return m_general.get(); }
    MVTrustedPathViewCtl* trustedPane() const { return m_trusted.get(); }

private:
    std::unique_ptr<MVPreferGeneralViewCtl> m_general;
    std::unique_ptr<MVTrustedPathViewCtl> m_trusted;
    // Last, so that it goes first and takes the panes' views with it.
    std::unique_ptr<MVPreferencesWindow> m_window;
};
