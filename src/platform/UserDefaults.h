#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <vector>

class QSettings;

// The user settings store. Values stored by the user win; registered defaults
// answer for a key while nothing is stored under it and are never written.
// Safe to use from any thread.
//
// The store never waits on its files nor reads them without a bound: the
// settings file, the side files read beside it and the lock taken to write it
// are used only while they are regular files (links followed) within their
// caps, and the lock is waited for a bounded time. A settings file that breaks
// the rule at start is neither read nor overwritten: the session starts from
// the defaults and keeps its changes in memory. A save that cannot be made
// keeps the changes in memory for the next one. Each case is one log line.
class UserDefaults {
public:
    // Larger settings files are not a user's settings.
    static constexpr qint64 kMaxStoreBytes = 4 * 1024 * 1024;
    // A lock file holds a process id, a name and a host name.
    static constexpr qint64 kMaxLockBytes = 4096;
    // How long a save waits for another process to release the lock; once
    // that wait ran out, saves wait only kLockRetryMs until one gets it.
    static constexpr int kLockWaitMs = 2000;
    static constexpr int kLockRetryMs = 100;

    // The process-wide store (the user's settings file unless a test chose
    // another one with useStoreFile before first use).
    static UserDefaults& standardUserDefaults();

    // Points the process-wide store at an INI file (tests: a temporary file)
    // and forgets the registered defaults.
    static void useStoreFile(const QString& iniPath);
    // Writes the process-wide store to its file, if it was ever made.
    static void synchronizeStandardUserDefaults();
    // Where the user's settings file is: "Velmo/Velmo Converter.ini" in the
    // user's configuration folder.
    static QString defaultStorePath();
    // The files read beside it, in the order they answer for a key the
    // settings file does not hold: "Velmo.ini" in the user's configuration
    // folder, then "Velmo/Velmo Converter.ini" in each system configuration
    // folder, then "Velmo.ini" in each of them.
    static QStringList defaultSideFiles();

    // iniPath empty: the user's settings file with its side files; otherwise
    // that file with the side files given.
    explicit UserDefaults(const QString& iniPath = QString(), const QStringList& sideFiles = {});
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    void registerDefaults(const QVariantMap& defaults);

    // Stored value, else registered default, else an invalid QVariant.
    QVariant objectForKey(const QString& key) const;
    bool hasStoredValue(const QString& key) const;
    QString stringForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;

    // Changes are written by synchronize(), which the application's event
    // loop also runs soon after a change.
    void setObject(const QString& key, const QVariant& value);
    void removeObjectForKey(const QString& key);
    // Writes the changes to the settings file; false (changes kept) when the
    // file or its lock breaks the rule or the lock stays held.
    bool synchronize();

    // The settings file this store stands for.
    QString storePath() const;

private:
    struct SaveToken;
    QVariant storedValue(const QString& key, bool* found) const;
    bool fileMayBeUsed(bool writing, QString* why);
    void scheduleSave();

    mutable QMutex m_mutex;
    QString m_storePath;
    // None when the settings file was not read: nothing is written then.
    std::unique_ptr<QSettings> m_settings;
    std::vector<std::unique_ptr<QSettings>> m_sideSettings;
    // Changes not yet written; an invalid value stands for a removal.
    QVariantMap m_changes;
    QVariantMap m_registered;
    QString m_lastRefusal;
    bool m_saveScheduled = false;
    bool m_lockWasHeld = false;
    std::shared_ptr<SaveToken> m_saveToken;
};
