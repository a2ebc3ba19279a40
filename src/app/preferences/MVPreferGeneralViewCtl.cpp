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

QLineEdit* pathField(const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setMinimumWidth(320);
    return field;
}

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

MVPreferGeneralViewCtl::~MVPreferGeneralViewCtl()
{
    // A view that no window took is still ours.
    if (m_view && !m_view->parent())
        delete m_view;
}

QIcon MVPreferGeneralViewCtl::toolbarItemImage() const
{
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
    for (int n = kMinConvertNum; n <= kMaxConvertNum; ++n)
        pBtnNumConvert->addItem(QString::number(n), n);
    numLabel->setBuddy(pBtnNumConvert);
    grid->addWidget(numLabel, 0, 0);
    grid->addWidget(pBtnNumConvert, 0, 1, Qt::AlignLeft);

    chkSynciTunes = new QCheckBox(tr("Add finished files to the playlist"), view);
    chkSynciTunes->setObjectName(QStringLiteral("chkSynciTunes"));
    grid->addWidget(chkSynciTunes, 1, 1, 1, 3);

    _lblVideoPath = pathField(QStringLiteral("_lblVideoPath"), view);
    _lblAudioPath = pathField(QStringLiteral("_lblAudioPath"), view);
    _lblSnapshotPath = pathField(QStringLiteral("_lblSnapshotPath"), view);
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
    int line = 2;
    for (const auto& row : rows) {
        auto* label = new QLabel(row.title, view);
        label->setBuddy(row.field);
        grid->addWidget(label, line, 0);
        grid->addWidget(row.field, line, 1);
        if (row.browse) {
            QPushButton* browse = button(tr("Choose…"), row.browseName, view);
            connect(browse, &QPushButton::clicked, this, row.browse);
            grid->addWidget(browse, line, 2);
        }
        QPushButton* open = button(tr("Show"), row.openName, view);
        connect(open, &QPushButton::clicked, this, row.open);
        grid->addWidget(open, line, 3);
        ++line;
    }
    grid->setRowStretch(line, 1);
    grid->setColumnStretch(1, 1);
    m_view = view;
}

void MVPreferGeneralViewCtl::awakeFromNib()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    pBtnNumConvert->setCurrentIndex(pBtnNumConvert->findData(GlobalRes::maxConvertNum()));
    chkSynciTunes->setChecked(defaults.boolForKey(key(SettingsKeys::AppBSyncToiTunesKey)));

    if (QFileInfo(defaults.stringForKey(key(SettingsKeys::AppVideoOutputFolderKey))).isWritable())
        qCDebug(lcPreferences) << "wriate...";
    _lblVideoPath->setText(shownFolder(SettingsKeys::AppVideoOutputFolderKey, defaultVideoPath()));
    _lblAudioPath->setText(shownFolder(SettingsKeys::AppAudioOutputFolderKey, defaultAudioPath()));
    _lblSnapshotPath->setText(shownFolder(SettingsKeys::AppSnapShotFolderKey, defaultSnapshotPath()));
}

bool MVPreferGeneralViewCtl::commitEditing()
{
    if (!m_view)
        return true;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(key(SettingsKeys::AppMaxConvertNumKey), pBtnNumConvert->currentData().toInt());
    defaults.setObject(key(SettingsKeys::AppBSyncToiTunesKey), chkSynciTunes->isChecked());
    // A field that shows the default in place of a chosen folder that cannot
    // be used (a disk not plugged in) leaves that choice stored; choosing a
    // folder stores it at once.
    const struct {
        const char* settingsKey;
        const QLineEdit* field;
    } folders[] = {{SettingsKeys::AppVideoOutputFolderKey, _lblVideoPath},
                   {SettingsKeys::AppAudioOutputFolderKey, _lblAudioPath}};
    for (const auto& f : folders)
        if (!f.field->text().isEmpty() && GlobalRes::outputFolder(f.settingsKey).fault == GlobalRes::FolderFault::None)
            defaults.setObject(key(f.settingsKey), f.field->text());
    defaults.synchronize();
    Q_EMIT outputFoldersChanged();
    return true;
}

void MVPreferGeneralViewCtl::browseFolderWithIsVideo(bool isVideo)
{
    if (!m_chooser)
        return;
    const QString title = isVideo ? tr("Choose the Video Output Folder") : tr("Choose the Audio Output Folder");
    QPointer<MVPreferGeneralViewCtl> self(this);
    m_chooser->chooseFolders(view()->window(), title, false, [self, isVideo](const QStringList& paths) {
        if (!self || !self->m_view || paths.isEmpty())
            return;
        const QString folder = paths.first();
        if (MVTrustedPathViewCtl* trusted = MVTrustedPathViewCtl::sharedInstance())
            trusted->addToBookmarkWithURL(QUrl::fromLocalFile(folder));
        (isVideo ? self->_lblVideoPath : self->_lblAudioPath)->setText(folder);
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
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
    if (m_workspace && field && !field->text().isEmpty())
        m_workspace->selectFile(field->text());
}
