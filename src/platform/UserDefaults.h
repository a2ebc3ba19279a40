#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QSettings;

// The user settings store. Values stored by the user win; registered defaults
// answer for a key while nothing is stored under it and are never written.
// Safe to use from any thread: a read never waits on a file.
//
// The store never waits on its files nor reads them without a bound: the
// settings file, the side files read beside it and the lock taken to write it
// are used only while they are regular files (links followed) within their
// caps (see SettingsFileWriter). A settings file that breaks the rule at
// start is neither read nor overwritten: the session starts from the defaults
// and keeps its changes in memory. Changes are written by a thread of the
// store's own soon after they are made; a save is never waited for: when the
// file's lock is held or the file cannot be written, the changes stay in
// memory and the save is tried again until it lands. What is still unsaved
// when the store ends (at quit) is named in the log. Each case is one log line.
class UserDefaults {
public:
    // A save refused is tried again after kLockRetryMs, then after twice as
    // long each time, up to kLockWaitMs apart. At its end the store keeps
    // trying a held lock for kLockWaitMs before it gives up.
    static constexpr int kLockRetryMs = 100;
    static constexpr int kLockWaitMs = 2000;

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

    // A change is written by the store's thread soon after it is made.
    void setObject(const QString& key, const QVariant& value);
    void removeObjectForKey(const QString& key);
    // Writes the changes to the settings file now, on the caller's thread,
    // without waiting for the file's lock: false (changes kept, and tried
    // again by the store's thread) when the lock is held or the file or its
    // lock breaks the rule.
    bool synchronize();

    // The settings file this store stands for.
    QString storePath() const;

private:
    enum class Attempt { Done, Held, Refused };
    QVariant storedValue(const QString& key, bool* found) const;
    Attempt save();
    void scheduleSave();
    void saverLoop();
    void finishSaving();

    mutable QMutex m_mutex; // guards the values below, never held while a file is written
    QString m_storePath;
    // None when the settings file was not read: nothing is written then.
    std::unique_ptr<QSettings> m_settings;
    std::vector<std::unique_ptr<QSettings>> m_sideSettings;
    // What this process set, ahead of the file as it was read; an invalid
    // value stands for a removal.
    QVariantMap m_values;
    // The keys of m_values not yet in the file, each with the number of its
    // latest change.
    QHash<QString, quint64> m_unsaved;
    quint64 m_changeNumber = 0;
    QVariantMap m_registered;

    // One save at a time; guards m_lastRefusal.
    QMutex m_saveMutex;
    QString m_lastRefusal;

    // The store's saving thread, started by the first change.
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_saveRequested = false;
    bool m_stopping = false;
    std::thread m_saver;
};
