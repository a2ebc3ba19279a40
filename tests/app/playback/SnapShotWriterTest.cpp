/*
 * Tests for SnapShotWriter's three static helpers: snapshotFileName, snapshotFolder and
 * writeSnapshot. snapshotFileName joins an output name and a time into one file name.
 * snapshotFolder chooses between the stored settings folder and GlobalRes::defaultSnapshotPath().
 * writeSnapshot writes picture bytes to a path. The last two tests run inside a SettingsSandbox
 * and build their paths with its path().
 */
#include "GlobalRes.h"
#include "SettingsKeys.h"
#include "SettingsSandbox.h"
#include "SnapShotWriter.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

// Snapshot names keep the file inside the snapshot folder; the folder falls
// back to the default when the stored one cannot take files; a file is
// written whole.

TEST(SnapShotWriter, FileNames)
{
    struct Case {
        QString out;
        double seconds;
        QString name;
    };
    // 3725 s gives 1 h 2 min 5 s, so "_01_02_05". 75.9 gives the same name as 75, so fractions are
    // dropped, not rounded. Slashes and NUL become underscores, blank names give an empty result,
    // and negative or NaN times become zero.
    const Case cases[] = {
        {"holiday", 75.0, "holiday_00_01_15.jpg"},
        {"holiday", 75.9, "holiday_00_01_15.jpg"},
        {"clip(1)", 3725.0, "clip(1)_01_02_05.jpg"},
        {"a/b", 0.0, "a_b_00_00_00.jpg"},
        {"../../etc/x", 1.0, ".._.._etc_x_00_00_01.jpg"},
        {"/", 1.0, "__00_00_01.jpg"},
        {QStringLiteral("nul") + QChar(0) + "here", 2.0, "nul_here_00_00_02.jpg"},
        {"", 75.0, ""},
        {"   ", 75.0, ""},
        {"x", -4.0, "x_00_00_00.jpg"},
        {"x", std::nan(""), "x_00_00_00.jpg"},
    };
    for (const Case& c : cases) {
        const QString name = SnapShotWriter::snapshotFileName(c.out, c.seconds);
        EXPECT_EQ(name, c.name) << c.out.toStdString() << " at " << c.seconds;
        if (!name.isEmpty()) {
            // One plain name: joined to a folder it stays in it.
            EXPECT_FALSE(name.contains('/'));
            EXPECT_FALSE(name.contains(QChar(0)));
            // Because slashes are replaced, "../../etc/x" stays one name, and the resolved parent
            // remains the folder it was joined to.
            EXPECT_EQ(QFileInfo(QDir("/snaps").filePath(name)).absolutePath(), "/snaps");
        }
    }
}

TEST(SnapShotWriter, FolderFallsBackToTheDefault)
{
    testsupport::SettingsSandbox sandbox;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString key = QLatin1String(SettingsKeys::AppSnapShotFolderKey);
    const QString writable = sandbox.path("mine");
    const QString locked = sandbox.path("locked");
    const QString aFile = sandbox.path("file");
    ASSERT_TRUE(QDir().mkpath(writable));
    ASSERT_TRUE(QDir().mkpath(locked));
    // Mode 0500 gives the owner read and search but not write, so the folder exists but cannot
    // take files.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0500), 0);
    QFile file(aFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Root ignores permission bits, so for root the read-only folder counts as usable and is
    // expected back.
    const bool root = ::geteuid() == 0; // root writes anywhere
    struct Case {
        const char* name;
        QVariant stored;
        QString expected;
    };
    const Case cases[] = {
        {"a writable folder", writable, writable},
        {"nothing stored", QVariant(), GlobalRes::defaultSnapshotPath()},
        {"a folder gone", sandbox.path("gone"), GlobalRes::defaultSnapshotPath()},
        {"a file", aFile, GlobalRes::defaultSnapshotPath()},
        {"a read-only folder", locked, root ? locked : GlobalRes::defaultSnapshotPath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored.isValid())
            defaults.setObject(key, c.stored);
        else
            defaults.removeObjectForKey(key);
        // Deleting the default folder before each case means the isDir check below shows
        // snapshotFolder creates it again.
        QDir(GlobalRes::defaultSnapshotPath()).removeRecursively();
        EXPECT_EQ(SnapShotWriter::snapshotFolder(), c.expected);
        EXPECT_TRUE(QFileInfo(c.expected).isDir());
        if (c.expected == GlobalRes::defaultSnapshotPath()) {
            // On fallback, the default path is also saved under the key.
            EXPECT_EQ(defaults.stringForKey(key), c.expected); // stored
        }
    }
}

TEST(SnapShotWriter, WritesWholeOrNothing)
{
    testsupport::SettingsSandbox sandbox;
    const QString path = sandbox.path("shot.jpg");
    ASSERT_TRUE(SnapShotWriter::writeSnapshot(path, "first"));
    ASSERT_TRUE(SnapShotWriter::writeSnapshot(path, "second, longer"));
    QFile read(path);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "second, longer");
    EXPECT_FALSE(SnapShotWriter::writeSnapshot(path, QByteArray())); // no picture: the file stays
    // 14 is the length of "second, longer", so the empty write left the file untouched.
    EXPECT_EQ(QFileInfo(path).size(), 14);
    EXPECT_FALSE(SnapShotWriter::writeSnapshot(sandbox.path("no/such/folder/x.jpg"), "data"));
    // Only shot.jpg remains, so neither failed write left a .jpg behind.
    EXPECT_EQ(QDir(sandbox.path("")).entryList({"*.jpg"}, QDir::Files), QStringList{"shot.jpg"});
}
