/*
 * Tests ScriptBridgeHelper's playlist and power calls against ScopedBridgeFakes, which give a
 * music folder and a power control for as long as they live. Playlist tests make small real files,
 * then read back the .m3u8 the helper writes under the music folder's Playlists folder. They check
 * its file name, its lines and that each file is listed once. Power tests read the requests the
 * fake recorded. The last test checks that nested fakes hand back to the outer ones when they go.
 */
#include "RecordingPowerControl.h"
#include "ScopedBridgeFakes.h"
#include "ScriptBridgeHelper.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::ScopedBridgeFakes;

namespace {

// Writes one byte so the file exists with content; the sync call refuses a file that does not
// exist.
QString makeFile(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write("x");
    return path;
}

// One row of the name test: what the settings hold under PlaylistNameKey, and the name the helper
// should give for it.
struct NameCase {
    const char* label;
    QVariant stored; // invalid: nothing stored
    QString expected;
};

} // namespace

TEST(ScriptBridgeHelper, PlaylistNameIsTheSettingWhenItHoldsTextElseTheProductName)
{
    // "not a text" stores the integer 42, and like an empty string it falls back to the product
    // name. "a/b" comes back unchanged here; only the file name made from it is cleaned, as the
    // next test shows.
    const NameCase cases[] = {
        {"absent", QVariant(), QStringLiteral("Velmo Converter")},
        {"empty", QStringLiteral(""), QStringLiteral("Velmo Converter")},
        {"set", QStringLiteral("Road Trip"), QStringLiteral("Road Trip")},
        {"not a text", QVariant(42), QStringLiteral("Velmo Converter")},
        {"kept as typed", QStringLiteral("a/b"), QStringLiteral("a/b")},
    };
    for (const NameCase& c : cases) {
        // A new folder and settings file per case, so a value stored by one case never leaks into
        // the next.
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("settings.ini"));
        if (c.stored.isValid())
            defaults.setObject("PlaylistNameKey", c.stored);
        EXPECT_EQ(ScriptBridgeHelper::playlistName(defaults), c.expected) << c.label;
    }
}

TEST(ScriptBridgeHelper, UnsafePlaylistNamesGiveAFileInsideThePlaylistsFolder)
{
    // A slash, NUL or line break becomes "_", so "../../escape" gives ".._.._escape". Surrounding
    // spaces are trimmed. A name that is empty, blank, "." or ".." falls back to the product name,
    // while letters outside ASCII are kept.
    const struct {
        QString name;
        QString fileName;
    } cases[] = {
        {QStringLiteral("Road Trip"), QStringLiteral("Road Trip.m3u8")},
        {QStringLiteral("Käse & Brot ♫"), QStringLiteral("Käse & Brot ♫.m3u8")},
        {QStringLiteral("../../escape"), QStringLiteral(".._.._escape.m3u8")},
        {QStringLiteral("a/b"), QStringLiteral("a_b.m3u8")},
        {QString::fromUtf16(u"nul\0inside", 10), QStringLiteral("nul_inside.m3u8")},
        {QStringLiteral("line\nbreak"), QStringLiteral("line_break.m3u8")},
        {QStringLiteral("  padded  "), QStringLiteral("padded.m3u8")},
        {QStringLiteral(""), QStringLiteral("Velmo Converter.m3u8")},
        {QStringLiteral("   "), QStringLiteral("Velmo Converter.m3u8")},
        {QStringLiteral("."), QStringLiteral("Velmo Converter.m3u8")},
        {QStringLiteral(".."), QStringLiteral("Velmo Converter.m3u8")},
    };
    QTemporaryDir media;
    const QString song = makeFile(media, "song.m4a");
    for (const auto& c : cases) {
        // New fakes per case, so the Playlists folder holds only this case's file and the listing
        // must show exactly one. QDir::Hidden makes a name that starts with a dot count too.
        ScopedBridgeFakes fakes;
        QString error;
        ASSERT_TRUE(ScriptBridgeHelper::syncItunesLibraryOriginFile(c.name, song, &error))
            << qPrintable(c.name) << qPrintable(error);
        const QString playlists = QDir(fakes.musicFolder()).filePath("Playlists");
        EXPECT_EQ(QDir(playlists).entryList(QDir::Files | QDir::Hidden), QStringList{c.fileName})
            << qPrintable(c.name);
        EXPECT_EQ(fakes.playlistLines(c.name), (QStringList{"#EXTM3U", song})) << qPrintable(c.name);
    }
}

