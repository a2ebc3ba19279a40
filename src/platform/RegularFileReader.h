#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads the small data files the application opens on its own (the product
// list's cache, bundled lists, kept reports): only a regular file is read,
// and never more than a cap. Anything else at the path (a FIFO, a device, a
// link to one, a folder) counts as unreadable and is never waited on: the
// file is opened without blocking and checked on the opened descriptor.
// Paths into the compiled-in resources (":/...") are read as they are.
class RegularFileReader {
public:
    RegularFileReader() = delete;

    // The whole file, or nothing (why says what was wrong) when the path
    // names no regular file, cannot be read or holds more than maxBytes.
    static std::optional<QByteArray> read(const QString& path, qint64 maxBytes, QString* why = nullptr);
    // True when the path (links followed) names a regular file; nothing is opened.
    static bool isRegularFile(const QString& path);

    // What sits at a path that a library (the settings, a lock) is about to
    // open: nothing yet, a regular file within the cap (links followed), or
    // something that must not be opened (why says what). Nothing is opened.
    enum class Look { Absent, Usable, Refused };
    static Look look(const QString& path, qint64 maxBytes, QString* why = nullptr);

    // The whole of an open file from its start, by the same rule as read():
    // nothing when the descriptor is no regular file or holds more than
    // maxBytes.
    static std::optional<QByteArray> readDescriptor(int fd, qint64 maxBytes, QString* why = nullptr);
};
