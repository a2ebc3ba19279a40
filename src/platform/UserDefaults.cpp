/*
 * Keeps user settings in memory over an INI file read through QSettings, with side files and
 * registered defaults behind it. A read takes m_mutex and looks in this process's changes, then
 * the file, then the side files, then the defaults. Each change gets a rising number in m_unsaved;
 * a saver thread, started by the first change, calls save(), which copies the pending changes,
 * writes them through SettingsFileWriter without holding m_mutex, then drops only the keys not
 * changed since. finishSaving stops that thread and makes a last bounded attempt.
 */
#include "UserDefaults.h"

#include "RegularFileReader.h"
#include "SettingsFileWriter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <utility>

#include <pthread.h>

namespace {

// The process-wide store is made on first use and never destroyed: threads
// that still run while the process ends (and an exit() called from inside a
// library) may read it after static objects are gone. It is written to its
// file when the application object ends and by the exit road.
QBasicMutex g_standardMutex;
UserDefaults* g_standard = nullptr;

const QString kOrganisationFile = QStringLiteral("Velmo.ini");
const QString kApplicationFile = QStringLiteral("Velmo/Velmo Converter.ini");

} // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    QMutexLocker lock(&g_standardMutex);
    if (!g_standard) {
        g_standard = new UserDefaults();
        // The routine writes whichever store g_standard points to when the application object
        // ends.
        static const bool synchronizedAtEnd = [] {
            qAddPostRoutine(synchronizeStandardUserDefaults);
            return true;
        }();
        Q_UNUSED(synchronizedAtEnd);
    }
    return *g_standard;
}

void UserDefaults::synchronizeStandardUserDefaults()
{
    QMutexLocker lock(&g_standardMutex);
    if (g_standard)
        g_standard->finishSaving();
}

void UserDefaults::useStoreFile(const QString& iniPath)
{
    QMutexLocker lock(&g_standardMutex);
    // The old store is deleted under g_standardMutex; its destructor may wait up to kLockWaitMs on
    // a held lock, and callers of standardUserDefaults wait as long.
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
    // The first folder is the user's, whose application file is the store itself, so only its
    // organisation file is added.
    QStringList files{QDir(folders.first()).filePath(kOrganisationFile)};
    for (const QString& folder : folders.mid(1))
        files << QDir(folder).filePath(kApplicationFile);
    for (const QString& folder : folders.mid(1))
        files << QDir(folder).filePath(kOrganisationFile);
    return files;
}

UserDefaults::UserDefaults(const QString& iniPath, const QStringList& sideFiles)
    : m_storePath(iniPath.isEmpty() ? defaultStorePath() : iniPath)
{
    QString why;
    // A refused file leaves m_settings null, which turns off every write and sends reads straight
    // to the side files.
    if (RegularFileReader::look(m_storePath, SettingsFileWriter::kMaxStoreBytes, &why) == RegularFileReader::Look::Refused) {
        qWarning().noquote() << QStringLiteral("settings: %1 is %2: not read, and left as it is; this session "
                                               "starts from the defaults and its settings are not kept")
                                    .arg(m_storePath, why);
    } else {
        // Only read: the store writes the file through SettingsFileWriter.
        m_settings = std::make_unique<QSettings>(m_storePath, QSettings::IniFormat);
    }
    // With an explicit iniPath only the given side files are read, none when the list is empty.
    for (const QString& side : iniPath.isEmpty() ? defaultSideFiles() : sideFiles) {
        switch (RegularFileReader::look(side, SettingsFileWriter::kMaxStoreBytes, &why)) {
        case RegularFileReader::Look::Absent:
            break;
        case RegularFileReader::Look::Refused:
            qWarning().noquote() << QStringLiteral("settings: %1 is %2: not read").arg(side, why);
            break;
        case RegularFileReader::Look::Usable:
            m_sideSettings.push_back(std::make_unique<QSettings>(side, QSettings::IniFormat));
            break;
        }
    }
}

