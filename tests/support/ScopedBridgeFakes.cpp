/*
 * Swaps ScriptBridgeHelper's playlist library and power control for test ones while the object
 * lives. The constructor installs a library rooted in the temporary music folder and a recording
 * fake, keeping the layers each setter returns. The destructor puts those layers back.
 */
#include "ScopedBridgeFakes.h"

#include "PlaylistLibrary.h"
#include "RecordingPowerControl.h"
#include "ScriptBridgeHelper.h"

#include <QFile>

namespace testsupport {

ScopedBridgeFakes::ScopedBridgeFakes()
    : m_power(std::make_shared<RecordingPowerControl>())
    , m_library(std::make_shared<PlaylistLibrary>(m_music.path()))
{
    m_previousLibrary = ScriptBridgeHelper::setPlaylistLibrary(m_library);
    m_previousPower = ScriptBridgeHelper::setPowerControl(m_power);
}

ScopedBridgeFakes::~ScopedBridgeFakes()
{
    ScriptBridgeHelper::setPlaylistLibrary(m_previousLibrary);
    ScriptBridgeHelper::setPowerControl(m_previousPower);
}

QString ScopedBridgeFakes::musicFolder() const
{
    return m_music.path();
}

QString ScopedBridgeFakes::playlistPath(const QString& playlistName) const
{
    return ScriptBridgeHelper::playlistFilePath(playlistName);
}

QStringList ScopedBridgeFakes::playlistLines(const QString& playlistName) const
{
    QFile file(playlistPath(playlistName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A trailing newline leaves an empty last piece, which is dropped: "a\nb\n" and "a\nb" both
    // give two lines.
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace testsupport
