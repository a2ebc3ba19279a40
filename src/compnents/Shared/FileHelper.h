#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// File and folder services. Static members only; failures show only in the
// result. Deletions never follow symbolic links.
class FileHelper {
public:
    FileHelper() = delete;

    // The process's private temporary folder: made on first use below the
    // system temporary folder (mode 0700) and removed with its contents when
    // the process exits. Every temporary file of the system goes here. Its
    // name, "velmo-<pid>-<start time>-XXXXXX" (the start time in clock ticks
    // after boot, as in /proc/<pid>/stat), names its owner, which also holds a
    // shared flock() on it while it runs. Making it removes the folders that
    // processes which no longer run left beside it.
    static QString temporaryFolder();
    // Removes the folders in parent that are private temporary folders of
    // processes that no longer run: named as above, real folders (not links)
    // of this user that carry the mark their process gave them (an extended
    // attribute holding the folder's name), whose owner pid is gone or now
    // names a process with another start time, and whose lock no one holds.
    // Anything else is kept.
    // Answers how many were removed.
    static int removeStaleTemporaryFolders(const QString& parent);
    // The mark that names this process as the owner of a file or folder,
    // "<pid>-<start time>" as in the folder name above; empty when the start
    // time cannot be read (then nothing is marked as ours).
    static QString processOwnerMark();
    // True when the process a mark names no longer runs: no such pid, or the
    // pid now names a process with another start time. False for a running
    // owner, a text that is not a mark, and when it cannot be told.
    static bool ownerMarkHasEnded(const QByteArray& mark);
    // The same folder under its traditional name.
    static QString getTemporaryPath() { return temporaryFolder(); }
    // Makes a new empty file with a name of its own in the temporary folder,
    // "<prefix>-XXXXXX<suffix>" (e.g. "thumb", ".jpg"), and answers its path;
    // empty on failure. The caller removes the file when done with it.
    static QString makeTemporaryFile(const QString& prefix, const QString& suffix);

    static QString getDocumentsPath();
    static bool fileExistsWithPath(const QString& path);      // file or folder
    static bool createFileWithPath(const QString& path);      // empty file
    static bool deleteFileWithPath(const QString& path);      // file or whole folder
    static bool deleteDirectoryWithPath(const QString& path); // the same removal
    static bool createDirectoryWithPath(const QString& path); // with missing parents
    static bool directoryExistsWithPath(const QString& path);
    static void checkAndCreateFileAtPath(const QString& path, bool iCloud);
    static QString getLibraryPath();
    static QString getAppPath();
    static QString dataDirectory();
    static QString getADImagesPath();
    static QString getLangConfigPath();
    static QString getDownloadListFile();
    static QString getDownloadMediaDirectory();
    static QString getDownloadTempDirectory();
    static QString getPlistPath();
    static quint64 getFileSizeWithPath(const QString& path);
    static quint64 getFileSystemFreeSize();
    static bool isDiskFull(); // less than 560 MiB free
    static void moveFileToNewFile(const QString& from, const QString& to);
    static void copyFileToNewFile(const QString& from, const QString& to);
    // The full paths of a folder's entries, hidden ones included, in the order
    // the file system gives; empty for a folder that cannot be read. Entries
    // whose name a QString cannot carry (see isCarriedPath) are left out.
    static QStringList directoryEntries(const QString& folder);
    // The same listing with the file system's own bytes (folder and result are
    // full paths as the system spells them), every entry included.
    static QList<QByteArray> nativeDirectoryEntries(const QByteArray& folder);
    // True when a path in the system's bytes survives the trip through a
    // QString (QFile::decodeName, then encodeName) unchanged; false for a
    // name that is not valid UTF-8, which could not be handed on to anyone.
    static bool isCarriedPath(const QByteArray& nativePath);
    // The first file (not folder) named exactly name below folder, depth first
    // in listing order; empty when there is none. Symlinked folders are not entered.
    static QString findFileFileName(const QString& folder, const QString& name);
};
