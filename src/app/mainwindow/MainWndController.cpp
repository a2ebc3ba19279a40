/*
 * Runs the main window: a media list model shown in a table, a preview controller, an info pane, a
 * bottom bar of segments and a per-item actions menu, all wired together in setUpWindow. Changes
 * to the list go through notifyContentChange, which refreshes the status text, preview, selection
 * and info pane and then emits commandStateChanged. That signal recomputes the bottom bar from
 * menuState. Adding files is handed to the loading controller, with iCurInsertIndex as the insert
 * row. The format sheet is made once, reused, and opened window-modal; it steps through the list
 * with this window as its delegate.
 */
#include "MainWndController.h"

#include "BottomBarSegments.h"
#include "FileChooser.h"
#include "FormatSettingWndCtl.h"
#include "GlobalFun.h"
#include "GlobalRes.h"
#include "ListSteps.h"
#include "MainPreviewCtl.h"
#include "MainTableView.h"
#include "MainWndLayout.h"
#include "MediaActionsMenu.h"
#include "MVPathLabel.h"
#include "MVPreferGeneralViewCtl.h"
#include "MVTableCellView.h"
#include "MediaListModel.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"
#include "VCMediaInfoViewCtl.h"
#include "VCSegmentedControl.h"
#include "WindowFit.h"
#include "Workspace.h"

#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QToolButton>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMainWnd, "velmo.mainwindow", QtWarningMsg)

namespace {

// A QPointer, so sharedMainWndController answers null once the window it names is destroyed, never
// a dangling pointer.
QPointer<MainWndController> g_shared;

} // namespace

MainWndController::MainWndController(const MainWndServices& services, QWidget* parent)
    : QMainWindow(parent)
    , m_services(services)
    , m_loading(this)
{
    setUpWindow();
    g_shared = this;
    // Runs last because it uses the preview controller, labels and info pane that setUpWindow
    // makes; with an empty list it selects nothing and shows an empty status.
    notifyContentChange();
}

MainWndController::~MainWndController()
{
    // The preview controller goes first, while the window's widgets still exist; the null checks
    // on m_previewCtl in the selection and refreshSegments handlers then make signals raised
    // during teardown return early.
    m_previewCtl.reset();
}

MainWndController* MainWndController::sharedMainWndController()
{
    return g_shared.data();
}

void MainWndController::setUpWindow()
{
    GlobalRes::prepareGlobalRes();
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(GlobalFun::getProductName());
    resize(1040, 640);

    m_model = new MediaListModel(this);
    tbViewMedias = new MainTableView(this);
    tbViewMedias->setObjectName(QStringLiteral("tbViewMedias"));
    tbViewMedias->setModel(m_model);
    tbViewMedias->setReloadDelegate(this);
    tbViewMedias->cellView()->setActionDelegate(this);

    // Made before the actions and the layout, both of which use its pointer.
    m_previewCtl = std::make_unique<MainPreviewCtl>(this, m_services.playerFactory, m_services.workspace);
    connect(m_previewCtl.get(), &MainPreviewCtl::previewStateChanged, this, &MainWndController::commandStateChanged);

    MediaActionsMenu::Actions actions;
    actions.playPause = [this] {
        if (m_previewCtl)
            m_previewCtl->togglePlayDown();
    };
    actions.settings = [this] { settingsDown(); };
    actions.rename = [this] { renameDown(); };
    actions.reveal = [this] { revealFinderDown(); };
    actions.remove = [this] { deleteDown(); };
    actions.isPlaying = [this] { return m_previewCtl && m_previewCtl->isPlaying(); };
    m_actionsMenu = new MediaActionsMenu(this, std::move(actions));
    connect(m_actionsMenu->button(), &QToolButton::clicked, this, &MainWndController::moreActionDown);
    tbViewMedias->setBtnActions(m_actionsMenu->button());

    // The layout builds the panes and the bar; only the widgets used later are kept as raw
    // pointers.
    const MainWndLayout layout(this, tbViewMedias, m_previewCtl.get());
    _infoCtl = layout.infoCtl;
    _segmentCtl = layout.segmentCtl;
    _lblBottomInfo = layout.lblBottomInfo;
    _lblVOutputFolder = layout.lblVOutputFolder;
    _lblAOutputFolder = layout.lblAOutputFolder;
    m_btnConvert = layout.btnConvert;

    connect(&m_loading, &MediaLoadingCtl::loadingSheetChanged, this, &MainWndController::commandStateChanged);
    connect(&m_loading, &MediaLoadingCtl::folderAdded, this, &MainWndController::folderAdded);
    // Loading, the preview and the selection all end in commandStateChanged, and this connection
    // turns each one into a refresh of the bottom bar.
    connect(this, &MainWndController::commandStateChanged, this, &MainWndController::refreshSegments);
    connect(_segmentCtl, &VCSegmentedControl::segmentClicked, this, [this](int segment) {
        // A click that reaches a segment its command would refuse does nothing.
        if (!BottomBarSegments::acceptsClick(segment, menuState()))
            return;
        switch (segment) {
        case BottomBarSegments::Import:
            importMediaDown();
            break;
        case BottomBarSegments::Delete:
            deleteDown();
            break;
        case BottomBarSegments::Clear:
            clearLibraryDown();
            break;
        case BottomBarSegments::Reveal:
            revealFinderDown();
            break;
        default:
            break;
        }
    });
    connect(m_model, &MediaListModel::filesDropped, this, [this](const QStringList& paths, int row) {
        qCDebug(lcMainWnd) << "accept drop," << paths;
        // The drop's row becomes this batch's insert row; the import commands reset it to 0, so a
        // later import does not reuse an old drop position.
        iCurInsertIndex = row;
        loadMediasWithPaths(paths);
    });
    connect(m_model, &MediaListModel::mediasMoved, this, [this] { notifyContentChange(); });
    connect(tbViewMedias->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The info pane and preview follow the selection first, and commandStateChanged comes last
        // so the bar sees the new selection.
        _infoCtl->flushWithItem(selectedItem());
        if (m_previewCtl) // gone while the window is taken down
            m_previewCtl->tableViewSelectionDidChange();
        Q_EMIT commandStateChanged();
    });
    connect(tbViewMedias, &QAbstractItemView::doubleClicked, m_previewCtl.get(),
            &MainPreviewCtl::tableViewDidDoubleClicked);
    refreshSegments();
    // 1040 by 640 where the screen has room, less where it has not.
    WindowFit::fitToArea(this, WindowFit::availableGeometry(this));
}

