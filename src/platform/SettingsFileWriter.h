#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// Writes changes into a settings file (INI, as QSettings writes it) while
// holding the lock every writer of that file takes (QSettings's QLockFile at
// "<file>.lock") for the whole write: the file is read, the changes are
// merged into what it holds now and it is replaced at once. Nothing here
// waits: a lock that another live process holds refuses the write at once,
// and a lock file whose holder has ended (a process that died, or a program
// that held it with flock and left the empty file behind) is taken over.
// Only regular files (links followed) within their caps are read or written.
class SettingsFileWriter {
public:
    // Larger settings files are not a user's settings.
    static constexpr qint64 kMaxStoreBytes = 4 * 1024 * 1024;
    // A lock file holds a process id, a name and a host name.
    static constexpr qint64 kMaxLockBytes = 4096;
    // A lock file that no process holds natively (flock) counts as left
    // behind once it is this old; the age only keeps a writer that has just
    // made the file, and not yet locked it, from losing it.
    static constexpr int kStaleLockMs = 1000;

    // Key and value; an invalid value removes the key.
    using Changes = QList<QPair<QString, QVariant>>;
    enum class Result {
        Written,
        Held,    // another live process holds the lock: try again later
        Refused, // the file, its lock or its folder breaks the rules, or the write failed
    };

    SettingsFileWriter() = delete;

    // why says what kept the changes out of the file.
    static Result write(const QString& path, const Changes& changes, QString* why);
};
