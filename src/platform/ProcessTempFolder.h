#pragma once

#include <QByteArray>
#include <QString>

// The process's private temporary folder, below the system temporary folder
// (mode 0700), named after its owner ("velmo-<pid>-<start time>-XXXXXX") and
// removed with its contents when the process exits; the folders of processes
// that no longer run are cleared away when it is made. Each carries a mark of
// its own (an extended attribute naming it), without which a folder is never
// cleared, whatever its name. FileHelper tells the
// full contract; every layer may use it.
class ProcessTempFolder {
public:
    ProcessTempFolder() = delete;

    // Made on first use (and tried again while it cannot be made); empty
    // when it cannot.
    static QString path();
    // Removes the left-over folders in parent; answers how many.
    static int removeStaleFolders(const QString& parent);
    // "<pid>-<start time>" of this process; empty without /proc.
    static QString ownerMark();
    // True when the process a mark names no longer runs.
    static bool ownerMarkHasEnded(const QByteArray& mark);
    // A new empty file "<prefix>-XXXXXX<suffix>" in the folder; its path,
    // empty on failure.
    static QString makeFile(const QString& prefix, const QString& suffix);
    // Removes a file, a link (not its target) or a folder with its contents,
    // never following links.
    static bool removeTree(const QString& path);
};
