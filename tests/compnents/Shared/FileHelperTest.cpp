#include "FileHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(FileHelper, TemporaryFolderIsPrivateAndFilesHaveTheirOwnNames)
{
    const QString folder = FileHelper::temporaryFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(FileHelper::getTemporaryPath(), folder);
    EXPECT_TRUE(folder.startsWith(QDir::tempPath() + "/"));
    struct stat st {};
    ASSERT_EQ(lstat(folder.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());

    const QString a = FileHelper::makeTemporaryFile("thumb", ".jpg");
    const QString b = FileHelper::makeTemporaryFile("thumb", ".jpg");
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_EQ(QFileInfo(a).absolutePath(), folder);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith("thumb-"));
    EXPECT_TRUE(a.endsWith(".jpg"));
    EXPECT_TRUE(QFileInfo(a).isFile());
    EXPECT_TRUE(FileHelper::makeTemporaryFile("../escape", ".jpg").isEmpty());
    EXPECT_TRUE(FileHelper::deleteFileWithPath(a));
    EXPECT_TRUE(FileHelper::deleteFileWithPath(b));
}

// Run on its own by the next test (in a child process, with VELMO_PRINT_TEMP
// set): makes a temporary file and prints its path.
TEST(FileHelper, ChildMakesATemporaryFile)
{
    const QString path = FileHelper::makeTemporaryFile("probe", ".txt");
    ASSERT_TRUE(QFileInfo(path).isFile());
    if (qEnvironmentVariableIsSet("VELMO_PRINT_TEMP"))
        std::printf("TEMPFILE=%s\n", path.toLocal8Bit().constData());
    else
        EXPECT_TRUE(FileHelper::deleteFileWithPath(path));
}

TEST(FileHelper, TemporaryFolderIsRemovedWhenTheProcessExits)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMO_PRINT_TEMP", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=FileHelper.ChildMakesATemporaryFile"});
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const qsizetype at = out.indexOf("TEMPFILE=");
    ASSERT_GE(at, 0) << out.toStdString();
    const QString file = out.mid(at + 9).section('\n', 0, 0).trimmed();
    const QString folder = QFileInfo(file).absolutePath();
    EXPECT_TRUE(folder.startsWith(QDir::tempPath() + "/"));
    EXPECT_NE(folder, FileHelper::temporaryFolder()) << "each process has its own folder";
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(FileHelper, DeletionNeverFollowsLinks)
{
    QTemporaryDir dir;
    const QString keep = dir.filePath("keep");
    QDir().mkpath(keep);
    QFile(keep + "/precious.txt").open(QIODevice::WriteOnly);
    const QString doomed = dir.filePath("doomed");
    QDir().mkpath(doomed + "/inner");
    ASSERT_EQ(symlink(keep.toLocal8Bit().constData(), (doomed + "/inner/link").toLocal8Bit().constData()), 0);
    ASSERT_EQ(symlink(keep.toLocal8Bit().constData(), dir.filePath("toplink").toLocal8Bit().constData()), 0);

    EXPECT_TRUE(FileHelper::deleteDirectoryWithPath(doomed));
    EXPECT_FALSE(QFileInfo::exists(doomed));
    EXPECT_TRUE(FileHelper::deleteFileWithPath(dir.filePath("toplink")));
    EXPECT_FALSE(QFileInfo(dir.filePath("toplink")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(keep + "/precious.txt"));
    EXPECT_FALSE(FileHelper::deleteFileWithPath(dir.filePath("never-there")));
}

TEST(FileHelper, CreationExistenceAndSearch)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a/b/c.txt");
    EXPECT_FALSE(FileHelper::createFileWithPath(file)) << "no missing parents for files";
    EXPECT_TRUE(FileHelper::createDirectoryWithPath(dir.filePath("a/b")));
    EXPECT_TRUE(FileHelper::directoryExistsWithPath(dir.filePath("a/b")));
    EXPECT_TRUE(FileHelper::createFileWithPath(file));
    EXPECT_TRUE(FileHelper::fileExistsWithPath(file));
    EXPECT_FALSE(FileHelper::directoryExistsWithPath(file));
    EXPECT_EQ(FileHelper::getFileSizeWithPath(file), 0u);
    EXPECT_EQ(FileHelper::getFileSizeWithPath(dir.filePath("none")), 0u);

    FileHelper::checkAndCreateFileAtPath(dir.filePath("made"), false);
    EXPECT_TRUE(FileHelper::directoryExistsWithPath(dir.filePath("made")));

    QDir().mkpath(dir.filePath("tree/one/c.txt")); // a folder of that name is skipped
    FileHelper::createFileWithPath(dir.filePath("tree/two.txt"));
    ASSERT_EQ(symlink(dir.path().toLocal8Bit().constData(), dir.filePath("tree/loop").toLocal8Bit().constData()), 0);
    EXPECT_TRUE(FileHelper::findFileFileName(dir.filePath("tree"), "c.txt").isEmpty());
    EXPECT_EQ(FileHelper::findFileFileName(dir.path(), "c.txt"), file);
    EXPECT_EQ(FileHelper::findFileFileName(dir.filePath("tree"), "two.txt"), dir.filePath("tree/two.txt"));
}
