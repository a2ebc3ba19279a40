/*
 * Builds the menu bar's actions, keeps their enabled state in step with the main window, and opens
 * the about box, the conversion queue window and the trim sheet. Every action is made through
 * addAction, which records it in m_actions under its command and, for all but Full Screen,
 * connects leaving full screen ahead of the command's own slot. validateMenuItems then enables
 * each recorded action from MenuCommandRules and the main window's menu state, and runs again on
 * every commandStateChanged; until buildMenus has run, m_actions is empty and it only sets the
 * Convert button. The queue window and trim sheet are made on first use, announced by a signal and
 * reused; showing either sets the main window's sheet flag, and their finished signals clear it.
 */
#include "AppController.h"

#include "ConvertWndCtl.h"
#include "GlobalFun.h"
#include "GlobalRes.h"
#include "MacAppHelper.h"
#include "MainPreviewCtl.h"
#include "MainTableView.h"
#include "PlayerBoxView.h"
#include "MVPathLabel.h"
#include "MainWndController.h"
#include "MediaListModel.h"
#include "SettingsKeys.h"
#include "TCRWndController.h"
#include "UserDefaults.h"
#include "WindowFit.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <QVBoxLayout>

AppController::AppController(MainWndController* main, MacAppHelper* helper, QObject* parent)
    : QObject(parent)
    , wndCtlMain(main)
    , m_helper(helper)
{
    // Re-evaluates every action and the Convert button each time the main window reports that its
    // command state changed.
    connect(wndCtlMain, &MainWndController::commandStateChanged, this, &AppController::validateMenuItems);
    // The Convert button and the Convert menu item share convertDown, so both stop on an empty
    // list or a sheet that is up. The button does not pass through leaveFullScreenForCommand.
    connect(wndCtlMain->btnConvert(), &QPushButton::clicked, this, &AppController::convertDown);
}

// The command's int value is the key in m_actions, and the returned action is for the caller to
// connect to the command's handler. QHash::insert replaces an earlier action under the same key,
// so a command added twice would leave only its last action under validateMenuItems' control.
QAction* AppController::addAction(QMenu* menu, MenuCommand command, const QString& title, const QString& objectName,
                                  const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(title);
    action->setObjectName(objectName);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    m_actions.insert(int(command), action);
    // Connected before the command's own slot, so it runs first.
    if (command != MenuCommand::FullScreen)
        connect(action, &QAction::triggered, this, &AppController::leaveFullScreenForCommand);
    return action;
}

// A null preview controller is allowed and simply does nothing; nothing happens either when the
// preview is not in full screen.
void AppController::leaveFullScreenForCommand()
{
    // A command given in full screen shows its window, question or list over
    // the main window: the full-screen picture gives way to it first.
    MainPreviewCtl* preview = wndCtlMain->previewCtl();
    if (preview && preview->isInFullscreenMode())
        preview->fullscreenDown();
}

