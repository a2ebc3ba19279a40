#include "UserDefaults.h"

#include "RegularFileReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLockFile>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

#include <utility>

namespace {

// The process-wide store is made on first use and never destroyed: threads
// that still run while the process ends (and an exit() called from inside a
// library) may read it after static objects are gone. It is written to its
// file when the application object ends and by the exit road.
QBasicMutex g_standardMutex;
UserDefaults* g_standard = nullptr;

void synchronizeStandard()
{
    QMutexLocker lock(&g_standardMutex);
    if (g_standard)
        g_standard->synchronize();
}

// QSettings writes and rereads its files by itself once its thread's event
// loop comes round after a change; here only synchronize() touches the file,
// after its checks.
class CheckedSettings final : public QSettings {
public:
    using QSettings::QSettings;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            return true;
        return QSettings::event(event);
    }
};

const QString kOrganisationFile = QStringLiteral("Velmo.ini");
const QString kApplicationFile = QStringLiteral("Velmo/Velmo Converter.ini");

} // namespace

// A change schedules a save on the application's thread; the save finds the
// store through this token, which the store empties when it goes.
struct UserDefaults::SaveToken {
    explicit SaveToken(UserDefaults* store) : owner(store) { }
    void save()
    {
        QMutexLocker lock(&mutex);
        if (owner)
            owner->synchronize();
    }
    QMutex mutex;
    UserDefaults* owner;
};

UserDefaults& UserDefaults::standardUserDefaults()
{
    QMutexLocker lock(&g_standardMutex);
    if (!g_standard) {
        g_standard = new UserDefaults();
        static const bool synchronizedAtEnd = [] {
            qAddPostRoutine(synchronizeStandard);
            return true;
        }();
        Q_UNUSED(synchronizedAtEnd);
    }
    return *g_standard;
}

void UserDefaults::synchronizeStandardUserDefaults()
{
    synchronizeStandard();
}

void UserDefaults::useStoreFile(const QString& iniPath)
{
    QMutexLocker lock(&g_standardMutex);
    delete std::exchange(g_standard, new UserDefaults(iniPath));
}

QString UserDefaults::defaultStorePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(kApplicationFile);
}

QStringList UserDefaults::defaultSideFiles()
{
    // The files QSettings reads beside an application's file, in its order:
    // the user's folder comes first, the system's folders after it.
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    if (folders.isEmpty())
        return {};
    QStringList files{QDir(folders.first()).filePath(kOrganisationFile)};
    for (const QString& folder : folders.mid(1))
        files << QDir(folder).filePath(kApplicationFile);
    for (const QString& folder : folders.mid(1))
        files << QDir(folder).filePath(kOrganisationFile);
    return files;
}

UserDefaults::UserDefaults(const QString& iniPath, const QStringList& sideFiles)
    : m_storePath(iniPath.isEmpty() ? defaultStorePath() : iniPath)
    , m_saveToken(std::make_shared<SaveToken>(this))
{
    QString why;
    if (RegularFileReader::look(m_storePath, kMaxStoreBytes, &why) == RegularFileReader::Look::Refused) {
        qWarning().noquote() << QStringLiteral("settings: %1 is %2: not read, and left as it is; this session "
                                               "starts from the defaults and its settings are not kept")
                                    .arg(m_storePath, why);
    } else {
        m_settings = std::make_unique<CheckedSettings>(m_storePath, QSettings::IniFormat);
    }
    for (const QString& side : iniPath.isEmpty() ? defaultSideFiles() : sideFiles) {
        switch (RegularFileReader::look(side, kMaxStoreBytes, &why)) {
        case RegularFileReader::Look::Absent:
            break;
        case RegularFileReader::Look::Refused:
            qWarning().noquote() << QStringLiteral("settings: %1 is %2: not read").arg(side, why);
            break;
        case RegularFileReader::Look::Usable:
            m_sideSettings.push_back(std::make_unique<CheckedSettings>(side, QSettings::IniFormat));
            break;
        }
    }
}

