/*
 * Tests FileHelper's per-process private temporary folder, its temporary files, link-aware
 * deletion, file creation and search, and the removal of folders left by dead processes. Several
 * tests rerun this same test binary as a child process, selected by a gtest filter and steered by
 * environment variables, so the child makes or holds its own folder while the parent inspects it.
 * FolderHolder wraps such a child and reads back the folder path it prints. The stale-folder tests
 * build folders whose names carry a pid and a start time and mark them with an extended attribute.
 * They then check that removeStaleTemporaryFolders returns how many it deleted and deletes only
 * those whose owner is shown to be gone.
 */
#include "FileHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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
    // The permission bits must be exactly owner read, write and search; any group or other bit
    // fails.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    // The name tells the owner: "velmo-<pid>-<start time>-XXXXXX".
    const QRegularExpressionMatch name =
        QRegularExpression(R"(^velmo-(\d+)-(\d+)-[A-Za-z0-9]{6}$)").match(QFileInfo(folder).fileName());
    // Capture 1 is checked against our pid below; capture 2, the start time, is what ownStartTime
    // reads later.
    ASSERT_TRUE(name.hasMatch()) << folder.toStdString();
    EXPECT_EQ(name.captured(1).toLongLong(), static_cast<long long>(getpid()));

    const QString a = FileHelper::makeTemporaryFile("thumb", ".jpg");
    const QString b = FileHelper::makeTemporaryFile("thumb", ".jpg");
    ASSERT_FALSE(a.isEmpty());
    // Two calls with the same prefix and suffix must still give different paths.
    EXPECT_NE(a, b);
    EXPECT_EQ(QFileInfo(a).absolutePath(), folder);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith("thumb-"));
    EXPECT_TRUE(a.endsWith(".jpg"));
    EXPECT_TRUE(QFileInfo(a).isFile());
    // A prefix holding a separator and ".." gives an empty string instead of a file outside the
    // folder.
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
    // Only when a parent asked for it is the path printed and the file left in place; run in the
    // normal suite, the test deletes its file.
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
    // Skips the 9 characters of "TEMPFILE=" and keeps the rest of that line.
    const QString file = out.mid(at + 9).section('\n', 0, 0).trimmed();
    const QString folder = QFileInfo(file).absolutePath();
    EXPECT_TRUE(folder.startsWith(QDir::tempPath() + "/"));
    EXPECT_NE(folder, FileHelper::temporaryFolder()) << "each process has its own folder";
    EXPECT_FALSE(QFileInfo::exists(file));
    // The child exited normally, so both its file and its whole folder must be gone.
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
    // The link inside the folder to delete points at keep; deleting doomed must remove the link,
    // not keep's contents.
    ASSERT_EQ(symlink(keep.toLocal8Bit().constData(), (doomed + "/inner/link").toLocal8Bit().constData()), 0);
    ASSERT_EQ(symlink(keep.toLocal8Bit().constData(), dir.filePath("toplink").toLocal8Bit().constData()), 0);

    EXPECT_TRUE(FileHelper::deleteDirectoryWithPath(doomed));
    EXPECT_FALSE(QFileInfo::exists(doomed));
    EXPECT_TRUE(FileHelper::deleteFileWithPath(dir.filePath("toplink")));
    EXPECT_FALSE(QFileInfo(dir.filePath("toplink")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(keep + "/precious.txt"));
    // A path that does not exist makes deletion return false.
    EXPECT_FALSE(FileHelper::deleteFileWithPath(dir.filePath("never-there")));
}

TEST(FileHelper, CreationExistenceAndSearch)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a/b/c.txt");
    // Parent folders are not made for files, so this fails while a/b is missing.
    EXPECT_FALSE(FileHelper::createFileWithPath(file)) << "no missing parents for files";
    EXPECT_TRUE(FileHelper::createDirectoryWithPath(dir.filePath("a/b")));
    EXPECT_TRUE(FileHelper::directoryExistsWithPath(dir.filePath("a/b")));
    EXPECT_TRUE(FileHelper::createFileWithPath(file));
    EXPECT_TRUE(FileHelper::fileExistsWithPath(file));
    EXPECT_FALSE(FileHelper::directoryExistsWithPath(file));
    EXPECT_EQ(FileHelper::getFileSizeWithPath(file), 0u);
    // A missing file reports size 0, the same as an empty one.
    EXPECT_EQ(FileHelper::getFileSizeWithPath(dir.filePath("none")), 0u);

    // With false, the path is made as a directory, as the next check shows.
    FileHelper::checkAndCreateFileAtPath(dir.filePath("made"), false);
    EXPECT_TRUE(FileHelper::directoryExistsWithPath(dir.filePath("made")));

    QDir().mkpath(dir.filePath("tree/one/c.txt")); // a folder of that name is skipped
    FileHelper::createFileWithPath(dir.filePath("tree/two.txt"));
    // The loop link points back at the temporary root; following it would let the search from tree
    // reach a/b/c.txt, so the empty result below shows links are not followed.
    ASSERT_EQ(symlink(dir.path().toLocal8Bit().constData(), dir.filePath("tree/loop").toLocal8Bit().constData()), 0);
    EXPECT_TRUE(FileHelper::findFileFileName(dir.filePath("tree"), "c.txt").isEmpty());
    EXPECT_EQ(FileHelper::findFileFileName(dir.path(), "c.txt"), file);
    EXPECT_EQ(FileHelper::findFileFileName(dir.filePath("tree"), "two.txt"), dir.filePath("tree/two.txt"));
}

