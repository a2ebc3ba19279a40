#include "AppPreferences.h"
#include "MVPreferGeneralViewCtl.h"
#include "MVPreferencesWindow.h"
#include "MVTrustedPathViewCtl.h"
#include "MainWndController.h"
#include "PreferencesTestSupport.h"
#include "TolvaneAppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace prefstest;

namespace {

class SilentAlerts : public AlertPresenter {
public:
    void present(QWidget*, const Alert&, Answer answer) override
    {
        if (answer)
            answer(0);
    }
};

} // namespace

// At launch the window is built hidden with the general pane, then the
// trusted pane, and shows the general one; the trusted pane has loaded, so
// the stored folders are already resolved, and nothing is committed (a
// folder missing for now stays stored).
TEST(AppPreferences, BuiltAtLaunch)
{
    testsupport::SettingsSandbox sandbox;
    const QString a = folder(sandbox, "a"), unplugged = sandbox.path("unplugged");
    defaults().setObject(key(SettingsKeys::BookmarksKey), QStringList{unplugged, a});
    FolderChooser chooser;
    RecordingWorkspace workspace;
    AppPreferences prefs(&chooser, &workspace);

    MVPreferencesWindow* window = prefs.window();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Preferences");
    QStringList ids, labels;
    for (MVPreferencePane* pane : window->viewControllers())
        ids << pane->identifier();
    for (QAction* action : window->toolbar()->actions())
        labels << action->text();
    EXPECT_EQ(ids, (QStringList{"General", "TrustedViewController"}));
    EXPECT_EQ(labels, (QStringList{"General", "Trusted Paths"}));
    EXPECT_EQ(window->indexOfSelectedController(), 0);
    EXPECT_TRUE(prefs.trustedPane()->isViewLoaded());
    EXPECT_EQ(prefs.trustedPane()->aryItems(), QStringList{a});
    EXPECT_EQ(MVTrustedPathViewCtl::sharedInstance(), prefs.trustedPane());
    EXPECT_EQ(bookmarks(), (QStringList{unplugged, a}));
}

// A folder removed from the trusted list leaves the setting when the window
// closes, but not when the application quits with the window open.
TEST(AppPreferences, RemovedFolderIsDroppedOnCloseNotOnQuit)
{
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "close");
        testsupport::SettingsSandbox sandbox;
        const QString a = folder(sandbox, "a"), b = folder(sandbox, "b");
        defaults().setObject(key(SettingsKeys::BookmarksKey), QStringList{a, b});
        SilentAlerts alerts;
        FolderChooser chooser;
        RecordingWorkspace workspace;
        MainWndController main(MainWndServices{&alerts, &workspace, &chooser});
        TolvaneAppDelegate delegate(&main, &alerts);
        // What the event loop's end does to the windows.
        delegate.setQuitAction([] { QApplication::closeAllWindows(); });
        AppPreferences prefs(&chooser, &workspace);
        MVPreferencesWindow* window = prefs.window();
        window->setQuittingCheck([&delegate] { return delegate.isQuitting(); });

        window->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QTest::mouseClick(window->toolbar()->widgetForAction(window->findChild<QAction*>("TrustedViewController")),
                          Qt::LeftButton);
        ASSERT_EQ(window->indexOfSelectedController(), 1);
        auto* table = window->findChild<QListWidget*>("_tableView");
        ASSERT_TRUE(table && table->isVisible());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0)).center());
        QTest::mouseClick(window->findChild<QPushButton*>("btnRemoveFolder"), Qt::LeftButton);
        EXPECT_EQ(prefs.trustedPane()->aryItems(), QStringList{b});

        if (quit)
            delegate.requestQuit();
        else
            window->close();
        EXPECT_FALSE(window->isVisible());
        reopenFromDisk(sandbox);
        EXPECT_EQ(bookmarks(), quit ? (QStringList{a, b}) : QStringList{b});
    }
}

// Opening Preferences and closing it with its key leaves the stored output
// folder as it was, whatever became of the folder since the pane loaded at
// launch; the field shows it whenever it can be used as the pane is shown,
// else the default folder the files then go to.
TEST(AppPreferences, AStoredFolderSurvivesOpeningAndClosing)
{
    const struct {
        const char* what;
        bool atLaunch;  // the folder exists when the pane loads
        bool whenShown; // and when Preferences is opened
    } cases[] = {
        {"there all along", true, true},
        {"appears after the pane loaded (a disk mounted late)", false, true},
        {"still missing", false, false},
        {"gone after the pane loaded", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::SettingsSandbox sandbox;
        const QString video = sandbox.path("disk/video");
        if (c.atLaunch) {
            ASSERT_TRUE(QDir().mkpath(video));
        }
        defaults().setObject(key(SettingsKeys::AppVideoOutputFolderKey), video);
        FolderChooser chooser;
        RecordingWorkspace workspace;
        AppPreferences prefs(&chooser, &workspace);
        ASSERT_TRUE(prefs.generalPane()->isViewLoaded());
        if (c.whenShown) {
            ASSERT_TRUE(QDir().mkpath(video));
        } else {
            ASSERT_TRUE(QDir(sandbox.path("disk")).removeRecursively());
        }

        MVPreferencesWindow* window = prefs.window();
        window->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        auto* field = window->findChild<QLineEdit*>("_lblVideoPath");
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), c.whenShown ? video : GlobalRes::defaultVideoPath());
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        EXPECT_FALSE(window->isVisible());
        reopenFromDisk(sandbox);
        EXPECT_EQ(defaults().stringForKey(key(SettingsKeys::AppVideoOutputFolderKey)), video);
    }
}
