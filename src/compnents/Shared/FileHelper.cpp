#include "FileHelper.h"

#include <QMutex>
#include <QMutexLocker>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

thread_local bool t_removeFailed = false;

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    if (::remove(path) != 0 && errno != ENOENT)
        t_removeFailed = true;
    return 0;
}

// Removes a file, a link (not its target) or a folder with its contents.
bool removeTree(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0)
        return false;
    t_removeFailed = false;
    if (::nftw(native.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) != 0)
        return false;
    return !t_removeFailed;
}

struct PrivateTempFolder {
    QString path;
    PrivateTempFolder& operator=(PrivateTempFolder&& other) noexcept
    {
        std::swap(path, other.path);
        return *this;
    }
    PrivateTempFolder()
    {
        // QDir::tempPath() is empty when TMPDIR names no folder: use /tmp then,
        // never the root of the file system.
        QString base = QDir::tempPath();
        if (base.isEmpty() || !QFileInfo(base).isDir())
            base = QStringLiteral("/tmp");
        QByteArray pattern = QFile::encodeName(base + QStringLiteral("/velmo-XXXXXX"));
        if (::mkdtemp(pattern.data()))
            path = QFile::decodeName(pattern);
    }
    ~PrivateTempFolder() { removeTree(path); }
};

} // namespace

QString FileHelper::temporaryFolder()
{
    static PrivateTempFolder folder;
    static QMutex lock;
    QMutexLocker locker(&lock);
    // A folder that could not be made (a full disk, a bad TMPDIR) is tried
    // again the next time it is needed.
    if (folder.path.isEmpty())
        folder = PrivateTempFolder();
    return folder.path;
}

QString FileHelper::makeTemporaryFile(const QString& prefix, const QString& suffix)
{
    const QString folder = temporaryFolder();
    if (folder.isEmpty() || prefix.contains(QLatin1Char('/')) || suffix.contains(QLatin1Char('/')))
        return QString();
    const QByteArray encodedSuffix = QFile::encodeName(suffix);
    QByteArray pattern = QFile::encodeName(folder + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"))
        + encodedSuffix;
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(encodedSuffix.size()));
    if (fd < 0)
        return QString();
    ::close(fd);
    return QFile::decodeName(pattern);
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
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool FileHelper::deleteFileWithPath(const QString& path)
{
    return removeTree(path);
}

bool FileHelper::deleteDirectoryWithPath(const QString& path)
{
    return removeTree(path);
}

bool FileHelper::createDirectoryWithPath(const QString& path)
{
    return !path.isEmpty() && QDir().mkpath(path);
}

bool FileHelper::directoryExistsWithPath(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void FileHelper::checkAndCreateFileAtPath(const QString& path, bool)
{
    if (!path.isEmpty() && !QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        createDirectoryWithPath(path);
}

QString FileHelper::getLibraryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString FileHelper::getAppPath()
{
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
    if (!from.isEmpty() && !to.isEmpty())
        QFile::rename(from, to);
}

void FileHelper::copyFileToNewFile(const QString& from, const QString& to)
{
    if (!from.isEmpty() && !to.isEmpty())
        QFile::copy(from, to);
}

QStringList FileHelper::directoryEntries(const QString& folder)
{
    QStringList paths;
    if (folder.isEmpty())
        return paths;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& entry : entries)
        paths.append(dir.filePath(entry));
    return paths;
}

QString FileHelper::findFileFileName(const QString& folder, const QString& name)
{
    for (const QString& full : directoryEntries(folder)) {
        const QFileInfo info(full);
        if (info.isDir()) {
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
