#include "GlobalFun.h"

#include "FileHelper.h"
#include "HomeFolderOverride.h"
#include "NumberText.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QScreen>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <climits>
#include <cmath>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Seconds that may be turned into an int: negative, NaN and infinite read as 0,
// huge values are held at the int range.
double saneSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0)
        return 0.0;
    return std::min(seconds, static_cast<double>(INT_MAX));
}

int wholeSeconds(double seconds)
{
    return static_cast<int>(saneSeconds(seconds));
}

QString timeString(double seconds, bool hoursAlways)
{
    int h = 0, m = 0, s = 0;
    GlobalFun::getHourMiniteSecondWithTime(&h, &m, &s, seconds);
    if (hoursAlways || h > 0)
        return QString::asprintf("%02d:%02d:%02d", h, m, s);
    return QString::asprintf("%02d:%02d", m, s);
}

// The file name of a path split into folder (with its slash), name and extension.
struct PathParts {
    QString folder;
    QString name;
    QString extension; // without the dot; empty when there is none
};

PathParts splitPath(const QString& path)
{
    PathParts parts;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    parts.folder = path.left(slash + 1);
    const QString file = path.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        parts.name = file.left(dot);
        parts.extension = file.mid(dot + 1);
    } else {
        parts.name = file;
    }
    return parts;
}

