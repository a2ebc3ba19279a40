/*
 * Gathers the system's file and folder services. The temporary-folder members pass straight to
 * ProcessTempFolder, and the standard locations come from QStandardPaths; the fixed cache and
 * download paths are built from getLibraryPath and dataDirectory, where dataDirectory is the
 * documents folder. Folder listing works on the file system's own bytes: directoryEntries encodes
 * the folder, nativeDirectoryEntries reads it with readdir, and isCarriedPath drops names that
 * would not survive as a QString. findFileFileName recurses over that filtered listing. The
 * members keep no state of their own.
 */
#include "FileHelper.h"

#include "ProcessTempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

QString FileHelper::temporaryFolder()
{
    return ProcessTempFolder::path();
}

int FileHelper::removeStaleTemporaryFolders(const QString& parent)
{
    return ProcessTempFolder::removeStaleFolders(parent);
}

QString FileHelper::processOwnerMark()
{
    return ProcessTempFolder::ownerMark();
}

bool FileHelper::ownerMarkHasEnded(const QByteArray& mark)
{
    return ProcessTempFolder::ownerMarkHasEnded(mark);
}

QString FileHelper::makeTemporaryFile(const QString& prefix, const QString& suffix)
{
    return ProcessTempFolder::makeFile(prefix, suffix);
}

QString FileHelper::getDocumentsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool FileHelper::fileExistsWithPath(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool FileHelper::createFileWithPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, so a link's
    // target is never truncated. O_TRUNC empties an existing regular file, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool FileHelper::deleteFileWithPath(const QString& path)
{
    // Both deletions share removeTree, so either name removes a file or a whole folder.
    return ProcessTempFolder::removeTree(path);
}

bool FileHelper::deleteDirectoryWithPath(const QString& path)
{
    return ProcessTempFolder::removeTree(path);
}

bool FileHelper::createDirectoryWithPath(const QString& path)
{
    // mkpath also answers true when the folder already exists.
    return !path.isEmpty() && QDir().mkpath(path);
}

bool FileHelper::directoryExistsWithPath(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void FileHelper::checkAndCreateFileAtPath(const QString& path, bool)
{
    // Makes a folder, with its missing parents, and not a file. The isSymLink test matters because
    // exists() is false for a dangling link, so such a link would otherwise be taken as a free
    // path.
    if (!path.isEmpty() && !QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        createDirectoryWithPath(path);
}

QString FileHelper::getLibraryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString FileHelper::getAppPath()
{
    // applicationDirPath needs a QCoreApplication; before one exists, the answer is empty.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

QString FileHelper::dataDirectory()
{
    return getDocumentsPath();
}

QString FileHelper::getADImagesPath()
{
    return getLibraryPath() + QStringLiteral("/Caches/AdImages");
}

QString FileHelper::getLangConfigPath()
{
    const QString folder = getLibraryPath() + QStringLiteral("/Caches/lang");
    // The folder is made here so that the caller can write lang.dat at once. A failure is not
    // reported, and the path is returned either way.
    createDirectoryWithPath(folder);
    return folder + QStringLiteral("/lang.dat");
}

QString FileHelper::getDownloadListFile()
{
    return dataDirectory() + QStringLiteral("/downloadlist");
}

QString FileHelper::getDownloadMediaDirectory()
{
    return dataDirectory() + QStringLiteral("/Caches/Media");
}

QString FileHelper::getDownloadTempDirectory()
{
    return dataDirectory() + QStringLiteral("/Caches/Temp");
}

QString FileHelper::getPlistPath()
{
    return QDir::homePath() + QStringLiteral("/harnlow.app/Info.plist");
}

quint64 FileHelper::getFileSizeWithPath(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() ? static_cast<quint64>(info.size()) : 0;
}

quint64 FileHelper::getFileSystemFreeSize()
{
    const QStorageInfo storage(QDir::homePath());
    // bytesAvailable is negative when the size cannot be read; the check keeps that from turning
    // into a huge unsigned value. It also means isDiskFull answers true whenever the size is
    // unknown.
    if (!storage.isValid() || storage.bytesAvailable() < 0)
        return 0;
    return static_cast<quint64>(storage.bytesAvailable());
}

bool FileHelper::isDiskFull()
{
    return getFileSystemFreeSize() < 587202560ULL;
}

void FileHelper::moveFileToNewFile(const QString& from, const QString& to)
{
    // QFile::rename refuses to replace an existing target, and its result is not passed on.
    if (!from.isEmpty() && !to.isEmpty())
        QFile::rename(from, to);
}

void FileHelper::copyFileToNewFile(const QString& from, const QString& to)
{
    // QFile::copy also refuses an existing target.
    if (!from.isEmpty() && !to.isEmpty())
        QFile::copy(from, to);
}

QList<QByteArray> FileHelper::nativeDirectoryEntries(const QByteArray& folder)
{
    QList<QByteArray> paths;
    if (folder.isEmpty())
        return paths;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return paths;
    // The slash is added only when missing: "/tmp" gives "/tmp/a", while "/" gives "/a".
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // Skipping "." and ".." keeps the recursive walks over this listing from entering the
        // folder itself or its parent.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        paths.append(prefix + name);
    }
    ::closedir(dir);
    return paths;
}

bool FileHelper::isCarriedPath(const QByteArray& nativePath)
{
    // A lone byte 0xE9 decodes to U+FFFD, which encodes back as EF BF BD; the bytes differ, so the
    // answer is false.
    return QFile::encodeName(QFile::decodeName(nativePath)) == nativePath;
}

QStringList FileHelper::directoryEntries(const QString& folder)
{
    QStringList paths;
    if (folder.isEmpty())
        return paths;
    // Listed by bytes: a name Qt can't carry would come back as a path that
    // names nothing (its bad bytes replaced), so it is left out here.
    for (const QByteArray& native : nativeDirectoryEntries(QFile::encodeName(folder))) {
        if (isCarriedPath(native))
            paths.append(QFile::decodeName(native));
    }
    return paths;
}

QString FileHelper::findFileFileName(const QString& folder, const QString& name)
{
    for (const QString& full : directoryEntries(folder)) {
        const QFileInfo info(full);
        if (info.isDir()) {
            // Linked folders are not entered, so a link that points back up the tree cannot loop
            // the search.
            if (info.isSymLink())
                continue;
            const QString found = findFileFileName(full, name);
            if (!found.isEmpty())
                return found;
        } else if (info.fileName() == name && info.exists()) {
            return full;
        }
    }
    return QString();
}
