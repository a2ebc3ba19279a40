#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class PlaylistLibrary;
class PowerControl;
class RecordingPowerControl;

namespace testsupport {

// For the life of the object ScriptBridgeHelper writes playlists into a
// temporary music folder and sends power requests to a recording fake; the
// layers that were installed before come back afterwards.
class ScopedBridgeFakes {
public:
    ScopedBridgeFakes();
    ~ScopedBridgeFakes();
    ScopedBridgeFakes(const ScopedBridgeFakes&) = delete;
    ScopedBridgeFakes& operator=(const ScopedBridgeFakes&) = delete;

    QString musicFolder() const;
    // The playlist file of a name as ScriptBridgeHelper would write it.
    QString playlistPath(const QString& playlistName) const;
    // The lines of that file (empty when it does not exist).
    QStringList playlistLines(const QString& playlistName) const;

    RecordingPowerControl& power() const { return *m_power; }

private:
    QTemporaryDir m_music;
    std::shared_ptr<RecordingPowerControl> m_power;
    std::shared_ptr<PlaylistLibrary> m_library;
    std::shared_ptr<PlaylistLibrary> m_previousLibrary;
    std::shared_ptr<PowerControl> m_previousPower;
};

} // namespace testsupport
