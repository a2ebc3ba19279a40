/*
 * Controls the general preferences pane. Its view is built on the first view() call: loadView
 * makes the widgets, then awakeFromNib installs an event filter and fills them. The filter fills
 * the fields again on every non-spontaneous show. m_shownNumConvert and m_shownSync remember what
 * was shown, so commitEditing stores only the choices the user changed. Folders are stored as soon
 * as one is picked in the chooser callback. The Show buttons pass a field's path to the workspace.
 */
#include "MVPreferGeneralViewCtl.h"

#include "FileChooser.h"
#include "GlobalRes.h"
#include "MVTrustedPathViewCtl.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Turns a Latin-1 settings key into a QString.
QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// The stored folder while it is a folder that can be written to, else the
// default one (the convert command makes the same choice).
QString shownFolder(const char* settingsKey, const QString& fallback)
{
    return GlobalRes::storedFolder(settingsKey, fallback);
}

// Read-only, so a folder can change only through a Choose button.
QLineEdit* pathField(const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setMinimumWidth(320);
    return field;
}

// Not auto-default, so the button does not become the default button when it has focus.
QPushButton* button(const QString& title, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(title, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

MVPreferGeneralViewCtl::MVPreferGeneralViewCtl(FileChooser* chooser, Workspace* workspace, QObject* parent)
    : QObject(parent)
    , m_chooser(chooser)
    , m_workspace(workspace)
{
}

// Once a window takes the view, the view has a parent and is left for that window to delete.
MVPreferGeneralViewCtl::~MVPreferGeneralViewCtl()
{
    // A view that no window took is still ours.
    if (m_view && !m_view->parent())
        delete m_view;
}

QIcon MVPreferGeneralViewCtl::toolbarItemImage() const
{
    // The theme icon is used when there is one, with the style's computer icon as the fallback.
    return QIcon::fromTheme(QStringLiteral("preferences-system"),
                            QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
}

QString MVPreferGeneralViewCtl::defaultVideoPath()
{
    return GlobalRes::defaultVideoPath();
}

QString MVPreferGeneralViewCtl::defaultAudioPath()
{
    return GlobalRes::defaultAudioPath();
}

QString MVPreferGeneralViewCtl::defaultSnapshotPath()
{
    return GlobalRes::defaultSnapshotPath();
}

// loadView must run before awakeFromNib, which uses m_view.
QWidget* MVPreferGeneralViewCtl::view()
{
    if (!m_view) {
        loadView();
        awakeFromNib();
    }
    return m_view;
}

void MVPreferGeneralViewCtl::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("MVPreferGeneralViewCtl"));
    auto* grid = new QGridLayout(view);

    auto* numLabel = new QLabel(tr("Conversions at once:"), view);
    pBtnNumConvert = new QComboBox(view);
    pBtnNumConvert->setObjectName(QStringLiteral("pBtnNumConvert"));
    // Each item's data is its number, so findData and currentData below work with ints.
    for (int n = kMinConvertNum; n <= kMaxConvertNum; ++n)
        pBtnNumConvert->addItem(QString::number(n), n);
    numLabel->setBuddy(pBtnNumConvert);
    grid->addWidget(numLabel, 0, 0);
    grid->addWidget(pBtnNumConvert, 0, 1, Qt::AlignLeft);

    chkSynciTunes = new QCheckBox(tr("Add finished files to the playlist"), view);
    chkSynciTunes->setObjectName(QStringLiteral("chkSynciTunes"));
    // The check box spans columns 1 to 3 under the combo box.
    grid->addWidget(chkSynciTunes, 1, 1, 1, 3);

    _lblVideoPath = pathField(QStringLiteral("_lblVideoPath"), view);
    _lblAudioPath = pathField(QStringLiteral("_lblAudioPath"), view);
    _lblSnapshotPath = pathField(QStringLiteral("_lblSnapshotPath"), view);
    // Each row gets a label, its field, an optional Choose button and a Show button. The snapshot
    // row has a null browse member, so it gets no Choose button.
    const struct {
        QString title;
        QLineEdit* field;
        QString browseName;
        void (MVPreferGeneralViewCtl::*browse)();
        QString openName;
        void (MVPreferGeneralViewCtl::*open)();
    } rows[] = {
        {tr("Video output folder:"), _lblVideoPath, QStringLiteral("btnVideoBrowse"),
         &MVPreferGeneralViewCtl::videoBrowseDown, QStringLiteral("btnVideoOpen"), &MVPreferGeneralViewCtl::videoOpenDown},
        {tr("Audio output folder:"), _lblAudioPath, QStringLiteral("btnAudioBrowse"),
         &MVPreferGeneralViewCtl::audioBrowseDown, QStringLiteral("btnAudioOpen"), &MVPreferGeneralViewCtl::audioOpenDown},
        {tr("Snapshot folder:"), _lblSnapshotPath, QString(), nullptr, QStringLiteral("btnSnapshotOpen"),
         &MVPreferGeneralViewCtl::snapshotOpenDown},
    };
    // Folder rows start at grid row 2, after the combo box and the check box.
    int line = 2;
    for (const auto& row : rows) {
        auto* label = new QLabel(row.title, view);
        label->setBuddy(row.field);
        grid->addWidget(label, line, 0);
        grid->addWidget(row.field, line, 1);
        if (row.browse) {
            QPushButton* browse = button(tr("Choose…"), row.browseName, view);
            // row.browse is a member-function pointer, connected directly to the click.
            connect(browse, &QPushButton::clicked, this, row.browse);
            grid->addWidget(browse, line, 2);
        }
        QPushButton* open = button(tr("Show"), row.openName, view);
        connect(open, &QPushButton::clicked, this, row.open);
        grid->addWidget(open, line, 3);
        ++line;
    }
    // The extra stretch row pushes all rows to the top, and column 1 takes any spare width.
    grid->setRowStretch(line, 1);
    grid->setColumnStretch(1, 1);
    m_view = view;
}

void MVPreferGeneralViewCtl::awakeFromNib()
{
    // Filled again each time the pane is shown: a folder that could not be
    // used when it was last shown (a disk not yet mounted) may be usable now.
    m_view->installEventFilter(this);
    showStoredValues();
}

void MVPreferGeneralViewCtl::showStoredValues()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    m_shownNumConvert = GlobalRes::maxConvertNum();
    m_shownSync = defaults.boolForKey(key(SettingsKeys::AppBSyncToiTunesKey));
    // A number missing from the list gives findData −1, which leaves the combo box with nothing
    // selected.
    pBtnNumConvert->setCurrentIndex(pBtnNumConvert->findData(m_shownNumConvert));
    chkSynciTunes->setChecked(m_shownSync);
    _lblVideoPath->setText(shownFolder(SettingsKeys::AppVideoOutputFolderKey, defaultVideoPath()));
    _lblAudioPath->setText(shownFolder(SettingsKeys::AppAudioOutputFolderKey, defaultAudioPath()));
    _lblSnapshotPath->setText(shownFolder(SettingsKeys::AppSnapShotFolderKey, defaultSnapshotPath()));
}

