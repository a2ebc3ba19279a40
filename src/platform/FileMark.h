#pragma once

#include <QByteArray>

// The marks our own temporary and working files carry: an extended attribute
// in the user name space whose value is the file's own name. A name alone
// proves nothing (a source or the user may choose any name, ours included);
// the mark says a run of ours made the file. A file system without user
// attributes keeps no mark, and an unmarked file is never cleared: the safe
// side.
class FileMark {
public:
    FileMark() = delete;

    // Marks the open file (or folder) fd; a refusal is logged with why and
    // answered false.
    static bool set(int fd, const char* attribute, const QByteArray& value);
    // True when the open file carries the mark with exactly this value.
    static bool carries(int fd, const char* attribute, const QByteArray& value);
    // Takes the mark off the open file (a working file that became an output).
    static void clear(int fd, const char* attribute);
    // The mark's value; empty when there is none.
    static QByteArray read(int fd, const char* attribute);
};