// ---- The list ------------------------------------------------------------------

int MainWndController::mediasCount() const
{
    return m_model->rowCount();
}

int MainWndController::indexOfMedia(const KTMediaPtr& media) const
{
    return m_model->indexOfMedia(media);
}

KTMediaPtr MainWndController::selectedItem() const
{
    const QModelIndex current = tbViewMedias->selectionModel()->currentIndex();
    const QModelIndexList rows = tbViewMedias->selectionModel()->selectedRows();
    // The current row wins only if it is also selected; otherwise the first selected row is used,
    // in the selection model's order. Example: rows 2 and 5 selected with current on 5 gives 5,
    // while current on an unselected 3 falls back to the first selected row. No selection, or a
    // row past the model, gives null.
    int row = current.isValid() && tbViewMedias->selectionModel()->isRowSelected(current.row()) ? current.row() : -1;
    if (row < 0 && !rows.isEmpty())
        row = rows.first().row();
    return row >= 0 && row < mediasCount() ? m_model->mediaAt(row) : KTMediaPtr();
}

int MainWndController::selectedRowOfMedias()
{
    const KTMediaPtr item = selectedItem();
    if (item)
        return indexOfMedia(item);
    // With no selection this selects row 0 and returns 0 even on an empty list, so callers must
    // check the count first, as the step handlers do.
    selectMediaAtIndex(0);
    return 0;
}

