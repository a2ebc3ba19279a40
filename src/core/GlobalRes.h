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

    // The interface image of a key such as "SliderView_KnobImg"; a null image
    // when the key has no entry (readers then draw nothing).
    static QImage interfaceImage(const QString& key);
    // A copy of the whole dictionary (empty before prepareGlobalRes).
    static QHash<QString, QImage> dicInterfaceImages();
    // The 21 keys with their resource image names, in loading order.
    static const QList<QPair<QString, QString>>& interfaceImageNames();
};
