#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QVariantMap>

// The process-wide resources prepared once at start: the interface images of
// the sliders and the progress cells, the default output and snapshot folders
// and the registered defaults of the user settings. No widgets involved, so
// the windowless driver and the tests can prepare them too.
class GlobalRes {
public:
    GlobalRes() = delete;

    // Loads the interface images, creates the three default folders (video,
    // audio, snapshots) and registers the twelve defaults in the standard
    // UserDefaults. The home folder is GlobalFun::RealHomeDirectory(), which
    // tests replace with GlobalFun::setHomeDirectoryOverride.
    static void prepareGlobalRes();

    // <home>/Movies/<application identifier>/Video Converted, .../Audio Converted,
    // .../SnapShots
    static QString defaultVideoPath();
    static QString defaultAudioPath();
    static QString defaultSnapshotPath();

    // The registered defaults, by key (colours are QColor values).
    static QVariantMap registeredDefaults();

    // ---- stored settings, read within their bounds ----
    // How many conversions run at once: "AppMaxConvertNumKey" held to the
    // choices the preferences offer (a stored text that is no number counts
    // as 0, so as the least).
    static constexpr int kMinConvertNum = 1;
    static constexpr int kMaxConvertNum = 8;
    static int maxConvertNum();
    // The profile title stored under key ("AppDefaultVideoCodecNameKey" or
    // "AppDefaultAudioCodecNameKey") when the catalogue has a profile of that
    // title, else the key's registered default: a profile renamed in a later
    // catalogue must not leave new items without a format.
    static QString defaultProfileName(const char* key);
    // The folder stored under key when it is a folder that can be written
    // to, else fallback.
    static QString storedFolder(const char* key, const QString& fallback);
    static bool isUsableFolder(const QString& path);

    // Where the outputs of one kind go ("AppVideoOutputFolderKey" or
    // "AppAudioOutputFolderKey"): the chosen folder while it is usable, else
    // the kind's default folder. The choice stays stored either way: a folder
    // on a disk that is not plugged in is still the user's choice.
    enum class FolderFault { None, Missing, NotAFolder, NotWritable };
    struct OutputFolder {
        QString folder;  // where the files go
        QString chosen;  // the stored choice, when it is not used
        FolderFault fault = FolderFault::None;
    };
    static OutputFolder outputFolder(const char* key);
    // "does not exist", "is not a folder", "cannot be written to"; empty for None.
    static QString folderFaultText(FolderFault fault);

    // The interface image of a key such as "SliderView_KnobImg"; a null image
    // when the key has no entry (readers then draw nothing).
    static QImage interfaceImage(const QString& key);
    // A copy of the whole dictionary (empty before prepareGlobalRes).
    static QHash<QString, QImage> dicInterfaceImages();
    // The 21 keys with their resource image names, in loading order.
    static const QList<QPair<QString, QString>>& interfaceImageNames();
};
