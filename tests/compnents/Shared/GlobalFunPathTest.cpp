/*
 * Tests GlobalFun's file-system helpers against real files made in a QTemporaryDir. Covered are
 * unique output names with "(n)" counters, folder creation, recursive listing by extension, home
 * folder lookup, bookmark data, fixed identity strings, and one-line printable forms of paths.
 * POSIX calls set up cases Qt can't make: symlink for loops and dangling links, chmod for
 * unreadable folders, getpwuid for the user database, and raw mkdir and open for names that are
 * not valid UTF-8. The tests that change HOME or folder permissions put them back at their end.
 */
#include "FileHelper.h"
#include "GlobalFun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opening WriteOnly creates an empty file, which closes when file leaves scope. An ASSERT failure
// here returns only from this helper.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Paths are made relative and sorted, so comparisons ignore listing order and the temporary root.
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
    // Nothing exists yet, so the extension is only appended.
    EXPECT_EQ(GlobalFun::makeSureFullPathIdenticalAndHaveExtention(base, "mp4"), base + ".mp4");
    touch(base + ".mp4");
    // The name is taken, so the counter goes before the extension.
    EXPECT_EQ(GlobalFun::makeSureFullPathIdenticalAndHaveExtention(base, "mp4"), dir.filePath("a(1).mp4"));
    touch(dir.filePath("a(1).mp4"));
    // An input that already ends in the wanted extension is not given it twice.
    EXPECT_EQ(GlobalFun::makeSureFullPathIdenticalAndHaveExtention(base + ".mp4", "mp4"), dir.filePath("a(2).mp4"));
    // A name that already holds the tag is counted on, not tagged again.
    touch(dir.filePath("b(1).mp4"));
    // An existing "(1)" tag is counted on to "(2)", not nested as "b(1)(1)".
    EXPECT_EQ(GlobalFun::makeSureFullPathIdenticalAndHaveExtention(dir.filePath("b(1)"), "mp4"),
              dir.filePath("b(2).mp4"));
    // An extension of another case is kept and the wanted one appended.
    EXPECT_EQ(GlobalFun::makeSureFullPathIdenticalAndHaveExtention(dir.filePath("c.MP4"), "mp4"),
              dir.filePath("c.MP4.mp4"));
    // A folder in the way counts as taken too.
    ASSERT_TRUE(QDir(dir.path()).mkdir("d.mkv"));
    // The folder d.mkv blocks d.mkv just as a file would.
    EXPECT_EQ(GlobalFun::makeSureFullPathIdenticalAndHaveExtention(dir.filePath("d"), "mkv"), dir.filePath("d(1).mkv"));
}

TEST(GlobalFunPath, UniquePathOfANameWithoutExtensionAndATaggedFolder)
{
    QTemporaryDir dir;
    // The parent folder's own "(1)" is ignored. Only the file name is counted.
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
    // An empty path fails. A nested path is created with its parents. An existing folder succeeds
    // again. A file at the path, or a path below a file, fails.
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
    // x.mp4 is a folder whose name matches an extension. It is not listed, but its contents are
    // walked.
    QDir(root).mkpath("sub/deeper");
    QDir(root).mkpath("x.mp4");
    QDir(root).mkpath("locked");
    touch(root + "/Clip.MKV");
    touch(root + "/song.Mp3");
    touch(root + "/notes.txt");
    // "mkv" without a dot has no extension and is not listed. The dot-file .hidden.mkv is listed.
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
    // Mode 0 blocks reading except for the superuser, so secret.mkv is expected only when the
    // folder is still readable.
    const bool lockedReadable = access((root + "/locked").toLocal8Bit().constData(), R_OK) == 0; // root

    const QStringList found = GlobalFun::fileListAtDirenctory(root, {"mp3", "mkv"});
    QStringList expected = {".hidden.mkv", "Clip.MKV", "song.Mp3", "sub/deeper/a.mkv", "x.mp4/inner.mp3"};
    if (lockedReadable)
        expected << "locked/secret.mkv";
    expected.sort();
    EXPECT_EQ(relative(root, found), expected);
    // A set the same size as the list means no path appears twice.
    EXPECT_EQ(found.size(), QSet<QString>(found.begin(), found.end()).size()) << "a file was listed twice";

    EXPECT_TRUE(GlobalFun::fileListAtDirenctory(root, {"avi"}).isEmpty());
    EXPECT_TRUE(GlobalFun::fileListAtDirenctory(root + "/missing", {"mkv"}).isEmpty());
    // Restoring the mode lets QTemporaryDir remove the folder.
    chmod((root + "/locked").toLocal8Bit().constData(), 0700);
}

