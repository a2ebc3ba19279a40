#pragma once

#include "MVPreferencePane.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class FileChooser;
class QListWidget;

// The trusted folders: the folders the user has granted, stored under
// "BookmarksKey" as an array of their absolute paths. The last pane made is
// also the application's register of granted folders: the main window records
// every folder it walks here, the general pane every output folder picked.
// Main thread only.
class MVTrustedPathViewCtl : public QObject, public MVPreferencePane {
    Q_OBJECT
public:
    explicit MVTrustedPathViewCtl(FileChooser* chooser, QObject* parent = nullptr);
    ~MVTrustedPathViewCtl() override;

    // The pane last made; none before the first one or after it is gone.
    static MVTrustedPathViewCtl* sharedInstance();

    // Records a granted folder: nothing when nothing exists at its path,
    // refused (one log line) when the list holds the path already; otherwise
    // added to the list and appended to the stored array at once.
    void addToBookmarkWithURL(const QUrl& url);
    void addToBookmarkWithPath(const QString& path);

    QString identifier() const override { return QStringLiteral("TrustedViewController"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override { return tr("Trusted Paths"); }
    // Rewrites the stored array from the list: removed folders and folders
    // gone from the disk leave it here.
    bool commitEditing() override;
    // Loading the view resolves the stored folders into the list.
    QWidget* view() override;
    bool isViewLoaded() const override { return !m_view.isNull(); }

    // The buttons: add folders from a panel; remove the selected rows from the
    // list (the setting keeps them until the next commit).
    void addFolderDown();
    void removeFolderDown();

    // The table's data.
    int numberOfRowsInTableView() const { return int(_aryItems.size()); }
    QString tableViewObjectValueForRow(int row) const { return _aryItems.value(row); }
    const QStringList& aryItems() const { return _aryItems; }

private:
    void loadView();
    void awakeFromNib();
    void reloadData();

    FileChooser* m_chooser;
    QPointer<QWidget> m_view;
    QListWidget* _tableView = nullptr;
    QStringList _aryItems; // cleaned absolute folder paths, in the table's order
};
