#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// VELMO_HOME moves the driver's whole home: the finished file is listed in the
// playlist below it, and nothing is written to the playlist of the user's home.
TEST(BatchPlaylist, InjectedHomeHoldsThePlaylist)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath("home");
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString src = dir.filePath("tone.wav");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "sine=duration=1"});
    const QString usualPlaylist = QDir::home().filePath("Music/Playlists/Velmo Converter.m3u8");
    QFile::remove(usualPlaylist);

    qputenv("VELMO_HOME", QFile::encodeName(home));
    const auto r = testsupport::run(QStringLiteral(VELMO_BIN_DIR "/velmo-batch"), {"--out", out, src});
    qunsetenv("VELMO_HOME");
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();

    QFile playlist(QDir(home).filePath("Music/Playlists/Velmo Converter.m3u8"));
    ASSERT_TRUE(playlist.open(QIODevice::ReadOnly)) << r.output.toStdString();
    EXPECT_EQ(playlist.readAll(), "#EXTM3U\n" + QFile::encodeName(QDir(out).filePath("tone.m4a")) + "\n");
    EXPECT_FALSE(QFileInfo::exists(usualPlaylist));
}