TEST(GlobalFunPath, SupportedFormatsAndHome)
{
    const QStringList fmts = GlobalFun::getSupportedFmts();
    // The format list has 33 entries in a fixed order, from wmv to dsd.
    EXPECT_EQ(fmts.size(), 33);
    EXPECT_EQ(fmts.first(), "wmv");
    EXPECT_EQ(fmts.last(), "dsd");
    EXPECT_TRUE(fmts.contains("vob") && fmts.contains("m4v") && fmts.contains("m4r"));

    EXPECT_FALSE(GlobalFun::RealHomeDirectory().isEmpty());
    // The override wins over the environment. An empty string clears it.
    GlobalFun::setHomeDirectoryOverride("/tmp/fake-home");
    EXPECT_EQ(GlobalFun::RealHomeDirectory(), "/tmp/fake-home");
    GlobalFun::setHomeDirectoryOverride(QString());
    EXPECT_NE(GlobalFun::RealHomeDirectory(), "/tmp/fake-home");
}

// One home for everything: $HOME as the settings read it, the user
// database's entry only when HOME is unset or empty.
TEST(GlobalFunPath, HomeIsTheEnvironmentsFirst)
{
    // HOME is saved so that it can be put back. It is only restored if it was set before.
    const QByteArray saved = qgetenv("HOME");
    const bool had = qEnvironmentVariableIsSet("HOME");
    struct passwd* entry = getpwuid(getuid());
    ASSERT_TRUE(entry && entry->pw_dir);
    const QString database = QString::fromUtf8(entry->pw_dir);

    qputenv("HOME", "/tmp/some-other-home/");
    // The trailing slash is removed from $HOME.
    EXPECT_EQ(GlobalFun::RealHomeDirectory(), "/tmp/some-other-home");
    qputenv("HOME", "");
    // An empty HOME counts as unset, so the user database entry is used.
    EXPECT_EQ(GlobalFun::RealHomeDirectory(), database);
    qunsetenv("HOME");
    EXPECT_EQ(GlobalFun::RealHomeDirectory(), database);
    if (had)
        qputenv("HOME", saved);
}

TEST(GlobalFunPath, BookmarksAreCleanedFolderPaths)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("granted");
    // The ".", the ".." and the trailing slash are resolved. The data is the cleaned absolute path
    // in UTF-8.
    const QByteArray data = GlobalFun::BookmarkDataForURL(dir.path() + "/./granted/../granted/");
    EXPECT_EQ(QString::fromUtf8(data), dir.filePath("granted"));
    EXPECT_EQ(GlobalFun::folderForBookmarkData(data), dir.filePath("granted"));
    EXPECT_TRUE(GlobalFun::BookmarkDataForURL(QString()).isEmpty());
    QDir(dir.filePath("granted")).removeRecursively();
    // The data resolves only while the folder exists as a folder. A removed folder, a file in its
    // place, or a relative path gives an empty string.
    EXPECT_TRUE(GlobalFun::folderForBookmarkData(data).isEmpty());
    touch(dir.filePath("granted"));
    EXPECT_TRUE(GlobalFun::folderForBookmarkData(data).isEmpty()) << "a file is not a folder";
    EXPECT_TRUE(GlobalFun::folderForBookmarkData("relative/path").isEmpty());
}