void MainWndController::selectMediaAtIndex(int index)
{
    const QModelIndex at = m_model->index(index, 0);
    tbViewMedias->selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void MainWndController::insertMediaAtIndex(const KTMediaPtr& media, int index)
{
    m_model->insertMediasAtIndex({media}, index);
    notifyContentChange();
}

// ---- Adding files ----------------------------------------------------------------

// The batches and the loading sheet have their own controller.
void MainWndController::loadFromDockWithPaths(const QStringList& paths, int index,
                                              const QList<KTMediaAddFailure>& unusable)
{
    m_loading.loadFromDockWithPaths(paths, index, unusable);
}

void MainWndController::loadMediasWithPaths(const QStringList& paths)
{
    m_loading.loadMediasWithPaths(paths, iCurInsertIndex);
}

void MainWndController::cancelLoadMedias()
{
    m_loading.cancelLoadMedias();
}

bool MainWndController::isSheetUp() const
{
    // The loading sheet and an external sheet both count as a sheet being up for menuState and
    // settingsDown.
    return m_externalSheetUp || m_loading.isLoading();
}

void MainWndController::setExternalSheetUp(bool up)
{
    m_externalSheetUp = up;
    Q_EMIT commandStateChanged();
    // The state is emitted first so the bar re-enables, and only then are the loading controller's
    // pending paths loaded, once no external sheet remains.
    if (!up)
        m_loading.loadPendingPaths();
}

// ---- Commands ----------------------------------------------------------------------

void MainWndController::importMediaDown()
{
    if (!m_services.chooser)
        return;
    // The chooser answers through the callback. An empty answer changes nothing; otherwise the
    // files are inserted from row 0.
    m_services.chooser->chooseFiles(this, GlobalFun::getSupportedFmts(), [this](const QStringList& paths) {
        if (paths.isEmpty())
            return;
        iCurInsertIndex = 0;
        loadMediasWithPaths(paths);
    });
}

void MainWndController::importFolderDown()
{
    if (!m_services.chooser)
        return;
    m_services.chooser->chooseFolder(this, [this](const QStringList& paths) {
        if (paths.isEmpty())
            return;
        iCurInsertIndex = 0;
        loadMediasWithPaths(paths);
    });
}

void MainWndController::deleteDown()
{
    qCDebug(lcMainWnd) << "delete Down";
    const QModelIndexList selected = tbViewMedias->selectionModel()->selectedRows();
    // An empty list or an empty selection returns before any change or refresh.
    if (mediasCount() == 0 || selected.isEmpty())
        return;
    QList<int> rows;
    for (const QModelIndex& index : selected)
        rows << index.row();
    // All selected rows go to the model in one call, gathered before any removal.
    m_model->removeMediasAtRows(rows);
    notifyContentChange();
}

void MainWndController::clearLibraryDown()
{
    m_model->clear();
    notifyContentChange();
}

void MainWndController::renameDown()
{
    const KTMediaPtr item = selectedItem();
    if (item)
        tbViewMedias->edit(m_model->index(indexOfMedia(item), 0));
}

void MainWndController::revealFinderDown()
{
    const KTMediaPtr item = selectedItem();
    if (item && m_services.workspace)
        m_services.workspace->selectFile(item->filePath());
}

void MainWndController::deleteFileDown(MyTableView*)
{
    // The key obeys the same rule as the Delete menu command, so it does nothing whenever that
    // command would be disabled.
    if (MenuCommandRules::isEnabled(MenuCommand::Delete, menuState()))
        deleteDown();
}

void MainWndController::spaceKeyDown(MyTableView*)
{
    m_previewCtl->togglePlayDown();
}

QMenu* MainWndController::actionsMenu() const
{
    return m_actionsMenu->menu();
}

QMenu* MainWndController::menuForRightClick()
{
    return m_actionsMenu->menu();
}

void MainWndController::moreActionDown()
{
    // The row whose actions button was pressed, below 0 when none. That row is selected before the
    // menu pops up because the menu's actions work on the selected item.
    const int row = tbViewMedias->actionsRow();
    if (row < 0)
        return;
    selectMediaAtIndex(row);
    m_actionsMenu->popUpAtButton();
}

// ---- The format sheet ---------------------------------------------------------------

void MainWndController::settingsDown()
{
    const KTMediaPtr item = selectedItem();
    // Nothing opens without a selected item or while another sheet is up. The sheet and its
    // finished handler are created only once.
    if (!item || isSheetUp())
        return;
    if (!m_wndSetCtl) {
        m_wndSetCtl = new FormatSettingWndCtl(m_services.alerts, this);
        m_wndSetCtl->setDelegate(this);
        connect(m_wndSetCtl, &QDialog::finished, this, [this] {
            // The rows show what the sheet wrote.
            for (const QModelIndex& row : tbViewMedias->selectionModel()->selectedRows())
                m_model->refreshMedia(m_model->mediaAt(row.row()));
            setExternalSheetUp(false);
        });
    }
    m_wndSetCtl->setMediaSyc(item);
    // Setting the sheet as up disables the bar before the dialog shows. open() then shows it
    // window-modal and returns at once.
    setExternalSheetUp(true);
    WindowFit::fitToArea(m_wndSetCtl, WindowFit::availableGeometry(this));
    m_wndSetCtl->open();
}

void MainWndController::formatWndNextDown(QObject*)
{
    if (mediasCount() == 0 || !m_wndSetCtl || !tbViewMedias->selectionModel()->hasSelection())
        return;
    // The item the sheet has just written is refreshed in its row before the sheet moves on.
    m_model->refreshMedia(m_wndSetCtl->mediaSyc());
    const int row = selectedRowOfMedias();
    // The step wraps: with 3 items and row 2 selected, next gives 0.
    const int next = ListSteps::next(row, mediasCount());
    m_wndSetCtl->setMediaSyc(m_model->mediaAt(next));
    selectMediaAtIndex(next);
}

void MainWndController::formatWndPrevDown(QObject*)
{
    if (mediasCount() == 0 || !m_wndSetCtl || !tbViewMedias->selectionModel()->hasSelection())
        return;
    m_model->refreshMedia(m_wndSetCtl->mediaSyc());
    const int row = selectedRowOfMedias();
    // Previous of row 0 among 3 items gives 2, and previous of row 1 gives 0.
    const int previous = ListSteps::previous(row, mediasCount());
    m_wndSetCtl->setMediaSyc(m_model->mediaAt(previous));
    selectMediaAtIndex(previous);
}

void MainWndController::mvTableCellViewDidClickFmtBtn(MVTableCellView*, const QModelIndex& index)
{
    const KTMediaPtr item = index.data(MediaListModel::MediaRole).value<KTMediaPtr>();
    if (!item)
        return;
    // settingsDown opens on the selection, so the clicked cell's item is selected first; a cell
    // without an item does nothing.
    selectMediaAtIndex(indexOfMedia(item));
    settingsDown();
}

// ---- Keeping the window in line ----------------------------------------------------------

QString MainWndController::statusText() const
{
    if (mediasCount() == 0)
        return QString();
    double total = 0;
    for (const KTMediaPtr& item : m_model->medias())
        total += item->timeLineLength();
    // The total adds every item's timeLineLength, for example 10, 20 and 30 give 60 seconds. %n
    // picks the plural form from the count.
    return tr("%n file(s), %1 in all", nullptr, mediasCount()).arg(GlobalFun::getTimeStringBySecond(total));
}

void MainWndController::notifyContentChange()
{
    const bool any = mediasCount() > 0;
    m_previewCtl->mediaListChanged(any);
    _lblBottomInfo->setText(statusText());
    // The first row is selected before the info pane reads the selection; with an empty list the
    // status is empty and nothing is selected.
    if (any && !tbViewMedias->selectionModel()->hasSelection())
        selectMediaAtIndex(0);
    _infoCtl->flushWithItem(selectedItem());
    tbViewMedias->refreshState(false);
    // Emitted last, so the bar reads the final count and selection.
    Q_EMIT commandStateChanged();
}

void MainWndController::refreshOutputFolderLabels()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Both labels show the folders as stored in the user defaults, whatever the preferences last
    // wrote.
    _lblVOutputFolder->setPath(defaults.stringForKey(QLatin1String(SettingsKeys::AppVideoOutputFolderKey)));
    _lblAOutputFolder->setPath(defaults.stringForKey(QLatin1String(SettingsKeys::AppAudioOutputFolderKey)));
}

