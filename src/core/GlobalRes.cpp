/*
 * Holds the application's shared interface images and folder and profile settings.
 * prepareGlobalRes, meant for the main thread, decodes the interface images into a lock-guarded
 * table, passes the default output folders under the user's Movies folder to MakeSureFolderExsist,
 * registers the default settings and looks up the icon theme once. The other functions read
 * settings through UserDefaults and fall back to the registered defaults or default folders when a
 * stored value is unusable. interfaceImage and dicInterfaceImages read the image table from any
 * thread.
 */
#include "GlobalRes.h"

#include "FormatUtils.h"
#include "GlobalFun.h"
#include "QuickLookIcon.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QReadWriteLock>

#include <algorithm>
#include <cmath>

namespace {

// Guards g_images, which prepareGlobalRes replaces whole and any thread may read.
QReadWriteLock g_imagesLock;
QHash<QString, QImage> g_images;

// Builds home/Movies/<bundle id>/<leaf>, the parent of the three default folders.
QString moviesFolder(const QString& leaf)
{
    return GlobalFun::RealHomeDirectory() + QStringLiteral("/Movies/") + GlobalFun::bundleID()
        + QLatin1Char('/') + leaf;
}

} // namespace

const QList<QPair<QString, QString>>& GlobalRes::interfaceImageNames()
{
    // Pairs of lookup key and image file name under :/core/images/; the keys are what
    // interfaceImage takes.
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("PrgPauseImageKey"), QStringLiteral("PrgPause")},
        {QStringLiteral("PrgPauseImageDownKey"), QStringLiteral("PrgPauseDown")},
        {QStringLiteral("PrgContinueImageKey"), QStringLiteral("PrgContinue")},
        {QStringLiteral("PrgContinueImageDownKey"), QStringLiteral("PrgContinueDown")},
        {QStringLiteral("PrgCanceledImageKey"), QStringLiteral("PrgCanceled")},
        {QStringLiteral("PrgCanceledImageDownKey"), QStringLiteral("PrgCanceledDown")},
        {QStringLiteral("PrgBkgLeftCapImgKey"), QStringLiteral("PrgBkgLeftCap")},
        {QStringLiteral("PrgBkgMiddleCapImgKey"), QStringLiteral("PrgBkgMiddleCap")},
        {QStringLiteral("PrgBkgRightCapImgKey"), QStringLiteral("PrgBkgRightCap")},
        {QStringLiteral("PrgAboveLeftCapImgKey"), QStringLiteral("PrgAboveLeftCap")},
        {QStringLiteral("PrgAboveMiddleCapImgKey"), QStringLiteral("PrgAboveMiddleCap")},
        {QStringLiteral("PrgAboveRightCapImgKey"), QStringLiteral("PrgAboveRightCap")},
        {QStringLiteral("SliderView_SliderLeftImg"), QStringLiteral("SliderBkgLeft")},
        {QStringLiteral("SliderView_SliderMiddleImg"), QStringLiteral("SliderBkgMiddle")},
        {QStringLiteral("SliderView_SliderRightImg"), QStringLiteral("SliderBkgRight")},
        {QStringLiteral("SliderView_SliderLeftSecImg"), QStringLiteral("SliderAbLeft")},
        {QStringLiteral("SliderView_SliderMiddleSecImg"), QStringLiteral("SliderAbMiddle")},
        {QStringLiteral("SliderView_SliderRightSecImg"), QStringLiteral("SliderAbRight")},
        {QStringLiteral("SliderView_KnobImg"), QStringLiteral("SliderKnob")},
        {QStringLiteral("SplitSlider_TrimLeftImg"), QStringLiteral("SliderTrimLeft")},
        {QStringLiteral("SplitSlider_TrimRightImg"), QStringLiteral("SliderTrimRight")},
    };
    return names;
}

void GlobalRes::prepareGlobalRes()
{
    {
        // Decoded into a local table outside the lock, so readers wait only for the assignment
        // below. An image that fails to load is left out, and asking for its key then yields a
        // null image.
        QHash<QString, QImage> images;
        for (const auto& [key, name] : interfaceImageNames()) {
            const QImage image(QStringLiteral(":/core/images/%1.png").arg(name));
            if (!image.isNull())
                images.insert(key, image);
        }
        QWriteLocker lock(&g_imagesLock);
        g_images = images;
    }

    // The default folders are passed to MakeSureFolderExsist before the defaults that name them
    // are registered.
    GlobalFun::MakeSureFolderExsist(defaultVideoPath());
    GlobalFun::MakeSureFolderExsist(defaultAudioPath());
    GlobalFun::MakeSureFolderExsist(defaultSnapshotPath());

    UserDefaults::standardUserDefaults().registerDefaults(registeredDefaults());

    // The icon theme is looked up once here, on the main thread: Qt sets its
    // theme state up lazily and without a lock, and the loader's threads ask
    // for the audio icon later.
    QuickLookIcon::fallbackAudioIcon();
}

QString GlobalRes::defaultVideoPath()
{
    return moviesFolder(QStringLiteral("Video Converted"));
}

QString GlobalRes::defaultAudioPath()
{
    return moviesFolder(QStringLiteral("Audio Converted"));
}