TEST(GlobalFunPath, IdentityTexts)
{
    // The product name and system version string are exact constants. The build version is the app
    // version, a dot, then the build number.
    EXPECT_EQ(GlobalFun::getProductName(), "Velmo Converter");
    EXPECT_EQ(GlobalFun::getSystemVersionString(), "0.0.0");
    EXPECT_EQ(GlobalFun::getAppVersion().split('.').size(), 3);
    EXPECT_EQ(GlobalFun::getAppBuildVersion(), GlobalFun::getAppVersion() + "." + GlobalFun::getAppBuildNumber());
    // Reserved characters are percent-encoded, and é as its two UTF-8 bytes.
    EXPECT_EQ(GlobalFun::encodedURLParameterString("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

namespace {

// Makes a file (and its folders) by the system's bytes, whatever they are.
void touchNative(const QByteArray& path)
{
    // Each parent is created from its byte prefix. The search starts at index 1 so a leading slash
    // doesn't give an empty prefix. mkdir errors such as an existing folder are ignored.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0700);
    // O_CREAT makes an empty file, and the descriptor is closed at once.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path.toStdString();
    ::close(fd);
}

} // namespace

TEST(GlobalFunPath, NamesThatAreNotUtf8AreReportedNotLost)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QTemporaryDir can't remove names Qt can't carry; removal by bytes can.
    struct Remove {
        QString path;
        // Declared after dir, so it is destroyed first: it removes the tree by bytes before
        // QTemporaryDir's own cleanup runs.
        ~Remove() { FileHelper::deleteDirectoryWithPath(path); }
    } remove{dir.path()};
    const QByteArray root = QFile::encodeName(dir.path());
    struct Case {
        QByteArray name;   // below the root, in the system's bytes
        const char* found; // listed, relative to the root
        const char* shown; // reported as unusable, relative to the root
    };
    // A row with neither found nor shown has an unsupported extension and must be neither listed
    // nor reported.
    const Case cases[] = {
        {"ok.mp3", "ok.mp3", nullptr},
        {"caf\xc3\xa9.mkv", "caf\xc3\xa9.mkv", nullptr},     // valid UTF-8: an ordinary name
        {"caf\xe9.mp3", nullptr, "caf\\xe9.mp3"},            // Latin-1
        {"CAF\xe9.MP3", nullptr, "CAF\\xe9.MP3"},            // the extension ignoring case
        {"caf\xe9.txt", nullptr, nullptr},                   // not a supported extension
        {"\xff\xfe-\xc3\xa9.mkv", nullptr, "\\xff\\xfe-\xc3\xa9.mkv"},
        {"over\xc0\xaflong.mp3", nullptr, "over\\xc0\\xaflong.mp3"}, // an overlong '/'
        {"bad\xe9\nline.mp3", nullptr, "bad\\xe9\\x0aline.mp3"},  // shown on one line
        {"d\xe9j\xe0/song.mp3", nullptr, "d\\xe9j\\xe0/song.mp3"}, // below a folder of that kind
        {"d\xe9j\xe0/notes.txt", nullptr, nullptr},
    };
    for (const Case& c : cases)
        touchNative(root + '/' + c.name);
    // A link to the odd folder is not entered: its song is reported once.
    ASSERT_EQ(symlink((root + "/d\xe9j\xe0").constData(), (root + "/link").constData()), 0);

    // Listed names compare relative to the root. Reported names carry the full folder path before
    // their escaped tail.
    QStringList expectedFound, expectedShown;
    for (const Case& c : cases) {
        if (c.found)
            expectedFound << QString::fromUtf8(c.found);
        if (c.shown)
            expectedShown << dir.path() + '/' + QString::fromUtf8(c.shown);
    }
    expectedFound.sort();
    expectedShown.sort();

    QStringList unusable;
    // The third argument collects escaped names that can't be used. It is sorted before comparing
    // because the walk order is not fixed.
    const QStringList found = GlobalFun::fileListAtDirenctory(dir.path(), GlobalFun::getSupportedFmts(), &unusable);
    EXPECT_EQ(relative(dir.path(), found), expectedFound);
    unusable.sort();
    EXPECT_EQ(unusable, expectedShown);
    // The old form lists the same files.
    EXPECT_EQ(relative(dir.path(), GlobalFun::fileListAtDirenctory(dir.path(), GlobalFun::getSupportedFmts())),
              expectedFound);
}

TEST(GlobalFunPath, PrintablePathsStayOnOneLine)
{
    const struct {
        QString path;
        const char* shown;
    } cases[] = {
        {QStringLiteral("/music/a b.mp3"), "/music/a b.mp3"},
        {QStringLiteral("/music/évian ♫ 日本 \U0001F3B5.mp3"), "/music/évian ♫ 日本 \U0001F3B5.mp3"},
        {QStringLiteral("/m/evil\nOK /m/forged.mp4"), "/m/evil\\x0aOK /m/forged.mp4"},
        {QStringLiteral("a\rb\tc"), "a\\x0db\\x09c"},
        {QStringLiteral("\x1b[31mred"), "\\x1b[31mred"},
        {QString::fromUtf16(u"nul\0x", 5), "nul\\x00x"},
        {QStringLiteral("del\x7f"), "del\\x7f"},
        {QString::fromUtf16(u"next\u0085line"), "next\\u0085line"},
        {QString::fromUtf16(u"caf\uFFFD.mp3"), "caf\\ufffd.mp3"},
        {QString::fromUtf16(u"sep\u2028par\u2029"), "sep\\u2028par\\u2029"},
        {QString::fromUtf16(u"evil\u202Egpj.exe"), "evil\\u202egpj.exe"},
        {QString(QChar(0xD800)) + "x", "\\ud800x"},
        {QString(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobalFun::printablePath(c.path), QString::fromUtf8(c.shown)) << c.shown;

    // Valid UTF-8 is decoded. Each byte of an invalid, overlong, out-of-range or truncated
    // sequence is shown as \xNN, and a tab is escaped too.
    const struct {
        QByteArray native;
        const char* shown;
    } natives[] = {
        {"/music/caf\xe9.mp3", "/music/caf\\xe9.mp3"},
        {"/music/caf\xc3\xa9.mp3", "/music/café.mp3"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate in UTF-8 form
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\xe2\x82", "\\xe2\\x82"},                    // cut short
        {"tab\t\xe9", "tab\\x09\\xe9"},
    };
    for (const auto& c : natives)
        EXPECT_EQ(GlobalFun::printableNativePath(c.native), QString::fromUtf8(c.shown)) << c.shown;
}
