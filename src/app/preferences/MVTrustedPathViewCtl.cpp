/*
 * Keeps the list of trusted folders behind the Trusted Paths pane and mirrors it in the settings
 * under the bookmarks key. The stored array holds the bookmark texts that GlobalFun makes for
 * folders. Loading the view resolves them back into cleaned folder paths in _aryItems.
 * addToBookmarkWithURL appends to both the list and the stored array at once. Removal only changes
 * the list until commitEditing rebuilds the whole stored array from it. The last instance made is
 * reachable through sharedInstance.
 */
#include "MVTrustedPathViewCtl.h"

#include "FileChooser.h"
#include "GlobalFun.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// A QPointer, so it becomes null on its own when the pane it points to is destroyed, and
// sharedInstance then answers null.
QPointer<MVTrustedPathViewCtl> g_shared;

const QString kBookmarksKey = QString::fromLatin1(SettingsKeys::BookmarksKey);

// The stored array, or nothing when the setting holds something else (or is
// absent). The settings file can't tell a one-element list from its only
// text, so a text reads as an array of one.
std::optional<QVariantList> storedBookmarks()
{
    const QVariant value = UserDefaults::standardUserDefaults().objectForKey(kBookmarksKey);
    switch (value.typeId()) {
    case QMetaType::QVariantList:
        return value.toList();
    // A list of texts is turned element by element into a variant list, so callers see one shape
    // whatever was stored.
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& text : value.toStringList())
            list << text;
        return list;
    }
    // For example, a stored "abc" reads as a list of one element, and an empty text reads as an
    // empty list rather than a list of one empty element.
    case QMetaType::QString:
        if (value.toString().isEmpty())
            return QVariantList();
        return QVariantList{value};
    // An absent key gives an invalid QVariant, whose type falls here, as does any other stored
    // type.
    default:
        return std::nullopt;
    }
}

// Stored as a list of texts when every element is one (what this program
// writes); foreign elements of an older array are carried along as they are.
void storeBookmarks(const QVariantList& list)
{
    QStringList texts;
    for (const QVariant& element : list) {
        // One element that is not text is enough to store the whole list unchanged as a variant
        // list.
        if (element.typeId() != QMetaType::QString) {
            UserDefaults::standardUserDefaults().setObject(kBookmarksKey, list);
            return;
        }
        texts << element.toString();
    }
    UserDefaults::standardUserDefaults().setObject(kBookmarksKey, texts);
}

// An empty result means GlobalFun made no bookmark for the folder; callers then store nothing for
// it.
QString bookmarkForFolder(const QString& path)
{
    return QString::fromUtf8(GlobalFun::BookmarkDataForURL(path));
}

// The folder a stored element names while it is still a folder, else empty.
QString resolveBookmark(const QVariant& element)
{
    QByteArray data;
    // Text elements are converted back to UTF-8 bytes, the reverse of bookmarkForFolder; byte
    // arrays are passed on as they are.
    if (element.typeId() == QMetaType::QString)
        data = element.toString().toUtf8();
    else if (element.typeId() == QMetaType::QByteArray)
        data = element.toByteArray();
    else
        return QString();
    const QString folder = GlobalFun::folderForBookmarkData(data);
    // The path is cleaned so it compares equal to the cleaned paths that addToBookmarkWithURL puts
    // in _aryItems, which the duplicate checks depend on.
    return folder.isEmpty() ? folder : QDir::cleanPath(folder);
}

} // namespace

MVTrustedPathViewCtl::MVTrustedPathViewCtl(FileChooser* chooser, QObject* parent)
    : QObject(parent)
    , m_chooser(chooser)
{
    g_shared = this;
}

MVTrustedPathViewCtl::~MVTrustedPathViewCtl()
{
    // Once the preferences window has taken the view into its stack, the view has a parent, which
    // deletes it; only a view never handed over is deleted here.
    if (m_view && !m_view->parent())
        delete m_view;
}

MVTrustedPathViewCtl* MVTrustedPathViewCtl::sharedInstance()
{
    return g_shared;
}

QIcon MVTrustedPathViewCtl::toolbarItemImage() const
{
    return QIcon::fromTheme(QStringLiteral("folder"), QApplication::style()->standardIcon(QStyle::SP_DirIcon));
}

void MVTrustedPathViewCtl::addToBookmarkWithPath(const QString& path)
{
    addToBookmarkWithURL(QUrl::fromLocalFile(path));
}

void MVTrustedPathViewCtl::addToBookmarkWithURL(const QUrl& url)
{
    // URLs that are not local files are ignored without a log line.
    if (!url.isLocalFile())
        return;
    // Made absolute and cleaned, so "/a/b/../c/" and "/a/c" count as the same folder.
    const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    if (!QFileInfo::exists(path))
        return;
    if (_aryItems.contains(path)) {
        qCDebug(lcPreferences).noquote() << QStringLiteral("已经存在") << path;
        return;
    }
    _aryItems << path;

    // The stored array is read afresh rather than rebuilt from _aryItems, so the elements already
    // there stay, including those not written by this program. A setting that is not an array
    // starts over from empty.
    QVariantList array = storedBookmarks().value_or(QVariantList());
    const QString bookmark = bookmarkForFolder(path);
    if (!bookmark.isEmpty())
        array << bookmark;
    storeBookmarks(array);
    UserDefaults::standardUserDefaults().synchronize();

    // Queued so the table is refreshed after the current event. reloadData does nothing until the
    // view is loaded, which lets folders be recorded before the pane is ever opened.
    QMetaObject::invokeMethod(this, &MVTrustedPathViewCtl::reloadData, Qt::QueuedConnection);
}