namespace {

// A folder name of our pattern for an owner.
QString ownerName(qint64 pid, const QString& start, const char* letters = "aB3dE9")
{
    // For example, ownerName(1234, "567") gives velmo-1234-567-aB3dE9.
    return QStringLiteral("velmo-%1-%2-%3").arg(pid).arg(start, QLatin1String(letters));
}

// Our own start time, from our own private folder's name.
QString ownStartTime()
{
    // Takes the third dash-separated field of the name: for velmo-1234-567-xY12ab it returns 567.
    return QFileInfo(FileHelper::temporaryFolder()).fileName().section('-', 2, 2);
}

// A test program's child that makes its private folder below `parent`, prints
// it, and waits until its standard input closes.
struct FolderHolder {
    QProcess process;
    QString folder;
    explicit FolderHolder(const QString& parent)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMO_HOLD_TEMP", "1");
        // TMPDIR points the child's temporary path at parent, so its private folder is made there.
        env.insert("TMPDIR", parent);
        process.setProcessEnvironment(env);
        // The child runs only the disabled holder test, which needs
        // --gtest_also_run_disabled_tests to run at all.
        process.start(QCoreApplication::applicationFilePath(),
                      {"--gtest_also_run_disabled_tests", "--gtest_filter=FileHelper.DISABLED_ChildHoldsItsTemporaryFolder"});
        QByteArray out;
        // Returns the text between the 11-character "TEMPFOLDER=" marker and the next newline, or
        // nothing until a whole line has arrived.
        auto line = [&out] {
            const qsizetype at = out.indexOf("TEMPFOLDER=");
            return at >= 0 && out.indexOf('\n', at) > at ? out.mid(at + 11, out.indexOf('\n', at) - at - 11) : QByteArray();
        };
        // Reads until the line is complete or 30 seconds pass without output; on failure folder
        // stays empty and the callers' isDir checks fail.
        while (line().isEmpty() && process.waitForReadyRead(30000))
            out += process.readAllStandardOutput();
        folder = QString::fromLocal8Bit(line());
    }
    ~FolderHolder()
    {
        // Closing standard input gives the child end of file, which ends its read loop so it exits
        // normally and clears its folder; it is killed if it has not finished after 30 seconds.
        process.closeWriteChannel();
        if (!process.waitForFinished(30000))
            process.kill();
    }
};

} // namespace

// Run by the tests below in a child process: holds its private folder until
// its standard input closes.
TEST(FileHelper, DISABLED_ChildHoldsItsTemporaryFolder)
{
    const QString folder = FileHelper::temporaryFolder();
    ASSERT_FALSE(folder.isEmpty());
    std::printf("TEMPFOLDER=%s\n", folder.toLocal8Bit().constData());
    // Standard output to a pipe is buffered, so the flush is needed for the parent to see the line
    // while the child still waits.
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
}