void MainWndController::followPreferences(MVPreferGeneralViewCtl* pane)
{
    connect(pane, &MVPreferGeneralViewCtl::outputFoldersChanged, this,
            &MainWndController::refreshOutputFolderLabels);
}

void MainWndController::refreshSegments()
{
    if (!m_previewCtl) // the window is being taken down
        return;
    const MenuState state = menuState();
    // Every segment is set from one snapshot of menuState.
    for (int segment : BottomBarSegments::kAll)
        _segmentCtl->setSegmentEnabled(segment, BottomBarSegments::showsEnabled(segment, state));
}

MenuState MainWndController::menuState() const
{
    MenuState s;
    s.mediaCount = mediasCount();
    s.hasSelection = tbViewMedias->selectionModel()->hasSelection();
    s.sheetUp = isSheetUp();
    // A window opacity of exactly 0 is taken as full screen.
    s.fullScreen = windowOpacity() == 0.0;
    s.snapshotReady = m_previewCtl->canTakeSnapshot();
    return s;
}

void MainWndController::closeEvent(QCloseEvent* event)
{
    // Closing the window does not quit; the application stays to be shown
    // again. The preview ends with it, full screen included.
    if (m_previewCtl)
        m_previewCtl->windowClosing();
    // Accepting only hides the window, since quitting on last window closed is off.
    event->accept();
}
