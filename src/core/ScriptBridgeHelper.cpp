/*
 * Sends finished files to a playlist layer and sleep or power-off requests to a power layer, each
 * held in a file-wide shared pointer that a setter can swap. Each getter makes its default layer
 * on first use, so the operations never see a null layer. An operation copies the pointer out
 * under the mutex and calls the layer after releasing it, so a concurrent swap cannot destroy a
 * layer mid-call. Failures are logged with qWarning and copied into the optional error text.
 */
#include "ScriptBridgeHelper.h"

#include "DesktopPowerControl.h"
#include "GlobalFun.h"
#include "LogindPowerControl.h"
#include "PlaylistLibrary.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace {
// Built once from the Latin-1 constant, so each playlistName lookup reuses the same QString key.
const QString kPlaylistNameKey = QString::fromLatin1(SettingsKeys::PlaylistNameKey);

// One mutex guards both layer pointers; it is held only to read or swap a pointer, never during a
// layer's own call.
QMutex g_layersMutex;
std::shared_ptr<PlaylistLibrary> g_playlists;
std::shared_ptr<PowerControl> g_power;

QString playlistFileName(const QString& playlistName)
{
    // Whenever safePlaylistName answers an empty text, the product name is used, which matches the
    // fallback in playlistName().
    const QString name = PlaylistLibrary::safePlaylistName(playlistName);
    return name.isEmpty() ? GlobalFun::getProductName() : name;
}
} // namespace

bool ScriptBridgeHelper::syncItunesLibraryOriginFile(const QString& playlistName, const QString& filePath,
                                                     QString* error)
{
    QString failure;
    bool added = false;
    // A missing path or a directory is refused here without reaching the playlist layer, and the
    // failure names the path.
    if (!QFileInfo(filePath).isFile()) {
        failure = QStringLiteral("no file to add to the playlist: \"%1\"").arg(filePath);
    } else {
        added = playlistLibrary()->addFile(playlistFileName(playlistName), filePath, &failure);
    }
    // Both refusals share this path: failure holds either the text above or whatever addFile
    // wrote.
    if (!added) {
        qWarning().noquote() << "could not add to playlist:" << failure;
        if (error)
            *error = failure;
    }
    return added;
}

bool ScriptBridgeHelper::tellFinderToSleep(QString* error)
{
    QString failure;
    // The shared pointer returned by powerControl() lives until the end of this statement, so the
    // layer survives a setPowerControl made meanwhile.
    const bool asked = powerControl()->suspend(&failure);
    if (!asked) {
        qWarning().noquote() << "could not put the computer to sleep:" << failure;
        if (error)
            *error = failure;
    }
    return asked;
}

bool ScriptBridgeHelper::tellFinderToShutup(QString* error)
{
    QString failure;
    const bool asked = powerControl()->powerOff(&failure);
    if (!asked) {
        qWarning().noquote() << "could not shut the computer down:" << failure;
        if (error)
            *error = failure;
    }
    return asked;
}

QString ScriptBridgeHelper::playlistName(const UserDefaults& defaults)
{
    const QVariant value = defaults.objectForKey(kPlaylistNameKey);
    // Only a stored text counts: a number, or an empty text, falls back to the product name.
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
        return value.toString();
    return GlobalFun::getProductName();
}

QString ScriptBridgeHelper::playlistName()
{
    return playlistName(UserDefaults::standardUserDefaults());
}

QString ScriptBridgeHelper::playlistFilePath(const QString& playlistName)
{
    return playlistLibrary()->playlistPath(playlistFileName(playlistName));
}

std::shared_ptr<PlaylistLibrary> ScriptBridgeHelper::setPlaylistLibrary(std::shared_ptr<PlaylistLibrary> library)
{
    QMutexLocker lock(&g_layersMutex);
    // Answers the previous layer, null when none was set or made; setting nullptr makes the getter
    // build the default again on next use.
    return std::exchange(g_playlists, std::move(library));
}

std::shared_ptr<PlaylistLibrary> ScriptBridgeHelper::playlistLibrary()
{
    QMutexLocker lock(&g_layersMutex);
    // Made under the lock, so two threads racing on first use get the same instance.
    if (!g_playlists)
        g_playlists = std::make_shared<PlaylistLibrary>();
    return g_playlists;
}

std::shared_ptr<PowerControl> ScriptBridgeHelper::setPowerControl(std::shared_ptr<PowerControl> power)
{
    QMutexLocker lock(&g_layersMutex);
    return std::exchange(g_power, std::move(power));
}

std::shared_ptr<PowerControl> ScriptBridgeHelper::powerControl()
{
    QMutexLocker lock(&g_layersMutex);
    if (!g_power)
        g_power = std::make_shared<DesktopPowerControl>(QDBusConnection::sessionBus(),
                                                        std::make_unique<LogindPowerControl>());
    return g_power;
}
