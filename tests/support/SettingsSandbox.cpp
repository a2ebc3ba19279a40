/*
 * Redirects the home folder and settings store into a temporary folder, registers the app's
 * defaults, and sets the video and audio output folders in there. The destructor clears the home
 * override and switches the store to after.ini.
 */
#include "SettingsSandbox.h"

#include "GlobalFun.h"
#include "GlobalRes.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QDir>

namespace testsupport {

SettingsSandbox::SettingsSandbox()
{
    QDir().mkpath(path("home"));
    QDir().mkpath(videoFolder());
    QDir().mkpath(audioFolder());
    GlobalFun::setHomeDirectoryOverride(path("home"));
    // The store is switched before standardUserDefaults() is used, so the defaults and folder
    // settings land in the sandbox file.
    UserDefaults::useStoreFile(path("settings.ini"));
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.registerDefaults(GlobalRes::registeredDefaults());
    defaults.setObject(QString::fromLatin1(SettingsKeys::AppVideoOutputFolderKey), videoFolder());
    defaults.setObject(QString::fromLatin1(SettingsKeys::AppAudioOutputFolderKey), audioFolder());
}

SettingsSandbox::~SettingsSandbox()
{
    GlobalFun::setHomeDirectoryOverride(QString());
    UserDefaults::useStoreFile(path("after.ini"));
}

} // namespace testsupport
