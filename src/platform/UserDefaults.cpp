#include "UserDefaults.h"

#include "ProcessTempFolder.h"
#include "RegularFileReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>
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

// Something other than a regular file at the store's path (a FIFO, a device,
// a link to one) would block or feed the settings reader; such a store is
// not read.
bool isUnreadableStore(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && !RegularFileReader::isRegularFile(path);
}

} // namespace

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
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Velmo/Velmo Converter.ini"));
}

UserDefaults::UserDefaults(const QString& iniPath)
{
    const QString path = iniPath.isEmpty() ? defaultStorePath() : iniPath;
    if (isUnreadableStore(path)) {
        // This session's settings live in a file of its own and are not kept.
        const QString stand = ProcessTempFolder::makeFile(QStringLiteral("settings"), QStringLiteral(".ini"));
        qWarning().noquote() << QStringLiteral("settings: %1 is not a regular file: not read, and this session's "
                                               "settings are not kept")
                                    .arg(path);
        m_settings = std::make_unique<QSettings>(stand, QSettings::IniFormat);
    } else if (iniPath.isEmpty()) {
        m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                 QStringLiteral("Velmo"), QStringLiteral("Velmo Converter"));
    } else {
        m_settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
    }
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    if (m_settings->contains(key))
        return m_settings->value(key);
    return m_registered.value(key);
}

bool UserDefaults::hasStoredValue(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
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
    QMutexLocker lock(&m_mutex);
    if (value.isValid())
        m_settings->setValue(key, value);
    else
        m_settings->remove(key);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    setObject(key, QVariant());
}

void UserDefaults::synchronize()
{
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
}

QString UserDefaults::storePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->fileName();
}
