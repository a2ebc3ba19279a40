#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

// What a user's data file may be instead of a regular file of a sane size:
// each would make a careless reader wait for ever, read without end or
// replace something that is not its own.
enum class Hostile { Fifo, Device, Folder, LinkToFifo, Oversized };

struct HostileCase {
    Hostile kind;
    const char* what;
};
inline constexpr HostileCase kHostileCases[] = {
    {Hostile::Fifo, "a FIFO nobody writes to"},
    {Hostile::Device, "a link to a device like /dev/zero"},
    {Hostile::Folder, "a folder"},
    {Hostile::LinkToFifo, "a link to a FIFO"},
    {Hostile::Oversized, "a sparse file of 2 GiB"},
};

// Puts one at path (making its folder); a link's FIFO or device goes beside
// it, at path + ".target", so that a reader that wrongly writes through the
// link replaces nothing outside the test's folder. The device is a node like
// /dev/zero (made only where nodes can be made: as root; elsewhere the link
// leads to /dev/zero itself, which such a user cannot replace). False, with
// the reason in why, when it cannot.
bool makeHostile(Hostile kind, const QString& path, QString* why);

// What sits at path, and at the end of a link, without opening anything:
// enough to tell that nothing was replaced, written or truncated.
QString describePath(const QString& path);

// Runs work on a thread of its own and answers whether it ended within ms.
// When it did not, unblock is called so that the work comes back and the
// test can go on.
bool endsWithin(int ms, const std::function<void()>& work, const std::function<void()>& unblock);
// Opens every FIFO among paths (links followed) for writing and closes it
// again: a reader stuck on one comes back.
void releaseFifoReaders(const QStringList& paths);

} // namespace testsupport