TEST(FileHelper, FolderOfAKilledProcessIsRemovedOneOfALiveProcessIsKept)
{
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    FolderHolder live(parent.path());
    FolderHolder killed(parent.path());
    ASSERT_TRUE(QFileInfo(live.folder).isDir()) << live.folder.toStdString();
    ASSERT_TRUE(QFileInfo(killed.folder).isDir()) << killed.folder.toStdString();
    ASSERT_EQ(QFileInfo(live.folder).absolutePath(), parent.path());
    ASSERT_TRUE(QFile(killed.folder + "/leftover.txt").open(QIODevice::WriteOnly));

    // On Unix QProcess::kill sends SIGKILL, so the child runs no exit code and its folder stays,
    // as checked next.
    killed.process.kill(); // no chance to clean up
    ASSERT_TRUE(killed.process.waitForFinished(30000));
    ASSERT_TRUE(QFileInfo(killed.folder).isDir());

    // Exactly one folder goes, the killed child's; this process's own folder lies in the real
    // temporary path, not under parent.
    EXPECT_EQ(FileHelper::removeStaleTemporaryFolders(parent.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(killed.folder));
    EXPECT_TRUE(QFileInfo(live.folder).isDir());

    // A new process clears the left-overs beside its folder on its own.
    FolderHolder killedToo(parent.path());
    ASSERT_TRUE(QFileInfo(killedToo.folder).isDir());
    killedToo.process.kill();
    ASSERT_TRUE(killedToo.process.waitForFinished(30000));
    // Making its own folder, the new child clears the dead sibling beside it but keeps the live
    // one.
    FolderHolder next(parent.path());
    ASSERT_TRUE(QFileInfo(next.folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(killedToo.folder));
    EXPECT_TRUE(QFileInfo(live.folder).isDir());
}

TEST(FileHelper, LeftOverFoldersAreRemovedOnlyWhenProvablyOurs)
{
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const QString ownStart = ownStartTime();
    ASSERT_FALSE(ownStart.isEmpty());
    // Our pid with a start time one higher stands for the same pid used again by a later process.
    const QString wrongStart = QString::number(ownStart.toULongLong() + 1);

    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile(elsewhere.filePath("precious.txt")).open(QIODevice::WriteOnly));
    QProcess sleeper;
    sleeper.start("/bin/sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    // The sleeper's start time, read the way the name records it.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(sleeper.processId()));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray statText = stat.readAll();
    // The command name may hold spaces or parentheses, so splitting starts after the last ')';
    // there index 0 is the state field and index 19 is the start time field.
    const QString sleeperStart =
        QString::fromLatin1(statText.mid(statText.lastIndexOf(')') + 2).split(' ').value(19));

    // Folders are marked as a process of ours marks its own, except Unmarked:
    // named like ours, but made by someone else.
    enum Kind { Folder, Link, File, LockedFolder, ForeignFolder, Unmarked };
    struct Case {
        QString name;
        Kind kind;
        bool removed;
    };
    const QList<Case> cases = {
        // Our pid, but another start time: the pid was used again.
        {ownerName(getpid(), wrongStart), Folder, true},
        {ownerName(getpid(), ownStart), Folder, false},            // this very process
        {ownerName(sleeper.processId(), sleeperStart), Folder, false}, // a live child
        {ownerName(getpid(), wrongStart, "link01"), Link, false},  // never followed, kept
        {ownerName(getpid(), wrongStart, "file01"), File, false},
        // Gone by pid, but its lock is held (as by a process in another pid namespace).
        {ownerName(getpid(), wrongStart, "lock01"), LockedFolder, false},
        // Another user's: kept (without the rights to give it away, a plain left-over).
        {ownerName(getpid(), wrongStart, "user01"), ForeignFolder, geteuid() != 0},
        {"velmo-aB3dE9", Folder, false},                           // no owner in the name
        {"velmo-test-aB3dE9", Folder, false},
        {ownerName(getpid(), wrongStart, "toolong"), Folder, false},
        {"velmo--" + wrongStart + "-aB3dE9", Folder, false},
        {ownerName(getpid(), wrongStart, "user02"), Unmarked, false}, // the user's own folder
    };
    // Holds the descriptor whose lock must stay held until the cleanup has run.
    int locked = -1;
    for (const Case& c : cases) {
        const QString path = parent.filePath(c.name);
        switch (c.kind) {
        case Folder:
        case LockedFolder:
        case ForeignFolder:
        case Unmarked: {
            ASSERT_TRUE(QDir().mkpath(path + "/inner"));
            ASSERT_TRUE(QFile(path + "/inner/x").open(QIODevice::WriteOnly));
            const QByteArray name = QFile::encodeName(c.name);
            // Unmarked folders get no attribute, so a matching name alone must not be enough for
            // removal.
            if (c.kind != Unmarked) {
                ASSERT_EQ(setxattr(QFile::encodeName(path).constData(), "user.velmo.private", name.constData(),
                                   size_t(name.size()), 0),
                          0);
            }
            break;
        }
        case Link:
            ASSERT_EQ(symlink(elsewhere.path().toLocal8Bit().constData(), path.toLocal8Bit().constData()), 0);
            break;
        case File:
            ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
            break;
        }
        if (c.kind == LockedFolder) {
            locked = open(path.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(locked, 0);
            // A shared lock held on the folder counts as a live owner, even though the pid in its
            // name is gone.
            ASSERT_EQ(flock(locked, LOCK_SH), 0);
        }
        // As root the folder goes to another owner and is kept; otherwise it stays ours and is
        // removed as a plain left-over, matching geteuid() != 0 in the table.
        if (c.kind == ForeignFolder && geteuid() == 0) { // only the superuser can give a folder away
            ASSERT_EQ(chown(path.toLocal8Bit().constData(), 4321, 4321), 0);
        }
    }

    int expected = 0;
    for (const Case& c : cases)
        expected += c.removed ? 1 : 0;
    // Without root the expected count is 2, the reused-pid folder and user01; as root it is 1.
    EXPECT_EQ(FileHelper::removeStaleTemporaryFolders(parent.path()), expected);
    for (const Case& c : cases) {
        const QFileInfo info(parent.filePath(c.name));
        // exists follows links, so isSymLink is needed to count a kept link as still there.
        EXPECT_EQ(info.exists() || info.isSymLink(), !c.removed) << c.name.toStdString();
    }
    // The link's target must come through untouched.
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath("precious.txt")));
    if (locked >= 0)
        close(locked);
    sleeper.kill();
    sleeper.waitForFinished();
}