void AppController::buildMenus(QMenuBar* bar)
{
    // Read once and used for the Quit, Help, Rate and About titles.
    const QString product = GlobalFun::getProductName();
    QMenu* file = bar->addMenu(tr("&File"));
    connect(addAction(file, MenuCommand::Import, tr("Add Files…"), QStringLiteral("actionImport"), QKeySequence::Open),
            &QAction::triggered, wndCtlMain, &MainWndController::importMediaDown);
    connect(addAction(file, MenuCommand::ImportFolder, tr("Add Folder…"), QStringLiteral("actionImportFolder"),
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)),
            &QAction::triggered, wndCtlMain, &MainWndController::importFolderDown);
    file->addSeparator();
    connect(addAction(file, MenuCommand::Convert, tr("Convert"), QStringLiteral("actionConvert"),
                      QKeySequence(Qt::CTRL | Qt::Key_Return)),
            &QAction::triggered, this, &AppController::convertDown);
    connect(addAction(file, MenuCommand::Reveal, tr("Show in Folder"), QStringLiteral("actionReveal"),
                      QKeySequence(Qt::CTRL | Qt::Key_R)),
            &QAction::triggered, wndCtlMain, &MainWndController::revealFinderDown);
    file->addSeparator();
    // QuitRole and, further down, AboutRole let Qt move these two items into the application menu
    // on macOS, where the platform expects them.
    QAction* quit = addAction(file, MenuCommand::Quit, tr("Quit %1").arg(product), QStringLiteral("actionQuit"),
                              QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    // Quit only emits quitRequested; whatever listens to that signal decides how the application
    // ends.
    connect(quit, &QAction::triggered, this, &AppController::quitRequested);

    QMenu* edit = bar->addMenu(tr("&Edit"));
    connect(addAction(edit, MenuCommand::Rename, tr("Rename"), QStringLiteral("actionRename"), QKeySequence(Qt::Key_F2)),
            &QAction::triggered, wndCtlMain, &MainWndController::renameDown);
    connect(addAction(edit, MenuCommand::Delete, tr("Delete"), QStringLiteral("actionDelete")), &QAction::triggered,
            wndCtlMain, &MainWndController::deleteDown);
    connect(addAction(edit, MenuCommand::Trim, tr("Trim and Split…"), QStringLiteral("actionTrim"),
                      QKeySequence(Qt::CTRL | Qt::Key_T)),
            &QAction::triggered, this, &AppController::trimDown);
    connect(addAction(edit, MenuCommand::Settings, tr("Format Settings…"), QStringLiteral("actionSettings"),
                      QKeySequence(Qt::CTRL | Qt::Key_I)),
            &QAction::triggered, wndCtlMain, &MainWndController::settingsDown);
    connect(addAction(edit, MenuCommand::ClearLibrary, tr("Clear List"), QStringLiteral("actionClear"),
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace)),
            &QAction::triggered, wndCtlMain, &MainWndController::clearLibraryDown);
    edit->addSeparator();
    connect(addAction(edit, MenuCommand::Preferences, tr("Preferences…"), QStringLiteral("actionPreferences"),
                      QKeySequence::Preferences),
            &QAction::triggered, this, &AppController::preferencesRequested);

    // The Playback commands go straight to the preview controller's slots; their enabled state
    // still comes from validateMenuItems.
    MainPreviewCtl* preview = wndCtlMain->previewCtl();
    QMenu* playback = bar->addMenu(tr("&Playback"));
    connect(addAction(playback, MenuCommand::PlayPause, tr("Play/Pause"), QStringLiteral("actionPlayPause")),
            &QAction::triggered, preview, &MainPreviewCtl::togglePlayDown);
    connect(addAction(playback, MenuCommand::PlayFromStart, tr("Play from Start"), QStringLiteral("actionPlayFromStart")),
            &QAction::triggered, preview, &MainPreviewCtl::menuPlayDown);
    connect(addAction(playback, MenuCommand::Stop, tr("Stop"), QStringLiteral("actionStop"),
                      QKeySequence(Qt::CTRL | Qt::Key_Period)),
            &QAction::triggered, preview, &MainPreviewCtl::stopDown);
    playback->addSeparator();
    connect(addAction(playback, MenuCommand::PlayPrevious, tr("Previous"), QStringLiteral("actionPlayPrevious"),
                      QKeySequence(Qt::CTRL | Qt::Key_Left)),
            &QAction::triggered, preview, &MainPreviewCtl::playerWndPrevDown);
    connect(addAction(playback, MenuCommand::PlayNext, tr("Next"), QStringLiteral("actionPlayNext"),
                      QKeySequence(Qt::CTRL | Qt::Key_Right)),
            &QAction::triggered, preview, &MainPreviewCtl::playerWndNextDown);
    playback->addSeparator();
    connect(addAction(playback, MenuCommand::FullScreen, tr("Full Screen"), QStringLiteral("actionFullScreen"),
                      QKeySequence(Qt::Key_F11)),
            &QAction::triggered, preview, &MainPreviewCtl::fullscreenDown);
    // The preview is also the connection's context object, so the connection goes away when the
    // preview is destroyed.
    connect(addAction(playback, MenuCommand::SnapShot, tr("Take Snapshot"), QStringLiteral("actionSnapShot"),
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)),
            &QAction::triggered, preview, [preview] { preview->snapShotDown(); });

    QMenu* help = bar->addMenu(tr("&Help"));
    connect(addAction(help, MenuCommand::Help, tr("%1 Help").arg(product), QStringLiteral("actionHelp"),
                      QKeySequence::HelpContents),
            &QAction::triggered, m_helper, &MacAppHelper::helpClicked);
    connect(addAction(help, MenuCommand::Website, tr("Web Site"), QStringLiteral("actionWebsite")), &QAction::triggered,
            m_helper, &MacAppHelper::websiteDown);
    connect(addAction(help, MenuCommand::Rate, tr("Rate %1").arg(product), QStringLiteral("actionRate")),
            &QAction::triggered, m_helper, &MacAppHelper::rateDown);
    connect(addAction(help, MenuCommand::Feedback, tr("Send Feedback…"), QStringLiteral("actionFeedback")),
            &QAction::triggered, m_helper, &MacAppHelper::feedbackDown);
    connect(addAction(help, MenuCommand::MoreProducts, tr("More Products…"), QStringLiteral("actionMoreProducts")),
            &QAction::triggered, m_helper, &MacAppHelper::moreProductsDown);
    help->addSeparator();
    QAction* about = addAction(help, MenuCommand::About, tr("About %1").arg(product), QStringLiteral("actionAbout"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &AppController::aboutDown);

    // Shortcuts act in the main window only, and never while disabled.
    for (QAction* action : std::as_const(m_actions))
        action->setShortcutContext(Qt::WindowShortcut);
    // The full-screen picture hides the main window and with it the menus'
    // shortcuts: they are the full-screen window's too (F11 to leave it,
    // Quit, Preferences…), and the same rules say which act there.
    QWidget* fullScreen = preview->boxPlayer()->fullScreenWindow();
    for (QAction* action : std::as_const(m_actions))
        fullScreen->addAction(action);
    // A new QAction starts out enabled; this call gives the actions their real state at once,
    // before the first commandStateChanged.
    validateMenuItems();
}

