#pragma once

#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class QSettings;

// The user settings store. Values stored by the user win; registered defaults
// answer for a key while nothing is stored under it and are never written.
// Safe to use from any thread.
class UserDefaults {
public:
    // The process-wide store (the user's settings file unless a test chose
    // another one with useStoreFile before first use).
    static UserDefaults& standardUserDefaults();

    // Points the process-wide store at an INI file (tests: a temporary file)
    // and forgets the registered defaults.
    static void useStoreFile(const QString& iniPath);
    // Writes the process-wide store to its file, if it was ever made.
    static void synchronizeStandardUserDefaults();
    // Where the user's settings file is: "Velmo/Velmo Converter.ini" in the
    // user's configuration folder. A store whose file is not a regular file
    // (a FIFO, a device) does not read it and keeps nothing.
    static QString defaultStorePath();

    explicit UserDefaults(const QString& iniPath = QString());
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

    void setObject(const QString& key, const QVariant& value);
    void removeObjectForKey(const QString& key);
    void synchronize();

    QString storePath() const;

private:
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};
