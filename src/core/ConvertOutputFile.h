#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// The output file of one conversion. While the job runs, its final name is
// held by an empty file (so that no other job, in this process or another,
// picks the same name) and ffmpeg writes a hidden working file beside it,
// named ".velmo-<owner mark>-XXXXXX-<final name>" (the final name last, so
// the extension and with it ffmpeg's choice of muxer stay the same). The
// working file takes the final name only when the job commits it; a job that
// does not removes both. Nothing unfinished ever carries a final name.
//
// A process killed while converting leaves its working files and
// reservations behind: removeLeftovers clears them at the next start, only
// those of this user whose owner no longer runs. Both carry a mark of their
// own (an extended attribute naming the working file) that a committed output
// never keeps: a file is known as a left-over by that mark, never by its name
// alone, which a source or the user may share.
class ConvertOutputFile {
public:
    ConvertOutputFile() = default;
    // Discards what was prepared and not committed.
    ~ConvertOutputFile();
    ConvertOutputFile(const ConvertOutputFile&) = delete;
    ConvertOutputFile& operator=(const ConvertOutputFile&) = delete;

    // Reserves the first free name of "<name>.<ext>" in folder (with a "(k)"
    // tag when taken) and makes the working file. On failure answers false,
    // says why in *error and leaves nothing behind.
    bool prepare(const QString& folder, const QString& name, const QString& ext, QString* error);

    // The reserved final name, then, once committed, the name the file has.
    QString finalPath() const { return m_finalPath; }
    // The hidden file ffmpeg writes; empty once committed or discarded.
    QString workingPath() const { return m_workingPath; }
    bool isCommitted() const { return m_committed; }

    // Gives the working file its final name, never replacing anything but
    // this job's own reservation: when another file took the name meanwhile,
    // the next free name is used. On failure answers false and keeps the
    // working file for discard.
    bool commit(QString* error);
    // Removes the working file and the reservation (when still ours).
    void discard();

    // Removes from folder the working files whose owner process no longer
    // runs, and with each the empty reservation of its final name. Only
    // regular files of this user that carry the working mark, never through a
    // symbolic link; a file whose owner still runs is kept. Answers how many
    // working files went.
    static int removeLeftovers(const QString& folder);
    // The same in the output folders of the settings and the given folders.
    static int removeLeftoversInOutputFolders(const QStringList& moreFolders = {});

    // The start of every working file's name.
    static constexpr char kWorkingPrefix[] = ".velmo-";

private:
    bool reserve(const QString& folder, const QString& name, const QString& ext, int* fd, QString* error);
    bool makeWorkingFile(QString* error);
    bool reservationIsOurs() const;
    void dropReservation();
    void releaseLock();

    QString m_finalPath;
    QString m_workingPath;
    QString m_ext;
    int m_lockFd = -1; // a shared lock on the working file while the job holds it
    dev_t m_reservedDev = 0;
    ino_t m_reservedIno = 0;
    bool m_reserved = false;
    bool m_committed = false;
};