// Starts from the main window's state and adds two facts only MacAppHelper knows: whether a web
// site and a store page address can be opened. Each recorded action is then enabled by
// MenuCommandRules for its command. For example, when openableAddress gives an empty string for
// the web site key, hasWebsite is false, the rules see that, and the drop tip's help button is
// turned off.
void AppController::validateMenuItems()
{
    MenuState state = wndCtlMain->menuState();
    state.hasWebsite = !MacAppHelper::openableAddress(MacAppHelper::kWebSiteKey).isEmpty();
    state.hasStorePage = !MacAppHelper::openableAddress(MacAppHelper::kStorePageKey).isEmpty();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(MenuCommandRules::isEnabled(MenuCommand(it.key()), state));
    // The Convert button is not in m_actions, so it is set here from the same rule as the Convert
    // command.
    wndCtlMain->btnConvert()->setEnabled(MenuCommandRules::isEnabled(MenuCommand::Convert, state));
    // The drop tip's help button follows the Help command.
    wndCtlMain->tableView()->setOnlineHelpAvailable(state.hasWebsite);
}

// The dialog is built once and kept in a QPointer, so if it is ever deleted the pointer reads null
// and the next call builds a new one. Later calls only show it and bring it to the front.
void AppController::aboutDown()
{
    if (!wndCtlAbout) {
        // Parented to the main window, so it is destroyed with it.
        auto* dialog = new QDialog(wndCtlMain);
        dialog->setObjectName(QStringLiteral("wndAbout"));
        dialog->setWindowTitle(tr("About %1").arg(GlobalFun::getProductName()));
        auto* layout = new QVBoxLayout(dialog);
        auto* name = new QLabel(GlobalFun::getProductName(), dialog);
        // Plain text, so characters in the product name that look like markup are shown as they
        // are.
        name->setTextFormat(Qt::PlainText);
        QFont big = name->font();
        // For example a 13 point font becomes 19.5 points.
        big.setPointSizeF(big.pointSizeF() * 1.5);
        big.setBold(true);
        name->setFont(big);
        layout->addWidget(name);
        auto* version = new QLabel(tr("Version %1").arg(GlobalFun::getAppVersion()), dialog);
        version->setTextFormat(Qt::PlainText);
        layout->addWidget(version);
        // The link row is added only when an about page address can be opened.
        const QString page = MacAppHelper::openableAddress(MacAppHelper::kAboutPageKey);
        if (!page.isEmpty()) {
            auto* link = new QLabel(dialog);
            link->setObjectName(QStringLiteral("aboutLink"));
            link->setTextFormat(Qt::RichText);
            // The href is the URL fully encoded and then HTML-escaped; the visible text is the
            // address itself, only HTML-escaped, so neither can break the markup.
            link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                              .arg(QUrl(page).toString(QUrl::FullyEncoded).toHtmlEscaped(), page.toHtmlEscaped()));
            link->setOpenExternalLinks(true);
            layout->addWidget(link);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        // The Close button has the reject role, so its rejected signal closes the dialog.
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
        layout->addWidget(buttons);
        wndCtlAbout = dialog;
    }
    wndCtlAbout->show();
    wndCtlAbout->raise();
    wndCtlAbout->activateWindow();
}