QWidget* MVTrustedPathViewCtl::view()
{
    // The view is built and filled on first request; if it is destroyed, the QPointer turns null
    // and the next call builds it again.
    if (!m_view) {
        loadView();
        awakeFromNib();
    }
    return m_view;
}

void MVTrustedPathViewCtl::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("MVTrustedPathViewCtl"));
    auto* layout = new QVBoxLayout(view);
    auto* note = new QLabel(tr("Folders the converter may read from and write to:"), view);
    note->setTextFormat(Qt::PlainText);
    layout->addWidget(note);
    _tableView = new QListWidget(view);
    _tableView->setObjectName(QStringLiteral("_tableView"));
    _tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _tableView->setMinimumSize(420, 200);
    layout->addWidget(_tableView);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("+"), view);
    add->setObjectName(QStringLiteral("btnAddFolder"));
    add->setToolTip(tr("Add folders"));
    auto* remove = new QPushButton(QStringLiteral("−"), view);
    remove->setObjectName(QStringLiteral("btnRemoveFolder"));
    remove->setToolTip(tr("Remove the selected folders"));
    for (QPushButton* b : {add, remove}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &MVTrustedPathViewCtl::addFolderDown);
    connect(remove, &QPushButton::clicked, this, &MVTrustedPathViewCtl::removeFolderDown);
    m_view = view;
}

void MVTrustedPathViewCtl::awakeFromNib()
{
    const std::optional<QVariantList> stored = storedBookmarks();
    // A setting that is absent or not an array leaves the list as it is and returns before the
    // table is filled.
    if (!stored)
        return;
    for (const QVariant& element : *stored) {
        const QString folder = resolveBookmark(element);
        if (folder.isEmpty())
            continue;
        // Paths recorded earlier through addToBookmarkWithURL, or present twice in the stored
        // array, show up only once.
        if (_aryItems.contains(folder)) {
            qCDebug(lcPreferences).noquote() << QStringLiteral("已经存在") << folder;
            continue;
        }
        _aryItems << folder;
        qCDebug(lcPreferences).noquote() << QStringLiteral("--- %1").arg(folder);
        // Logs the readability as 0 or 1.
        qCDebug(lcPreferences).noquote() << QStringLiteral("--- %1").arg(int(QFileInfo(folder).isReadable()));
    }
    reloadData();
}

void MVTrustedPathViewCtl::reloadData()
{
    if (!m_view)
        return;
    // The whole table is rebuilt from _aryItems, so row n always shows _aryItems[n].
    _tableView->clear();
    for (int row = 0; row < numberOfRowsInTableView(); ++row)
        _tableView->addItem(GlobalFun::printablePath(tableViewObjectValueForRow(row)));
}

void MVTrustedPathViewCtl::addFolderDown()
{
    if (!m_chooser)
        return;
    // The chooser answers later through a callback; the QPointer makes the callback do nothing if
    // the pane was destroyed meanwhile.
    QPointer<MVTrustedPathViewCtl> self(this);
    m_chooser->chooseFolders(view()->window(), tr("Add Trusted Folders"), true, [self](const QStringList& paths) {
        if (!self)
            return;
        for (const QString& path : paths)
            self->addToBookmarkWithPath(path);
        // Refreshes the table at once; the reloads queued by each addition repeat the same result.
        self->reloadData();
    });
}

void MVTrustedPathViewCtl::removeFolderDown()
{
    if (!m_view)
        return;
    QList<int> rows;
    for (const QModelIndex& index : _tableView->selectionModel()->selectedRows())
        rows << index.row();
    // Rows are removed from the highest down, so one removal never shifts a row still to be
    // removed. For rows 1 and 3, row 3 goes first and row 1 stays at 1; in ascending order the
    // second removal would hit the old row 4.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        if (row < _aryItems.size())
            _aryItems.removeAt(row);
    }
    reloadData();
}

// Always answers true, so this pane never keeps the window from switching or closing.
bool MVTrustedPathViewCtl::commitEditing()
{
    QStringList array;
    for (const QString& folder : std::as_const(_aryItems)) {
        // A folder no longer on disk is dropped from the setting, though it stays in the list
        // until the view is loaded again.
        if (!QFileInfo::exists(folder))
            continue;
        const QString bookmark = bookmarkForFolder(folder);
        if (!bookmark.isEmpty())
            array << bookmark;
    }
    // Stored as a list of texts only, so elements this program did not write are not kept.
    UserDefaults::standardUserDefaults().setObject(kBookmarksKey, array);
    UserDefaults::standardUserDefaults().synchronize();
    return true;
}