UserDefaults::~UserDefaults()
{
    {
        QMutexLocker lock(&m_saveToken->mutex);
        m_saveToken->owner = nullptr;
    }
    synchronize();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant UserDefaults::storedValue(const QString& key, bool* found) const
{
    *found = true;
    const auto change = m_changes.constFind(key);
    if (change != m_changes.cend()) {
        if (change->isValid())
            return *change;
    } else if (m_settings && m_settings->contains(key)) {
        return m_settings->value(key);
    }
    // What the settings file does not hold, the side files may.
    for (const auto& side : m_sideSettings)
        if (side->contains(key))
            return side->value(key);
    *found = false;
    return {};
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    bool found = false;
    const QVariant value = storedValue(key, &found);
    return found ? value : m_registered.value(key);
}

bool UserDefaults::hasStoredValue(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    bool found = false;
    storedValue(key, &found);
    return found;
}

QString UserDefaults::stringForKey(const QString& key) const
{
    return objectForKey(key).toString();
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    return objectForKey(key).toLongLong();
}

double UserDefaults::doubleForKey(const QString& key) const
{
    return objectForKey(key).toDouble();
}

bool UserDefaults::boolForKey(const QString& key) const
{
    return objectForKey(key).toBool();
}

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    {
        QMutexLocker lock(&m_mutex);
        m_changes.insert(key, value);
    }
    scheduleSave();
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    setObject(key, QVariant());
}

void UserDefaults::scheduleSave()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    {
        QMutexLocker lock(&m_mutex);
        if (m_saveScheduled || !m_settings)
            return;
        m_saveScheduled = true;
    }
    QMetaObject::invokeMethod(app, [token = m_saveToken] { token->save(); }, Qt::QueuedConnection);
}

bool UserDefaults::fileMayBeUsed(bool writing, QString* why)
{
    const auto refused = [why](const QString& path, qint64 maxBytes) {
        QString what;
        if (RegularFileReader::look(path, maxBytes, &what) != RegularFileReader::Look::Refused)
            return false;
        *why = QStringLiteral("%1 is %2").arg(path, what);
        return true;
    };
    // Without changes QSettings only rereads the file when it changed on
    // disk, and takes no lock.
    if (refused(m_storePath, kMaxStoreBytes))
        return false;
    if (!writing)
        return true;
    // QSettings takes this lock to write, and reads it when another holds it.
    // Its folder is made first, as QSettings would.
    const QFileInfo store(m_storePath);
    if (!QDir().mkpath(store.absolutePath())) {
        *why = QStringLiteral("the folder %1 cannot be made").arg(store.absolutePath());
        return false;
    }
    const QString lockPath = store.absoluteFilePath() + QStringLiteral(".lock");
    if (refused(lockPath, kMaxLockBytes))
        return false;
    // QSettings would wait for it without end; this waits a while, and only
    // a moment while a lock that stayed held before has not been had again.
    const int waitMs = m_lockWasHeld ? kLockRetryMs : kLockWaitMs;
    QLockFile probe(lockPath);
    if (!probe.tryLock(waitMs)) {
        m_lockWasHeld = probe.error() == QLockFile::LockFailedError;
        *why = m_lockWasHeld ? QStringLiteral("%1 is held by another process").arg(lockPath)
                             : QStringLiteral("%1 cannot be taken").arg(lockPath);
        return false;
    }
    m_lockWasHeld = false;
    probe.unlock();
    return true;
}

bool UserDefaults::synchronize()
{
    QMutexLocker lock(&m_mutex);
    m_saveScheduled = false;
    if (!m_settings)
        return m_changes.isEmpty();
    QString why;
    if (!fileMayBeUsed(!m_changes.isEmpty(), &why)) {
        if (why != m_lastRefusal)
            qWarning().noquote() << QStringLiteral("settings: not saved, the changes are kept for the next save: %1")
                                        .arg(why);
        m_lastRefusal = why;
        return false;
    }
    m_lastRefusal.clear();
    for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it) {
        if (it->isValid())
            m_settings->setValue(it.key(), it.value());
        else
            m_settings->remove(it.key());
    }
    m_changes.clear();
    m_settings->sync();
    return true;
}

QString UserDefaults::storePath() const
{
    return m_storePath;
}
