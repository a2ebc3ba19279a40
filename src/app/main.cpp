// Velmo Converter: the application.
#include "AlertPresenter.h"
#include "AppController.h"
#include "AppPreferences.h"
#include "ConvertWndCtl.h"
#include "FileChooser.h"
#include "GlobalFun.h"
#include "InstanceChannel.h"
#include "MVMediaInfo.h"
#include "MVPreferencesWindow.h"
#include "MVThreadReaper.h"
#include "MVTrustedPathViewCtl.h"
#include "MacAppHelper.h"
#include "MainTableView.h"
#include "MainWndController.h"
#include "QuitSignalWatcher.h"
#include "TCRWndController.h"
#include "TolvaneAppDelegate.h"
#include "Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenuBar>
#include <QSessionManager>

// Destroyed in reverse order at the end of main, the reaper guard goes before the QApplication it
// was declared after, and each service local here outlives the windows and delegate declared below
// it.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Player threads still ending are joined before the application goes.
    MVThreadReaper::Guard playerThreads;
    QApplication::setApplicationName(GlobalFun::getProductName());
    QApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.velmo.VelmoConverter"));
    // Closing the main window leaves the application running.
    QApplication::setQuitOnLastWindowClosed(false);
    QIcon icon;
    for (int size : {48, 128, 256})
        icon.addFile(QStringLiteral(":/app/icons/org.velmo.VelmoConverter-%1.png").arg(size));
    QApplication::setWindowIcon(icon);

    // Paths made absolute here, in this launch's own working folder.
    QStringList paths;
    // mid(1) drops the program's own path, so only the user's arguments become paths, and a plain
    // launch leaves the list empty.
    const QStringList args = QApplication::arguments().mid(1);
    for (const QString& arg : args)
        paths << QFileInfo(arg).absoluteFilePath();

    // A second launch hands its paths (or a bare "show yourself") to the
    // running instance and ends.
    InstanceChannel channel;
    // Listening fails when another instance already holds the channel. This launch ends only when
    // that instance is found running and accepts the paths within the given timeout; otherwise it
    // goes on as a full instance, even though it is not the one listening.
    if (!channel.listen() && channel.otherInstanceRunning() && InstanceChannel::sendToRunningInstance(paths, 5000))
        return 0;

    // FFmpeg is set up only after the hand-off check, so a launch that merely forwards its paths
    // never initialises it.
    FFMpegInit();
    MessageBoxAlertPresenter alerts;
    DesktopWorkspace workspace;
    DialogFileChooser chooser;
    // The services hold pointers to these three locals, which are declared before every window
    // that uses them and so are destroyed after those windows.
    MainWndServices services{&alerts, &workspace, &chooser};

    MainWndController main(services);
    MacAppHelper helper(&workspace);
    AppController controller(&main, &helper);
    TolvaneAppDelegate delegate(&main, &alerts);
    controller.buildMenus(main.menuBar());
    helper.setWindowTitleToProductName(&main);

    AppPreferences preferences(&chooser, &workspace);
    // Closing the window because of a quit keeps the panes' edits out.
    preferences.window()->setQuittingCheck([&delegate] { return delegate.isQuitting(); });
    QObject::connect(&controller, &AppController::preferencesRequested, preferences.window(),
                     &MVPreferencesWindow::showWindow);
    QObject::connect(&main, &MainWndController::folderAdded, preferences.trustedPane(),
                     &MVTrustedPathViewCtl::addToBookmarkWithPath);

    QObject::connect(main.tableView(), &MyTableView::onlineHelpClicked, &helper, &MacAppHelper::helpClicked);
    QObject::connect(&controller, &AppController::convertWindowCreated, &delegate,
                     [&delegate](ConvertWndCtl* window) { delegate.setConvertQueue(window->queueConvertTask()); });
    QObject::connect(&controller, &AppController::tcrWindowCreated, &delegate, [&delegate](TCRWndController* window) {
        window->setQuittingCheck([&delegate] { return delegate.isQuitting(); });
    });
    // The menu's quit, the watcher's quitRequested and the session manager's commitDataRequest all
    // go to the delegate's requestQuit, so that one method decides how quitting proceeds.
    QObject::connect(&controller, &AppController::quitRequested, &delegate, &TolvaneAppDelegate::requestQuit);
    QuitSignalWatcher quitSignals;
    QObject::connect(&quitSignals, &QuitSignalWatcher::quitRequested, &delegate, &TolvaneAppDelegate::requestQuit);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate, [&delegate](QSessionManager&) {
        delegate.requestQuit();
    });
    // Paths from a second launch first bring the window back and only then open, as if this
    // instance had been reopened with them.
    QObject::connect(&channel, &InstanceChannel::pathsReceived, &delegate, [&delegate](const QStringList& received) {
        delegate.applicationShouldHandleReopen();
        delegate.applicationOpenFiles(received);
    });
    QObject::connect(&channel, &InstanceChannel::showRequested, &delegate,
                     &TolvaneAppDelegate::applicationShouldHandleReopen);

    // Launch preparation runs before the window shows, and command-line paths open only once it is
    // visible.
    delegate.applicationWillFinishLaunching();
    main.show();
    if (!paths.isEmpty())
        delegate.applicationOpenFiles(paths);
    helper.scheduleProductsAtLaunch();
    // Quitting on last window closed is off, so closing the main window alone does not make exec
    // return.
    return app.exec();
}