QString GlobalRes::defaultSnapshotPath()
{
    return moviesFolder(QStringLiteral("SnapShots"));
}

QVariantMap GlobalRes::registeredDefaults()
{
    using namespace SettingsKeys;
    // Values used when the user has stored none. defaultProfileName also falls back to these, so a
    // key missing here gives an empty name.
    return {
        {QLatin1String(AppMaxConvertNumKey), 2},
        {QLatin1String(AppVideoOutputFolderKey), defaultVideoPath()},
        {QLatin1String(AppAudioOutputFolderKey), defaultAudioPath()},
        {QLatin1String(AppSnapShotFolderKey), defaultSnapshotPath()},
        {QLatin1String(AppBSyncToiTunesKey), true},
        {QLatin1String(AppDefaultAudioCodecNameKey), QStringLiteral("AAC Audio (m4a)")},
        {QLatin1String(AppDefaultVideoCodecNameKey), QStringLiteral("iPhone4,iPod touch 4")},
        {QLatin1String(DefaultProfileKey), QStringLiteral("iPod")},
        {QLatin1String(UseIBooksAuthor), false},
        {QLatin1String(WaterMarkTextColorKey), QColor::fromRgbF(1, 1, 1, 1)},
        {QLatin1String(WaterMarkTextBGColorKey), QColor::fromRgbF(0, 0, 0, 1)},
        {QLatin1String(WaterMarkTextSizeKey), 40},
    };
}

int GlobalRes::maxConvertNum()
{
    const QVariant value =
        UserDefaults::standardUserDefaults().objectForKey(QLatin1String(SettingsKeys::AppMaxConvertNumKey));
    // "3" and 3 alike, 2.7 (C locale) as 2, anything unreadable as 0.
    bool ok = false;
    const double real = value.toDouble(&ok);
    // Worked examples: "3" reads as 3 and 2.7 truncates to 2. Text that is not a number, or NaN,
    // becomes 0, which the clamp then lifts to kMinConvertNum; large counts are capped at
    // kMaxConvertNum.
    const double number = ok && !std::isnan(real) ? std::trunc(real) : 0.0;
    return int(std::clamp(number, double(kMinConvertNum), double(kMaxConvertNum)));
}

QString GlobalRes::defaultProfileName(const char* key)
{
    const QString name = UserDefaults::standardUserDefaults().stringForKey(QLatin1String(key));
    // A stored name is kept only when the catalogue has a profile titled with it; an empty or
    // stale name falls back to the registered default.
    if (!name.isEmpty() && !FormatUtils::sharedInstance()->fmtDictionaryWitName(name).isEmpty())
        return name;
    return registeredDefaults().value(QLatin1String(key)).toString();
}

bool GlobalRes::isUsableFolder(const QString& path)
{
    const QFileInfo info(path);
    // Empty is rejected explicitly; otherwise the path must be an existing, writable directory.
    return !path.isEmpty() && info.isDir() && info.isWritable();
}

QString GlobalRes::storedFolder(const char* key, const QString& fallback)
{
    const QString stored = UserDefaults::standardUserDefaults().stringForKey(QLatin1String(key));
    return isUsableFolder(stored) ? stored : fallback;
}

GlobalRes::OutputFolder GlobalRes::outputFolder(const char* key)
{
    // Only the audio-folder key selects the audio default; every other key falls back to the video
    // default.
    const bool audio = qstrcmp(key, SettingsKeys::AppAudioOutputFolderKey) == 0;
    const QString fallback = audio ? defaultAudioPath() : defaultVideoPath();
    const QString stored = UserDefaults::standardUserDefaults().stringForKey(QLatin1String(key));
    if (stored.isEmpty())
        return {fallback, QString(), FolderFault::None};
    // The default folder is accepted by path even when it is not usable, so it is never reported
    // as a fault of its own. Both sides are compared as absolute paths.
    if (isUsableFolder(stored) || QDir(stored).absolutePath() == QDir(fallback).absolutePath())
        return {stored, QString(), FolderFault::None};
    const QFileInfo info(stored);
    // Names why the stored path was refused, checked in order: missing, then not a directory, then
    // not writable. For example, a stored folder that has been deleted gives the default folder,
    // the stored path and Missing.
    const FolderFault fault = !info.exists() ? FolderFault::Missing
        : !info.isDir()                      ? FolderFault::NotAFolder
                                             : FolderFault::NotWritable;
    return {fallback, stored, fault};
}

QString GlobalRes::folderFaultText(FolderFault fault)
{
    switch (fault) {
    case FolderFault::Missing:
        return QStringLiteral("does not exist");
    case FolderFault::NotAFolder:
        return QStringLiteral("is not a folder");
    case FolderFault::NotWritable:
        return QStringLiteral("cannot be written to");
    case FolderFault::None:
        break;
    }
    // None, and any value outside the enum, gives an empty text.
    return QString();
}

QImage GlobalRes::interfaceImage(const QString& key)
{
    QReadLocker lock(&g_imagesLock);
    // An unknown key gives a null QImage.
    return g_images.value(key);
}

QHash<QString, QImage> GlobalRes::dicInterfaceImages()
{
    QReadLocker lock(&g_imagesLock);
    // The copy is taken under the read lock; QHash shares its data implicitly, so the copy is
    // cheap.
    return g_images;
}