bool existsAt(const QString& path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// The extension of a file name in the system's bytes (after its last dot,
// not a leading one) is one of the filter's, ignoring case.
bool hasWantedExtension(const QByteArray& nativePath, const QStringList& filter)
{
    const QByteArray name = nativePath.mid(nativePath.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || dot + 1 >= name.size())
        return false;
    const QString ext = QString::fromUtf8(name.mid(dot + 1));
    for (const QString& wanted : filter) {
        if (ext.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Walks by the system's bytes, so that a name Qt can't carry is seen (and
// reported) rather than lost, also below a folder with such a name.
void collectFiles(const QByteArray& folder, const QStringList& filter, QStringList& out, QStringList* unusable,
                  int* skipped)
{
    for (const QByteArray& full : FileHelper::nativeDirectoryEntries(folder)) {
        struct stat st {};
        if (::lstat(full.constData(), &st) != 0)
            continue; // gone meanwhile
        if (S_ISLNK(st.st_mode)) {
            if (::stat(full.constData(), &st) != 0 || S_ISDIR(st.st_mode))
                continue; // dangling, or a linked folder: not entered
        } else if (S_ISDIR(st.st_mode)) {
            collectFiles(full, filter, out, unusable, skipped);
            continue;
        }
        if (!hasWantedExtension(full, filter)) {
            if (skipped)
                ++*skipped;
            continue;
        }
        if (FileHelper::isCarriedPath(full))
            out.append(QFile::decodeName(full));
        else if (unusable)
            unusable->append(GlobalFun::printableNativePath(full));
    }
}

} // namespace

void GlobalFun::getHourMiniteSecondWithTime(int* hour, int* minite, int* second, double seconds)
{
    const int n = wholeSeconds(seconds);
    const int h = n / 3600;
    if (hour)
        *hour = h;
    if (minite)
        *minite = (n - 3600 * h) / 60;
    if (second)
        *second = n - 60 * (n / 60);
}

QString GlobalFun::getTimeStringBySecond(double seconds)
{
    return timeString(seconds, true);
}

QString GlobalFun::getMTimeStringBySecond(double seconds)
{
    return timeString(seconds, false);
}

double GlobalFun::getSecondsByTimeString(const QString& text)
{
    static const double weights[] = {3600.0, 60.0, 1.0};
    const QStringList parts = text.split(QLatin1Char(':'));
    double total = 0.0;
    for (qsizetype i = 0; i < parts.size() && i < 3; ++i)
        total += NumberText::leadingDouble(parts[i]) * weights[i];
    return total;
}

QString GlobalFun::getEstimateStrBySecond(double seconds)
{
    const double t = saneSeconds(seconds);
    if (t < 60.0) {
        // Rounded the way C's printf("%.0f") rounds (half to even: 0.5 -> 0,
        // 2.5 -> 2); Qt's own formatting rounds halves up. The word follows
        // the number shown.
        const int shown = static_cast<int>(std::nearbyint(t));
        return QString::asprintf("%d %s remaining", shown, shown > 1 ? "seconds" : "second");
    }
    const int n = static_cast<int>(t);
    if (t < 3600.0) {
        const int m = n / 60;
        const int s = static_cast<int>(t - 60.0 * m) % 60;
        return QString::asprintf("%d %s %d %s remaining", m, n > 119 ? "minites" : "minite",
                                 s, s > 1 ? "seconds" : "second");
    }
    const int h = n / 3600;
    const int r = static_cast<int>(t - 3600.0 * h);
    return QString::asprintf("%d %s %d %s remaining", h, n > 7199 ? "hours" : "hour",
                             r / 60, r > 119 ? "minites" : "minite");
}

QString GlobalFun::makeSureFullPathIdenticalAndHaveExtention(const QString& path, const QString& extension)
{
    QString current = path;
    if (splitPath(current).extension != extension)
        current += QLatin1Char('.') + extension;
    int k = 1;
    while (existsAt(current)) {
        const PathParts parts = splitPath(current);
        const QString tag = QStringLiteral("(%1)").arg(k);
        QString name = parts.name;
        if (!name.contains(tag)) {
            name += tag;
        } else {
            if (k == INT_MAX)
                return QString(); // no free name left
            ++k;
            name.replace(tag, QStringLiteral("(%1)").arg(k));
        }
        current = parts.folder + name + QLatin1Char('.') + parts.extension;
    }
    return current;
}

bool GlobalFun::MakeSureFolderExsist(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink())
        return false;
    return QDir().mkpath(folder);
}

QStringList GlobalFun::fileListAtDirenctory(const QString& folder, const QStringList& filter, QStringList* unusable,
                                            int* skipped)
{
    QStringList out;
    if (!folder.isEmpty() && !filter.isEmpty())
        collectFiles(QFile::encodeName(folder), filter, out, unusable, skipped);
    return out;
}

QStringList GlobalFun::getSupportedFmts()
{
    // The experimental flag of the online configuration always answers on, so
    // the full list is the answer.
    return {
        QStringLiteral("wmv"), QStringLiteral("rm"), QStringLiteral("mpg"), QStringLiteral("mpeg"),
        QStringLiteral("ts"), QStringLiteral("mts"), QStringLiteral("avi"), QStringLiteral("mkv"),
        QStringLiteral("mov"), QStringLiteral("flv"), QStringLiteral("mp4"), QStringLiteral("rmvb"),
        QStringLiteral("vob"), QStringLiteral("m4v"), QStringLiteral("3gp"), QStringLiteral("nsv"),
        QStringLiteral("ogm"), QStringLiteral("asf"), QStringLiteral("f4v"), QStringLiteral("swf"),
        QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("m4a"), QStringLiteral("ape"),
        QStringLiteral("ogg"), QStringLiteral("flac"), QStringLiteral("aac"), QStringLiteral("wma"),
        QStringLiteral("ac3"), QStringLiteral("amr"), QStringLiteral("m4r"), QStringLiteral("mp2"),
        QStringLiteral("dsd"),
    };
}

QString GlobalFun::RealHomeDirectory()
{
    const QString injected = HomeFolderOverride::get();
    if (!injected.isEmpty())
        return injected;
    // $HOME first, as the settings, the playlists and every other program
    // of the session read it; the user database only when it is unset.
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    int rc = 0;
    while ((rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE
           && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (rc == 0 && found && found->pw_dir && *found->pw_dir)
        return QString::fromUtf8(found->pw_dir);
    return QDir::rootPath();
}

void GlobalFun::setHomeDirectoryOverride(const QString& folder)
{
    HomeFolderOverride::set(folder);
}

QString GlobalFun::homeDirectoryOverride()
{
    return HomeFolderOverride::get();
}

QByteArray GlobalFun::BookmarkDataForURL(const QString& folder)
{
    if (folder.isEmpty())
        return QByteArray();
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()).toUtf8();
}

QString GlobalFun::folderForBookmarkData(const QByteArray& data)
{
    const QString path = QString::fromUtf8(data);
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
        return QString();
    return path;
}

QString GlobalFun::getProductName()
{
    return QStringLiteral("Velmo Converter");
}

QString GlobalFun::bundleID()
{
    return QStringLiteral("org.velmo.VelmoConverter");
}

QString GlobalFun::getSystemVersionString()
{
    return QString::asprintf("%ld.%ld.%ld", 0L, 0L, 0L);
}

QString GlobalFun::getAppVersion()
{
    QStringList parts = QStringLiteral(VELMO_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 3)
        parts.append(QStringLiteral("0"));
    return parts.mid(0, 3).join(QLatin1Char('.'));
}

QString GlobalFun::getAppBuildNumber()
{
#ifdef VELMO_BUILD_NUMBER
    return QStringLiteral(VELMO_BUILD_NUMBER);
#else
    return QStringLiteral("1");
#endif
}

QString GlobalFun::getAppBuildVersion()
{
    return getAppVersion() + QLatin1Char('.') + getAppBuildNumber();
}

double GlobalFun::getScreenScaleFactor()
{
    static std::atomic<double> cached{-1.0};
    double value = cached.load();
    if (value < 0.0) {
        const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
        if (!screen)
            return 1.0; // nothing to read yet: ask again next time
        value = screen->devicePixelRatio();
        cached.store(value);
    }
    return value;
}

QString GlobalFun::getGUID()
{
    // Two threads asking first at once still get one identifier.
    static QMutex lock;
    QMutexLocker locker(&lock);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("guid");
    QString guid = defaults.stringForKey(key);
    if (guid.isEmpty()) {
        guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        defaults.setObject(key, guid);
        defaults.synchronize();
    }
    return guid;
}

QString GlobalFun::encodedURLParameterString(const QString& text)
{
    // Everything outside the unreserved characters is escaped, so that a value
    // can never end or extend the parameter it stands in.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