// A null label is allowed; then only the folder is created. The label changes only when
// outputFolder reports a fault, so it then shows the default folder that this batch will write
// into instead of the stored one.
void AppController::checkOutputFolder(const char* key, MVPathLabel* label)
{
    // A chosen folder that cannot take files (missing, a file in its place)
    // gives way to the default one for this batch; the choice stays stored,
    // and the end of the batch says where the files went.
    const GlobalRes::OutputFolder out = GlobalRes::outputFolder(key);
    QDir().mkpath(out.folder); // the default folder may have been removed since the start
    if (label && out.fault != GlobalRes::FolderFault::None)
        label->setPath(out.folder);
}

// Does nothing on an empty list or while a sheet is up. The player is stopped and both output
// folders are readied before the queue window exists, so those steps are done even when the queue
// then refuses to start.
void AppController::convertDown()
{
    const QList<KTMediaPtr> medias = wndCtlMain->aryMedias()->medias();
    if (medias.isEmpty() || wndCtlMain->isSheetUp())
        return;
    wndCtlMain->previewCtl()->stopPlayer(false);
    checkOutputFolder(SettingsKeys::AppVideoOutputFolderKey, wndCtlMain->lblVOutputFolder());
    checkOutputFolder(SettingsKeys::AppAudioOutputFolderKey, wndCtlMain->lblAOutputFolder());
    // The queue window is made once, parented to the main window, and handed only the alert
    // presenter and workspace of the main window's services.
    if (!wndCtlConvert) {
        const MainWndServices& services = wndCtlMain->services();
        wndCtlConvert = new ConvertWndCtl({services.alerts, services.workspace}, wndCtlMain);
        // Undoes the two changes made below when the queue window was shown, whatever way the
        // window was closed.
        connect(wndCtlConvert, &QDialog::finished, this, [this] {
            wndCtlMain->centralWidget()->setEnabled(true);
            wndCtlMain->setExternalSheetUp(false);
        });
        // Quit's shortcut works in the queue window too.
        if (QAction* quit = action(MenuCommand::Quit))
            wndCtlConvert->addAction(quit);
        Q_EMIT convertWindowCreated(wndCtlConvert);
    }
    // When the queue cannot take the batch, an alert (if there is an alert presenter) explains why
    // and the method returns before the sheet flag is set or the list disabled, so the main window
    // stays usable.
    if (!wndCtlConvert->flushAndBeginConvert(medias)) {
        if (AlertPresenter* alerts = wndCtlMain->services().alerts)
            alerts->present(wndCtlMain, {tr("The last conversions are still ending."), tr("Try again in a moment."),
                                         QString(), {tr("OK")}});
        return;
    }
    wndCtlMain->setExternalSheetUp(true);
    // The queue window does not block the main window (its menus stay
    // live); the list and the bottom bar take no input meanwhile.
    wndCtlMain->centralWidget()->setEnabled(false);
    // Keeps the window inside the screen area available to the main window.
    WindowFit::fitToArea(wndCtlConvert, WindowFit::availableGeometry(wndCtlMain));
    // show(), not open(): open() would make it window-modal.
    wndCtlConvert->setResult(0);
    wndCtlConvert->show();
    wndCtlConvert->raise();
    wndCtlConvert->activateWindow();
}

// Does nothing while a sheet is up. The sheet is made and announced even when the list is empty;
// with no items it is then not opened.
void AppController::trimDown()
{
    if (wndCtlMain->isSheetUp())
        return;
    wndCtlMain->previewCtl()->stopPlayer(false);
    if (!wndCtlTCR) {
        wndCtlTCR = new TCRWndController(wndCtlMain, wndCtlMain);
        // Runs whenever the sheet closes, however it was closed.
        connect(wndCtlTCR, &QDialog::finished, this, [this] {
            // The rows show what the sheet wrote (it may have stepped through them all).
            MediaListModel* medias = wndCtlMain->aryMedias();
            for (const KTMediaPtr& item : medias->medias())
                medias->refreshMedia(item);
            wndCtlMain->setExternalSheetUp(false);
        });
        Q_EMIT tcrWindowCreated(wndCtlTCR);
    }
    if (wndCtlMain->mediasCount() == 0)
        return;
    // The sheet starts on the main window's selected row.
    wndCtlTCR->flushWithSelIndexOfMedias(wndCtlMain->selectedRowOfMedias());
    wndCtlMain->setExternalSheetUp(true);
    // A larger picture than the least the sheet takes, where the screen has room.
    if (!wndCtlTCR->testAttribute(Qt::WA_Resized))
        wndCtlTCR->resize(wndCtlTCR->sizeHint() + QSize(160, 90));
    WindowFit::fitToArea(wndCtlTCR, WindowFit::availableGeometry(wndCtlMain));
    // open(), unlike the queue window's show(), makes the sheet window-modal over the main window.
    wndCtlTCR->open();
}
