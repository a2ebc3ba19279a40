#pragma once

#include <QString>

// The user's playlists: one "<name>.m3u8" file (UTF-8, "#EXTM3U" header, one
// absolute path per line) per playlist in the "Playlists" folder of the music
// folder. Safe to use from several threads and processes at once.
//
// A playlist is never waited on without end nor read without a bound: only a
// regular file within kMaxPlaylistBytes is opened (without blocking) and
// read, and its lock is waited for a bounded time; otherwise the add fails
// and says why.
class PlaylistLibrary {
public:
    // A playlist of some hundred thousand entries; larger is not a playlist.
    static constexpr qint64 kMaxPlaylistBytes = 16 * 1024 * 1024;
    // How long an add waits for another program to release the playlist.
    // After one such wait has run out, adds to that playlist try the lock
    // once and do not wait again until one of them got it.
    static constexpr int kLockWaitMs = 2000;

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
