#include "GlobalFun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

QStringList relative(const QString& base, const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out << QDir(base).relativeFilePath(p);
    out.sort();
    return out;
}

} // namespace

TEST(GlobalFunPath, UniquePathCountsUp)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("a");
    EXPECT_EQ(GlobalFun::makeSureFullPathIdenticalAndHaveExtention(base, "mp4"), base + ".mp4");
    touch(base + ".mp4");
    EXPECT_EQ(GlobalFun::makeSureFullPathIdenticalAndHaveExtention(base, "mp4"), dir.filePath("a(1).mp4"));
    touch(dir.filePath("a(1).mp4"));
    EXPECT_EQ(GlobalFun::makeSureFullPathIdenticalAndHaveExtention(base + ".mp4", "mp4"), dir.filePath("a(2).mp4"));
    // A name that already holds the tag is counted on, not tagged again.
    touch(dir.filePath("b(1).mp4"));
    EXPECT_EQ(GlobalFun::makeSureFullPathIdenticalAndHaveExtention(dir.filePath("b(1)"), "mp4"),
              dir.filePath("b(2).mp4"));
    // An extension of another case is kept and the wanted one appended.
    EXPECT_EQ(GlobalFun::makeSureFullPathIdenticalAndHaveExtention(dir.filePath("c.MP4"), "mp4"),
              dir.filePath("c.MP4.mp4"));
    // A folder in the way counts as taken too.
    ASSERT_TRUE(QDir(dir.path()).mkdir("d.mkv"));
    EXPECT_EQ(GlobalFun::makeSureFullPathIdenticalAndHaveExtention(dir.filePath("d"), "mkv"), dir.filePath("d(1).mkv"));
}

TEST(GlobalFunPath, UniquePathOfANameWithoutExtensionAndATaggedFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("out(1)"));
    const QString folder = dir.filePath("out(1)");
    touch(folder + "/clip.mp3");
    EXPECT_EQ(GlobalFun::makeSureFullPathIdenticalAndHaveExtention(folder + "/clip", "mp3"),
              folder + "/clip(1).mp3");
    touch(folder + "/clip(1).mp3");
    EXPECT_EQ(GlobalFun::makeSureFullPathIdenticalAndHaveExtention(folder + "/clip", "mp3"),
              folder + "/clip(2).mp3");
}

TEST(GlobalFunPath, MakeSureFolderExsist)
{
    QTemporaryDir dir;
    EXPECT_FALSE(GlobalFun::MakeSureFolderExsist(QString()));
    EXPECT_TRUE(GlobalFun::MakeSureFolderExsist(dir.filePath("x/y/z")));
    EXPECT_TRUE(QFileInfo(dir.filePath("x/y/z")).isDir());
    EXPECT_TRUE(GlobalFun::MakeSureFolderExsist(dir.filePath("x/y/z")));
    touch(dir.filePath("file"));
    EXPECT_FALSE(GlobalFun::MakeSureFolderExsist(dir.filePath("file")));
    EXPECT_FALSE(GlobalFun::MakeSureFolderExsist(dir.filePath("file/sub")));
}

TEST(GlobalFunPath, FolderWalkMatchesCaseSkipsLinkedFoldersAndUnreadable)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir(root).mkpath("sub/deeper");
    QDir(root).mkpath("x.mp4");
    QDir(root).mkpath("locked");
    touch(root + "/Clip.MKV");
    touch(root + "/song.Mp3");
    touch(root + "/notes.txt");
    touch(root + "/mkv");
    touch(root + "/.hidden.mkv");
    touch(root + "/sub/deeper/a.mkv");
    touch(root + "/x.mp4/inner.mp3");
    touch(root + "/locked/secret.mkv");
    // A loop back to the root, a link to a folder and one to nowhere.
    ASSERT_EQ(symlink(root.toLocal8Bit().constData(), (root + "/sub/loop").toLocal8Bit().constData()), 0);
    ASSERT_EQ(symlink((root + "/sub").toLocal8Bit().constData(), (root + "/sublink").toLocal8Bit().constData()), 0);
    ASSERT_EQ(symlink("/nonexistent/a.mkv", (root + "/dangling.mkv").toLocal8Bit().constData()), 0);
    ASSERT_EQ(chmod((root + "/locked").toLocal8Bit().constData(), 0), 0);
    const bool lockedReadable = access((root + "/locked").toLocal8Bit().constData(), R_OK) == 0; // root

    const QStringList found = GlobalFun::fileListAtDirenctory(root, {"mp3", "mkv"});
    QStringList expected = {".hidden.mkv", "Clip.MKV", "song.Mp3", "sub/deeper/a.mkv", "x.mp4/inner.mp3"};
    if (lockedReadable)
        expected << "locked/secret.mkv";
    expected.sort();
    EXPECT_EQ(relative(root, found), expected);
    EXPECT_EQ(found.size(), QSet<QString>(found.begin(), found.end()).size()) << "a file was listed twice";

    EXPECT_TRUE(GlobalFun::fileListAtDirenctory(root, {"avi"}).isEmpty());
    EXPECT_TRUE(GlobalFun::fileListAtDirenctory(root + "/missing", {"mkv"}).isEmpty());
    chmod((root + "/locked").toLocal8Bit().constData(), 0700);
}

TEST(GlobalFunPath, SupportedFormatsAndHome)
{
    const QStringList fmts = GlobalFun::getSupportedFmts();
    EXPECT_EQ(fmts.size(), 33);
    EXPECT_EQ(fmts.first(), "wmv");
    EXPECT_EQ(fmts.last(), "dsd");
    EXPECT_TRUE(fmts.contains("vob") && fmts.contains("m4v") && fmts.contains("m4r"));

    EXPECT_FALSE(GlobalFun::RealHomeDirectory().isEmpty());
    GlobalFun::setHomeDirectoryOverride("/tmp/fake-home");
    EXPECT_EQ(GlobalFun::RealHomeDirectory(), "/tmp/fake-home");
    GlobalFun::setHomeDirectoryOverride(QString());
    EXPECT_NE(GlobalFun::RealHomeDirectory(), "/tmp/fake-home");
}

TEST(GlobalFunPath, BookmarksAreCleanedFolderPaths)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("granted");
    const QByteArray data = GlobalFun::BookmarkDataForURL(dir.path() + "/./granted/../granted/");
    EXPECT_EQ(QString::fromUtf8(data), dir.filePath("granted"));
    EXPECT_EQ(GlobalFun::folderForBookmarkData(data), dir.filePath("granted"));
    EXPECT_TRUE(GlobalFun::BookmarkDataForURL(QString()).isEmpty());
    QDir(dir.filePath("granted")).removeRecursively();
    EXPECT_TRUE(GlobalFun::folderForBookmarkData(data).isEmpty());
    touch(dir.filePath("granted"));
    EXPECT_TRUE(GlobalFun::folderForBookmarkData(data).isEmpty()) << "a file is not a folder";
    EXPECT_TRUE(GlobalFun::folderForBookmarkData("relative/path").isEmpty());
}

TEST(GlobalFunPath, IdentityTexts)
{
    EXPECT_EQ(GlobalFun::getProductName(), "Velmo Converter");
    EXPECT_EQ(GlobalFun::getSystemVersionString(), "0.0.0");
    EXPECT_EQ(GlobalFun::getAppVersion().split('.').size(), 3);
    EXPECT_EQ(GlobalFun::getAppBuildVersion(), GlobalFun::getAppVersion() + "." + GlobalFun::getAppBuildNumber());
    EXPECT_EQ(GlobalFun::encodedURLParameterString("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}
