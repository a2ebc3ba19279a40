#pragma once

#include "AlertPresenter.h"
#include "FormatSettingWndDelegate.h"
#include "KTMedia.h"
#include "MediaLoadingCtl.h"
#include "MVTableCellViewDelegate.h"
#include "MenuCommandRules.h"
#include "MyTableViewDelegate.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class FileChooser;
class FormatSettingWndCtl;
class MainPreviewCtl;
class MVPlayer;
class MainTableView;
class MVPathLabel;
class MVPreferGeneralViewCtl;
class MediaActionsMenu;
class MediaListModel;
class QLabel;
class QMenu;
class QPushButton;
class VCMediaInfoViewCtl;
class VCSegmentedControl;
class Workspace;

// What the main window is handed: the alerts, the file manager, the open
// panels and where the preview's players come from (real ones when none is
// given). Tests hand in fakes.
struct MainWndServices {
    AlertPresenter* alerts = nullptr;
    Workspace* workspace = nullptr;
    FileChooser* chooser = nullptr;
    std::function<std::unique_ptr<MVPlayer>()> playerFactory = {}; // KTMediaPlayer::PlayerFactory
};

// The main window: the media list, the roads by which files enter it, its
// commands and the facts of the selected item. The list itself is a model
// that the other windows share.
class MainWndController : public QMainWindow,
                          public MyTableViewDelegate,
                          public FormatSettingWndDelegate,
                          public MVTableCellViewDelegate {
    Q_OBJECT
public:
    explicit MainWndController(const MainWndServices& services, QWidget* parent = nullptr);
    ~MainWndController() override;

    // The one main window, none before it is made.
    static MainWndController* sharedMainWndController();

    MediaListModel* aryMedias() const { return m_model; }
    int mediasCount() const;
    int indexOfMedia(const KTMediaPtr& media) const;
    KTMediaPtr selectedItem() const;
    int selectedRowOfMedias();
    void selectMediaAtIndex(int index);
    void insertMediaAtIndex(const KTMediaPtr& media, int index);

    // Files opened from outside go to the top of the list; while a sheet is
    // up they wait and load when it closes.
    // unusable: names that could not be carried, listed as failed.
    void loadFromDockWithPaths(const QStringList& paths, int index, const QList<KTMediaAddFailure>& unusable = {});
    // Starts a batch at iCurInsertIndex.
    void loadMediasWithPaths(const QStringList& paths);
    bool isLoading() const { return m_loading.isLoading(); }

    // Brings the window in line with the list.
    void notifyContentChange();

    // Commands.
    void importMediaDown();
    void importFolderDown();
    void deleteDown();
    void clearLibraryDown();
    void renameDown();
    void revealFinderDown();
    void cancelLoadMedias();

    // The format sheet on the selected item; made on first use.
    void settingsDown();
    FormatSettingWndCtl* wndSetCtl() const { return m_wndSetCtl; }
    // The format sheet's steps: the item after (before) the selected one,
    // the first after the last (the last before the first).
    void formatWndNextDown(QObject* sender) override;
    void formatWndPrevDown(QObject* sender) override;
    // A row's format button: selects the row and opens the format sheet.
    void mvTableCellViewDidClickFmtBtn(MVTableCellView* cellView, const QModelIndex& index) override;

    // The state the command rules look at.
    MenuState menuState() const;
    // Whether a sheet is up on the window (the loading sheet, or one another
    // window has opened and announced).
    bool isSheetUp() const;
    void setExternalSheetUp(bool up);

    // The table's keys and menu.
    void deleteFileDown(MyTableView* tableView) override;
    void spaceKeyDown(MyTableView* tableView) override;
    QMenu* menuForRightClick() override;
    // The row actions button: selects its row and pops up the actions menu.
    void moreActionDown();

    MainTableView* tableView() const { return tbViewMedias; }
    QPushButton* btnConvert() const { return m_btnConvert; }
    // The output folders the next batch will use, as the settings hold them.
    MVPathLabel* lblVOutputFolder() const { return _lblVOutputFolder; }
    MVPathLabel* lblAOutputFolder() const { return _lblAOutputFolder; }
    void refreshOutputFolderLabels();
    // The folder labels follow what the general pane stores.
    void followPreferences(MVPreferGeneralViewCtl* pane);
    const MainWndServices& services() const { return m_services; }
    // The actions menu of a row (play, rename, delete, show in folder).
    QMenu* actionsMenu() const;
    // The preview of the selected item.
    MainPreviewCtl* previewCtl() const { return m_previewCtl.get(); }

    int iCurInsertIndex = 0;

Q_SIGNALS:
    // The list, the selection or a sheet changed: commands may need updating.
    void commandStateChanged();
    // A folder was walked while adding files (to keep as a trusted folder).
    void folderAdded(const QString& folder);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The bottom bar's segments follow the rules of their menu commands.
    void refreshSegments();
    void setUpWindow();
    QString statusText() const;

    MainWndServices m_services;
    MediaListModel* m_model = nullptr;
    MainTableView* tbViewMedias = nullptr;
    VCSegmentedControl* _segmentCtl = nullptr;
    QLabel* _lblBottomInfo = nullptr;
    MVPathLabel* _lblVOutputFolder = nullptr;
    MVPathLabel* _lblAOutputFolder = nullptr;
    QPushButton* m_btnConvert = nullptr;
    VCMediaInfoViewCtl* _infoCtl = nullptr;
    MediaActionsMenu* m_actionsMenu = nullptr; // a child of the window
    // The batches of files being added, with the loading sheet.
    MediaLoadingCtl m_loading;
    bool m_externalSheetUp = false;
    FormatSettingWndCtl* m_wndSetCtl = nullptr; // a child of the window
    // Goes before the widgets: it stops the player and drops its views.
    std::unique_ptr<MainPreviewCtl> m_previewCtl;
};
