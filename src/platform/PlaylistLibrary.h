#pragma once

#include <QString>

// The user's playlists: one "<name>.m3u8" file (UTF-8, "#EXTM3U" header, one
// absolute path per line) per playlist in the "Playlists" folder of the music
// folder. Safe to use from several threads and processes at once.
class PlaylistLibrary {
public:
    // musicFolder: the folder that holds "Playlists"; empty means the user's
    // music folder, or "Music" in the home folder set with
    // HomeFolderOverride when one is set (tests give a temporary folder).
    explicit PlaylistLibrary(const QString& musicFolder = QString());

    // The music folder in use (resolved when empty at construction).
    QString musicFolder() const;
    QString playlistsFolder() const;

    // The playlist name as a file name: '/', NUL and other control characters
    // become '_', surrounding blanks go, and the name is cut to fit the file
    // system's limit. Empty when nothing usable is left ("", ".", "..").
    static QString safePlaylistName(const QString& playlistName);

    // The playlist file for an already safe name.
    QString playlistPath(const QString& safeName) const;

    // Appends filePath (made absolute) to the playlist unless it is listed
    // there already, creating the folders and the file as needed. safeName
    // must come from safePlaylistName.
    bool addFile(const QString& safeName, const QString& filePath, QString* error = nullptr) const;

    // The line that stands for filePath in a playlist.
    static QString entryForFile(const QString& filePath);

private:
    QString m_musicFolder;
};
