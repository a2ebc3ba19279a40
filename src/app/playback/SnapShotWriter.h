#pragma once

#include <QByteArray>
#include <QString>

// Where and under which name the preview's snapshots go, and the writing of
// one. No widgets: the rules are checked as tables.
class SnapShotWriter {
public:
    SnapShotWriter() = delete;

    // The folder stored under "AppSnapShotFolderKey" when it is a writable
    // folder; otherwise the default snapshot folder, which is then created
    // and stored under the key.
    static QString snapshotFolder();

    // "<output name>_HH_MM_SS.jpg" for a time in seconds. A "/" or a NUL in
    // the output name becomes "_", so the file stays inside its folder; an
    // output name that is empty or only blanks gives no name at all (empty).
    static QString snapshotFileName(const QString& outFileName, double seconds);

    // Writes the data whole or not at all, replacing a file of that name.
    static bool writeSnapshot(const QString& path, const QByteArray& jpegData);
};
