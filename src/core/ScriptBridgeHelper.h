#pragma once

#include <QString>

#include <memory>

class PlaylistLibrary;
class PowerControl;
class UserDefaults;

// Hands finished files to the user's music playlists and asks the system to
// sleep or shut down after a batch. Class operations only; the platform layers
// behind them can be replaced (tests install fakes).
class ScriptBridgeHelper {
public:
    ScriptBridgeHelper() = delete;

    // Adds filePath once to the playlist named playlistName (an unusable or
    // empty name falls back to the product name). Answers false and fills
    // error (when given) when the file could not be added.
    static bool syncItunesLibraryOriginFile(const QString& playlistName, const QString& filePath,
                                            QString* error = nullptr);

    // Puts the computer to sleep. The Trash is left alone. A refusal is
    // described in error (when given).
    static bool tellFinderToSleep(QString* error = nullptr);
    // Shuts the computer down through the desktop's session manager, so that
    // other applications may save their work or refuse; logind powers off
    // only when no session manager answers.
    static bool tellFinderToShutup(QString* error = nullptr);

    // The playlist finished files go to: the text under "PlaylistNameKey"
    // when it holds a non-empty text, else the product name.
    static QString playlistName(const UserDefaults& defaults);
    static QString playlistName();

    // The playlist file that syncItunesLibraryOriginFile writes for a name.
    static QString playlistFilePath(const QString& playlistName);

    // The layers in use. Until one is set, the user's music folder and the
    // desktop power layer (session manager, then logind) serve (each made on
    // first use). Setting nullptr goes back to those. The setters answer the
    // layer set before (null when none was set or made).
    static std::shared_ptr<PlaylistLibrary> setPlaylistLibrary(std::shared_ptr<PlaylistLibrary> library);
    static std::shared_ptr<PlaylistLibrary> playlistLibrary();
    static std::shared_ptr<PowerControl> setPowerControl(std::shared_ptr<PowerControl> power);
    static std::shared_ptr<PowerControl> powerControl();
};