UserDefaults::~UserDefaults()
{
    finishSaving();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

// Called with m_mutex held. An entry in m_values decides first: a valid one is returned, while an
// invalid one (a removal) skips the settings file but still lets the side files answer; e.g. after
// removeObjectForKey("x"), a side file's "x" is found and no registered default is used.
QVariant UserDefaults::storedValue(const QString& key, bool* found) const
{
    *found = true;
    const auto change = m_values.constFind(key);
    if (change != m_values.cend()) {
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
        m_values.insert(key, value);
        // The number tells a written change from a later one: save copies change 7 with upTo 7,
        // the key is set again as 8, and 8 > 7 keeps it unsaved.
        m_unsaved.insert(key, ++m_changeNumber);
    }
    // Called after m_mutex is released, so the wake lock is never taken inside the values lock.
    scheduleSave();
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    setObject(key, QVariant());
}

void UserDefaults::scheduleSave()
{
    if (!m_settings)
        return;
    std::lock_guard lock(m_wakeMutex);
    if (m_stopping)
        return;
    if (!m_saver.joinable())
        m_saver = std::thread([this] { saverLoop(); });
    m_saveRequested = true;
    m_wake.notify_one();
}

void UserDefaults::saverLoop()
{
    pthread_setname_np(pthread_self(), "velmo-settings");
    // After failures the wait grows 0*2 clamped up to 100, then 200, 400, 800, 1600, 2000, 2000; a
    // Done save resets it to 0, so the next wait has no timeout.
    int retryMs = 0; // none while the last save did not fail
    std::unique_lock lock(m_wakeMutex);
    for (;;) {
        const auto asked = [this] { return m_stopping || m_saveRequested; };
        // A timed wait ends on a new request or when the retry time passes without one; both go on
        // to save again.
        if (retryMs > 0)
            m_wake.wait_for(lock, std::chrono::milliseconds(retryMs), asked);
        else
            m_wake.wait(lock, asked);
        if (m_stopping)
            return;
        m_saveRequested = false;
        // The wake lock is dropped during the file work so setObject and finishSaving are not held
        // up by it.
        lock.unlock();
        const Attempt attempt = save();
        lock.lock();
        retryMs = attempt == Attempt::Done ? 0 : std::clamp(retryMs * 2, int(kLockRetryMs), int(kLockWaitMs));
    }
}

UserDefaults::Attempt UserDefaults::save()
{
    // Serializes the saver thread, synchronize and finishSaving, so two writes never overlap on
    // the same change numbers.
    QMutexLocker saving(&m_saveMutex);
    SettingsFileWriter::Changes changes;
    quint64 upTo = 0;
    {
        QMutexLocker lock(&m_mutex);
        // Without a settings file that was read, nothing is ever written.
        if (!m_settings || m_unsaved.isEmpty())
            return Attempt::Done;
        for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it)
            changes.append({it.key(), m_values.value(it.key())});
        upTo = m_changeNumber;
    }
    // The file is written without the values' lock: reads go on meanwhile.
    QString why;
    const SettingsFileWriter::Result result = SettingsFileWriter::write(m_storePath, changes, &why);
    if (result != SettingsFileWriter::Result::Written) {
        // A refusal with the same reason as the last one is not logged again, so the retry loop
        // does not flood the log.
        if (why != m_lastRefusal)
            qWarning().noquote() << QStringLiteral("settings: not saved, the changes are kept for the next save: %1")
                                        .arg(why);
        m_lastRefusal = why;
        return result == SettingsFileWriter::Result::Held ? Attempt::Held : Attempt::Refused;
    }
    if (!m_lastRefusal.isEmpty())
        qInfo().noquote() << QStringLiteral("settings: the changes kept are saved now in %1").arg(m_storePath);
    m_lastRefusal.clear();
    QMutexLocker lock(&m_mutex);
    // A key changed again while the file was written stays unsaved.
    for (const auto& change : std::as_const(changes)) {
        const auto it = m_unsaved.constFind(change.first);
        if (it != m_unsaved.cend() && *it <= upTo)
            m_unsaved.erase(it);
    }
    return Attempt::Done;
}

bool UserDefaults::synchronize()
{
    const Attempt attempt = save();
    if (attempt != Attempt::Done) {
        // The work is handed to the saver thread, which this starts if it never ran; once
        // finishSaving has begun, this does nothing.
        scheduleSave();
        return false;
    }
    QMutexLocker lock(&m_mutex);
    return m_unsaved.isEmpty();
}

void UserDefaults::finishSaving()
{
    {
        std::lock_guard lock(m_wakeMutex);
        m_stopping = true;
        m_wake.notify_one();
    }
    // Skipped when finishSaving runs on the saver thread itself, which cannot join itself.
    if (m_saver.joinable() && m_saver.get_id() != std::this_thread::get_id())
        m_saver.join();
    // A lock held by another writer is usually let go within moments.
    const QDeadlineTimer deadline(kLockWaitMs);
    Attempt attempt = save();
    // Only a held lock is tried again; Refused ends at once. With 2000 ms and steps of 100 ms that
    // is about twenty tries.
    while (attempt == Attempt::Held && !deadline.hasExpired()) {
        // Sleeps 100 ms, less near the deadline but at least 1 ms, so the last try does not
        // overshoot by a full step.
        QThread::msleep(std::min<qint64>(kLockRetryMs, std::max<qint64>(1, deadline.remainingTime())));
        attempt = save();
    }
    QMutexLocker saving(&m_saveMutex);
    QMutexLocker lock(&m_mutex);
    if (!m_settings || m_unsaved.isEmpty())
        return;
    QStringList keys = m_unsaved.keys();
    keys.sort();
    qWarning().noquote() << QStringLiteral("settings: not saved at quit, these changes are lost: %1 (%2)")
                                .arg(keys.join(QStringLiteral(", ")), m_lastRefusal);
}

QString UserDefaults::storePath() const
{
    return m_storePath;
}
