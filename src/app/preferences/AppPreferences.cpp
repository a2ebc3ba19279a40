/*
 * Owns the two preference panes and the window built over them, in that order, so that the window
 * is destroyed before the panes.
 */
#include "AppPreferences.h"

#include "MVPreferGeneralViewCtl.h"
#include "MVPreferencesWindow.h"
#include "MVTrustedPathViewCtl.h"

#include <QCoreApplication>

AppPreferences::AppPreferences(FileChooser* chooser, Workspace* workspace)
    : m_general(std::make_unique<MVPreferGeneralViewCtl>(chooser, workspace))
    , m_trusted(std::make_unique<MVTrustedPathViewCtl>(chooser))
{
    m_window = std::make_unique<MVPreferencesWindow>(
        QList<MVPreferencePane*>{m_general.get(), m_trusted.get()},
        QCoreApplication::translate("AppPreferences", "Preferences"));
    // Selecting index 1 and then 0 leaves the general pane selected.
    m_window->selectControllerAtIndex(1);
    m_window->selectControllerAtIndex(0);
}

AppPreferences::~AppPreferences() = default;
