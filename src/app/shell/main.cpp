// Velmo Converter: the application.
#include "AlertPresenter.h"
#include "AllocatorTuning.h"
#include "AppController.h"
#include "AppPreferences.h"
#include "ConvertOutputFile.h"
#include "ConvertWndCtl.h"
#include "FileChooser.h"
#include "FileHelper.h"
#include "GlobalFun.h"
#include "InstanceChannel.h"
#include "KTMediaAdder.h"
#include "KTMediaLoader.h"
#include "MVMediaInfo.h"
#include "MVPreferGeneralViewCtl.h"
#include "MVPreferencesWindow.h"
#include "MVThreadReaper.h"
#include "MVTrustedPathViewCtl.h"
#include "MacAppHelper.h"
#include "MainTableView.h"
#include "MainWndController.h"
#include "ProcessExitGuard.h"
#include "QuitSignalWatcher.h"
#include "TCRWndController.h"
#include "TolvaneAppDelegate.h"
#include "Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    AllocatorTuning::apply();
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

    // The file arguments as the system spells them (Qt took its own options
    // out of argv), made absolute here, in this launch's own working folder.
    QList<QByteArray> launchPaths;
    for (int i = 1; i < argc; ++i)
        launchPaths << InstanceChannel::absoluteNativePath(QByteArray(argv[i]));

    // A second launch hands its paths (or a bare "show yourself") to the
    // running instance and ends. An instance that holds the channel but does
    // not answer gets no second window beside it: this launch says so and ends.
    // A listener that became another user's after listen() found it ours
    // hears nothing, and this launch opens its own window, as it does when
    // listen() finds it so.
    InstanceChannel channel;
    if (!channel.listen() && channel.otherInstanceRunning()) {
        bool listenerNotOurs = false;
        if (InstanceChannel::sendNativeToRunningInstance(launchPaths, InstanceChannel::kDefaultPeerTimeoutMs,
                                                         InstanceChannel::defaultSocketFolder(), &listenerNotOurs))
            return 0;
        if (!listenerNotOurs) {
            std::fprintf(stderr, "velmo: another instance holds the instance channel but did not answer within %d s; "
                                 "this launch ends\n",
                         InstanceChannel::kDefaultPeerTimeoutMs / 1000);
            return 1;
        }
    }
    // Names that are not valid UTF-8 are listed as failed with the others.
    QList<KTMediaAddFailure> unusable;
    const QStringList paths = KTMediaAdder::carriedPaths(launchPaths, &unusable);

    FFMpegInit();
    // Thumbnails for the sharpest screen there is.
    qreal pixelsPerPoint = 1.0;
    for (const QScreen* screen : QGuiApplication::screens())
        pixelsPerPoint = std::max(pixelsPerPoint, screen->devicePixelRatio());
    KTMediaLoader::setPixelsPerPoint(pixelsPerPoint);
    MessageBoxAlertPresenter alerts;
    DesktopWorkspace workspace;
    DialogFileChooser chooser;
    MainWndServices services{&alerts, &workspace, &chooser};

    MainWndController main(services);
    // Unfinished outputs of runs that were killed go, off the window's thread:
    // their marks are read file by file, and an output folder may hold many
    // thousands. A conversion of this run may start meanwhile; its own files
    // name a live owner and are never taken for left-overs.
    QThreadPool::globalInstance()->start([] { ConvertOutputFile::removeLeftoversInOutputFolders(); });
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
    main.followPreferences(preferences.generalPane());
    QObject::connect(&main, &MainWndController::folderAdded, preferences.trustedPane(),
                     &MVTrustedPathViewCtl::addToBookmarkWithPath);

    QObject::connect(main.tableView(), &MyTableView::onlineHelpClicked, &helper, &MacAppHelper::helpClicked);
    QObject::connect(&controller, &AppController::convertWindowCreated, &delegate,
                     [&delegate](ConvertWndCtl* window) { delegate.setConvertQueue(window->queueConvertTask()); });
    QObject::connect(&controller, &AppController::tcrWindowCreated, &delegate, [&delegate](TCRWndController* window) {
        window->setQuittingCheck([&delegate] { return delegate.isQuitting(); });
    });
    QObject::connect(&controller, &AppController::quitRequested, &delegate, &TolvaneAppDelegate::requestQuit);
    QuitSignalWatcher quitSignals;
    delegate.listenToQuitSignals(&quitSignals);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate, [&delegate](QSessionManager&) {
        delegate.requestQuit();
    });
    QObject::connect(&channel, &InstanceChannel::pathsReceived, &delegate,
                     [&delegate](const QStringList& received, const QList<QByteArray>& uncarried,
                                 const QList<KTMediaAddFailure>& refused) {
                         // Named in the load-failure alert with the others, as
                         // at the first launch.
                         QList<KTMediaAddFailure> failures;
                         KTMediaAdder::carriedPaths(uncarried, &failures);
                         failures += refused;
                         delegate.applicationShouldHandleReopen();
                         delegate.applicationOpenFiles(received, failures);
                     });
    QObject::connect(&channel, &InstanceChannel::showRequested, &delegate,
                     &TolvaneAppDelegate::applicationShouldHandleReopen);

    delegate.applicationWillFinishLaunching();
    main.show();
    if (!paths.isEmpty() || !unusable.isEmpty())
        delegate.applicationOpenFiles(paths, unusable);
    helper.scheduleProductsAtLaunch();

    // Whatever ends the process from here on (also an exit() called inside a
    // library), the conversions end first.
    QObject::connect(&controller, &AppController::convertWindowCreated, &controller,
                     [](ConvertWndCtl* window) { ProcessExitGuard::watchQueue(window->queueConvertTask()); });
    FileHelper::temporaryFolder(); // made now, so that it outlives the hook
    ProcessExitGuard::install();
    return app.exec();
}
