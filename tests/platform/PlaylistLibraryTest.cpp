/*
 * Tests for the library that keeps playlists as .m3u8 files in a Playlists folder under a music
 * folder. The tests cover how names become safe file names and how entries are added: existing
 * files are only appended to, entries are not duplicated, and odd paths stay one line. Concurrent
 * adds are checked, along with the folder moving when the home directory is overridden. They also
 * check that hostile or locked playlist paths fail within a bound, with a reason, and are left
 * untouched. Each test uses its own temporary music folder, so no state carries from one test to
 * the next.
 */
#include "GlobalFun.h"
#include "HostilePaths.h"
#include "PlaylistLibrary.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Returns an empty array when the file cannot be opened, so a missing playlist compares unequal to
// any expected content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, because a playlist path lies in a Playlists subfolder that may
// not exist yet.
void writeAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    testsupport::writeFile(path, data);
}

} // namespace

TEST(PlaylistLibrary, SafeNamesStayReadableAndCannotLeaveTheFolder)
{
    // Each case pairs a raw name with its expected safe name. An empty result means the name is
    // refused: "..", a name of only dots and spaces after trimming, or empty input. Path
    // separators, NUL and control characters each become one underscore, so "tab\there\r\n" keeps
    // its length.
    const struct {
        QString name;
        QString safe;
    } cases[] = {
        {QStringLiteral("Road Trip"), QStringLiteral("Road Trip")},
        {QStringLiteral("Ünïcödé ♫ 日本"), QStringLiteral("Ünïcödé ♫ 日本")},
        {QStringLiteral("a/b/c"), QStringLiteral("a_b_c")},
        {QStringLiteral("/"), QStringLiteral("_")},
        {QString::fromUtf16(u"a\0b", 3), QStringLiteral("a_b")},
        {QStringLiteral("tab\there\r\n"), QStringLiteral("tab_here__")},
        {QStringLiteral(" spaced "), QStringLiteral("spaced")},
        {QStringLiteral("..."), QStringLiteral("...")},
        {QStringLiteral(".."), QString()},
        {QStringLiteral(" . "), QString()},
        {QStringLiteral(""), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaylistLibrary::safePlaylistName(c.name), c.safe) << qPrintable(c.name);
}

TEST(PlaylistLibrary, LongNamesAreCutToAUsableFileName)
{
    QTemporaryDir music;
    PlaylistLibrary library(music.path());
    // 300 four-byte characters: cut between whole characters.
    QString longName;
    for (int i = 0; i < 300; ++i)
        longName += QString::fromUtf8("\xF0\x9F\x8E\xB5");
    // The 240-byte bound holds at most 60 of the 300 four-byte characters.
    const QString safe = PlaylistLibrary::safePlaylistName(longName);
    EXPECT_FALSE(safe.isEmpty());
    EXPECT_LE(safe.toUtf8().size(), 240);
    // A trailing high surrogate would mean a character was split in its UTF-16 form.
    EXPECT_FALSE(safe.back().isHighSurrogate());
    // Each character is four bytes in UTF-8, so a length divisible by four shows only whole
    // characters were kept.
    EXPECT_EQ(safe.toUtf8().size() % 4, 0);

    QString error;
    // The cut name must still work as a real file name on disk, not just pass the length checks.
    EXPECT_TRUE(library.addFile(safe, "/music/song.mp3", &error)) << qPrintable(error);
    EXPECT_TRUE(QFileInfo(library.playlistPath(safe)).isFile());
}

TEST(PlaylistLibrary, ExistingPlaylistsAreExtendedNotRewritten)
{
    QTemporaryDir music;
    PlaylistLibrary library(music.path());
    // Written by another program: CRLF line ends and no final line break.
    writeAll(library.playlistPath("Old"), "#EXTM3U\r\n#EXTINF:3,Kept\r\n/music/a.mp3\r\n/music/b.mp3");

    // a.mp3 and b.mp3 are already listed, so only c.mp3 is appended. The missing final break is
    // supplied with a bare LF, and the foreign CRLF lines stay byte for byte.
    EXPECT_TRUE(library.addFile("Old", "/music/a.mp3"));
    EXPECT_TRUE(library.addFile("Old", "/music/b.mp3"));
    EXPECT_TRUE(library.addFile("Old", "/music/c.mp3"));
    EXPECT_EQ(readAll(library.playlistPath("Old")),
              "#EXTM3U\r\n#EXTINF:3,Kept\r\n/music/a.mp3\r\n/music/b.mp3\n/music/c.mp3\n");
}

TEST(PlaylistLibrary, AFileNameWithALineBreakStaysOneEntry)
{
    QTemporaryDir music;
    PlaylistLibrary library(music.path());
    // Both line breaks and the '#' must be escaped, or the entry would split into a forged header
    // and a second path.
    const QString tricky = QStringLiteral("/music/evil\n#EXTINF:1,forged\n/etc/passwd.mp3");
    ASSERT_TRUE(library.addFile("List", tricky));
    // Adding the same path twice must still leave one entry.
    ASSERT_TRUE(library.addFile("List", tricky));
    const QList<QByteArray> lines = readAll(library.playlistPath("List")).split('\n');
    ASSERT_EQ(lines.size(), 3); // header, entry, empty after the final break
    // The path is written as a file URL with the breaks and '#' percent-encoded, so the whole name
    // stays on one line.
    EXPECT_EQ(lines[1], "file:///music/evil%0A%23EXTINF:1,forged%0A/etc/passwd.mp3");
}

TEST(PlaylistLibrary, UnusableNamesFailWithAReason)
{
    QTemporaryDir music;
    PlaylistLibrary library(music.path());
    QString error;
    EXPECT_FALSE(library.addFile("../x", "/music/a.mp3", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PlaylistLibrary, ConcurrentAppendsLoseNoLineAndRepeatNone)
{
    QTemporaryDir music;
    constexpr int kPerThread = 50;
    // Both threads append to one "Shared" playlist. 50 adds each should give a header, 100
    // distinct entries and a final empty split element.
    auto appendMany = [&](const QString& prefix) {
        // A library object per thread: each append opens the file on its own.
        const PlaylistLibrary library(music.path());
        for (int i = 0; i < kPerThread; ++i) {
            QString error;
            EXPECT_TRUE(library.addFile("Shared", QStringLiteral("/music/%1-%2.mp3").arg(prefix).arg(i), &error))
                << qPrintable(error);
        }
    };
    std::thread a(appendMany, QStringLiteral("a"));
    std::thread b(appendMany, QStringLiteral("b"));
    a.join();
    b.join();

    const PlaylistLibrary library(music.path());
    QList<QByteArray> lines = readAll(library.playlistPath("Shared")).split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeFirst(), "#EXTM3U");
    EXPECT_EQ(lines.takeLast(), "");
    // Lost or torn appends would lower this count, and duplicates would show up in the set size
    // below.
    EXPECT_EQ(lines.size(), 2 * kPerThread);
    const QSet<QByteArray> unique(lines.cbegin(), lines.cend());
    EXPECT_EQ(unique.size(), 2 * kPerThread);
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_TRUE(unique.contains(QStringLiteral("/music/%1-%2.mp3").arg(prefix).arg(i).toUtf8()));
}

TEST(PlaylistLibrary, AnInjectedHomeMovesTheMusicFolder)
{
    // Clears the override on scope exit, even after a failed expectation, so later tests see the
    // real home again.
    struct HomeGuard {
        explicit HomeGuard(const QString& home) { GlobalFun::setHomeDirectoryOverride(home); }
        ~HomeGuard() { GlobalFun::setHomeDirectoryOverride(QString()); }
    };
    QTemporaryDir home;
    QTemporaryDir given;
    // Taken before the override, as the folder the library uses normally.
    const QString usual = PlaylistLibrary().musicFolder();
    {
        HomeGuard guard(home.path());
        PlaylistLibrary library;
        EXPECT_EQ(library.musicFolder(), home.filePath("Music"));
        EXPECT_EQ(library.playlistsFolder(), home.filePath("Music/Playlists"));
        EXPECT_TRUE(library.addFile("List", "/music/a.mp3"));
        // A first add creates the folders and the file, writing the "#EXTM3U" header before the
        // entry.
        EXPECT_EQ(readAll(home.filePath("Music/Playlists/List.m3u8")), "#EXTM3U\n/music/a.mp3\n");
        // A folder given to the library still wins.
        EXPECT_EQ(PlaylistLibrary(given.path()).musicFolder(), given.path());
    }
    // After the guard is gone the default folder must come back.
    EXPECT_EQ(PlaylistLibrary().musicFolder(), usual);
    // Without this check, the restore check above could pass even if the override had changed
    // nothing.
    EXPECT_NE(usual, home.filePath("Music"));
}

// Something other than a regular playlist of a sane size at the playlist's
// path, or a playlist that another program keeps locked: the add ends within
// a bound, fails with a reason that names the playlist, and leaves the thing
// as it was. A lock that stays held costs one wait, not one per file.
TEST(PlaylistLibrary, HostilePlaylistsAreNeitherWaitedOnNorReadWhole)
{
    // Rows come from the shared hostile-path cases, plus one row for a normal playlist held under
    // an exclusive flock.
    struct Row {
        const char* what;
        std::optional<testsupport::Hostile> kind; // none: locked by another program
    };
    QList<Row> rows;
    for (const auto& c : testsupport::kHostileCases)
        rows.append({c.what, c.kind});
    rows.append({"a playlist another program keeps locked", std::nullopt});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir music;
        const PlaylistLibrary library(music.path());
        const QString path = library.playlistPath("List");
        QString why;
        int holder = -1;
        // Closes the lock holder even when an ASSERT leaves the iteration early.
        const auto release = qScopeGuard([&holder] {
            if (holder >= 0)
                ::close(holder);
        });
        if (row.kind) {
            ASSERT_TRUE(testsupport::makeHostile(*row.kind, path, &why)) << why.toStdString();
        } else {
            writeAll(path, "#EXTM3U\n/music/a.mp3\n");
            // Another open file description: flock() keeps it from ours.
            holder = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        // A snapshot of what sits at the path, compared after the adds to prove nothing was
        // changed.
        const QString before = testsupport::describePath(path);

        QStringList errors;
        const bool ended = testsupport::endsWithin(
            20000,
            [&] {
                // The second add meets what the first one met.
                for (const char* song : {"/music/b.mp3", "/music/c.mp3"}) {
                    QString error;
                    if (!library.addFile("List", song, &error))
                        errors << error;
                }
            },
            [&] {
                testsupport::releaseFifoReaders({path, path + ".target"});
                if (holder >= 0)
                    ::close(std::exchange(holder, -1));
            });
        EXPECT_TRUE(ended);
        // If the adds did not end, the checks below would test a half-finished state, so the row
        // is only reported.
        if (!ended)
            continue;
        EXPECT_EQ(testsupport::describePath(path), before);
        EXPECT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
        for (const QString& error : errors)
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
        // Only the lock row has known wording. The first add waits and reports "stayed locked";
        // the second reports "is still locked" without a second wait.
        if (!row.kind && errors.size() == 2) {
            EXPECT_TRUE(errors[0].contains("stayed locked by another program")) << errors[0].toStdString();
            EXPECT_TRUE(errors[1].contains("is still locked by another program")) << errors[1].toStdString();
            // Released, the playlist takes files again.
            ::close(std::exchange(holder, -1));
            EXPECT_TRUE(library.addFile("List", "/music/d.mp3"));
            EXPECT_EQ(readAll(path), "#EXTM3U\n/music/a.mp3\n/music/d.mp3\n");
        }
    }
}