TEST(ScriptBridgeHelper, AFileIsAppendedOnceAndTheFolderAndPlaylistAreCreated)
{
    ScopedBridgeFakes fakes;
    QTemporaryDir media;
    const QString first = makeFile(media, "first.mp3");
    const QString second = makeFile(media, "second.mp3");
    const QString playlists = QDir(fakes.musicFolder()).filePath("Playlists");
    // The Playlists folder does not exist yet; the first sync must create it.
    ASSERT_FALSE(QFileInfo::exists(playlists));

    EXPECT_TRUE(ScriptBridgeHelper::syncItunesLibraryOriginFile("Mix", first));
    EXPECT_TRUE(QFileInfo(playlists).isDir());
    // The same file again, also spelt differently, is not listed twice.
    EXPECT_TRUE(ScriptBridgeHelper::syncItunesLibraryOriginFile("Mix", first));
    ASSERT_TRUE(QDir(media.path()).mkdir("sub"));
    // The same first.mp3, reached through "./sub/..", must be recognised as already listed. "sub"
    // is created first so that path resolves to a real file.
    EXPECT_TRUE(ScriptBridgeHelper::syncItunesLibraryOriginFile("Mix", media.path() + "/./sub/../first.mp3"));
    EXPECT_TRUE(ScriptBridgeHelper::syncItunesLibraryOriginFile("Mix", second));

    EXPECT_EQ(fakes.playlistLines("Mix"), (QStringList{"#EXTM3U", first, second}));
    QFile raw(fakes.playlistPath("Mix"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The bytes are checked as well: UTF-8, the header, then one path per line, each ending in a
    // newline.
    EXPECT_EQ(raw.readAll(), ("#EXTM3U\n" + first + "\n" + second + "\n").toUtf8());
}

TEST(ScriptBridgeHelper, AMissingFileIsReportedAndNoPlaylistIsMade)
{
    ScopedBridgeFakes fakes;
    QTemporaryDir media;
    QString error;
    // A missing file is refused with a message, and no playlist file is left behind.
    EXPECT_FALSE(ScriptBridgeHelper::syncItunesLibraryOriginFile("Mix", media.filePath("gone.mp3"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(fakes.playlistPath("Mix")));
}

TEST(ScriptBridgeHelper, SleepAndShutDownGoToThePowerLayerOnly)
{
    ScopedBridgeFakes fakes;
    EXPECT_TRUE(ScriptBridgeHelper::tellFinderToSleep());
    // Sleep is recorded as "suspend" and shut-down as "powerOff", appended in call order.
    EXPECT_EQ(fakes.power().requests(), QStringList{"suspend"});
    EXPECT_TRUE(ScriptBridgeHelper::tellFinderToShutup());
    EXPECT_EQ(fakes.power().requests(), (QStringList{"suspend", "powerOff"}));

    // When the power layer refuses, both calls report failure.
    fakes.power().setRefuses(true);
    EXPECT_FALSE(ScriptBridgeHelper::tellFinderToSleep());
    EXPECT_FALSE(ScriptBridgeHelper::tellFinderToShutup());
}

TEST(ScriptBridgeHelper, FakesAreInstalledForTheirScopeAndTheOuterOnesComeBack)
{
    ScopedBridgeFakes outer;
    {
        // Inner fakes take over while they live. Afterwards powerControl() points at the outer
        // fake again, whose list shows only the later "powerOff" and not the inner "suspend".
        ScopedBridgeFakes inner;
        ScriptBridgeHelper::tellFinderToSleep();
        EXPECT_EQ(inner.power().requests(), QStringList{"suspend"});
    }
    EXPECT_EQ(ScriptBridgeHelper::powerControl().get(), &outer.power());
    ScriptBridgeHelper::tellFinderToShutup();
    EXPECT_EQ(outer.power().requests(), QStringList{"powerOff"});
}