bool MVPreferGeneralViewCtl::eventFilter(QObject* watched, QEvent* event)
{
    // Shown by the window (not brought back from a minimized window, which
    // keeps the edits on screen).
    if (watched == m_view && event->type() == QEvent::Show && !event->spontaneous())
        showStoredValues();
    return QObject::eventFilter(watched, event);
}

bool MVPreferGeneralViewCtl::commitEditing()
{
    // Nothing was shown, so there is nothing to store; this still counts as success.
    if (!m_view)
        return true;
    // Only what the user changed here is stored: a value shown is not a
    // choice. The folders are stored when picked, never here (a field shows
    // the default in place of a stored folder that cannot be used for now).
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Example: shown 2 and picked 4 stores 4, makes 4 the shown value and marks a change, so a
    // second commit stores nothing.
    const int num = pBtnNumConvert->currentData().toInt();
    bool changed = false;
    if (num != m_shownNumConvert) {
        defaults.setObject(key(SettingsKeys::AppMaxConvertNumKey), num);
        m_shownNumConvert = num;
        changed = true;
    }
    if (chkSynciTunes->isChecked() != m_shownSync) {
        m_shownSync = chkSynciTunes->isChecked();
        defaults.setObject(key(SettingsKeys::AppBSyncToiTunesKey), m_shownSync);
        changed = true;
    }
    // One synchronize covers both settings, and it runs only when something was stored.
    if (changed)
        defaults.synchronize();
    // A stored folder that was not usable may be by now.
    Q_EMIT outputFoldersChanged();
    return true;
}

void MVPreferGeneralViewCtl::browseFolderWithIsVideo(bool isVideo)
{
    // With no chooser, browsing does nothing.
    if (!m_chooser)
        return;
    const QString title = isVideo ? tr("Choose the Video Output Folder") : tr("Choose the Audio Output Folder");
    // The QPointer lets the callback see whether this controller was deleted while the chooser was
    // open.
    QPointer<MVPreferGeneralViewCtl> self(this);
    // view() builds the view if needed, so the chooser always has a parent window.
    m_chooser->chooseFolders(view()->window(), title, false, [self, isVideo](const QStringList& paths) {
        // A cancelled choice (empty list) or a vanished view changes nothing.
        if (!self || !self->m_view || paths.isEmpty())
            return;
        const QString folder = paths.first();
        // The chosen folder is added to the trusted pane's bookmarks when that pane exists.
        if (MVTrustedPathViewCtl* trusted = MVTrustedPathViewCtl::sharedInstance())
            trusted->addToBookmarkWithURL(QUrl::fromLocalFile(folder));
        (isVideo ? self->_lblVideoPath : self->_lblAudioPath)->setText(folder);
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        // The field is updated first; then the folder is stored, synced at once and announced.
        defaults.setObject(key(isVideo ? SettingsKeys::AppVideoOutputFolderKey : SettingsKeys::AppAudioOutputFolderKey),
                           folder);
        defaults.synchronize();
        Q_EMIT self->outputFoldersChanged();
    });
}

void MVPreferGeneralViewCtl::videoOpenDown()
{
    openPath(_lblVideoPath);
}

void MVPreferGeneralViewCtl::audioOpenDown()
{
    openPath(_lblAudioPath);
}

void MVPreferGeneralViewCtl::snapshotOpenDown()
{
    openPath(_lblSnapshotPath);
}

void MVPreferGeneralViewCtl::openPath(const QLineEdit* field)
{
    // An empty field or a missing workspace opens nothing.
    if (m_workspace && field && !field->text().isEmpty())
        m_workspace->selectFile(field->text());
}
