#include "LogCapture.h"
#include "MVTrustedPathViewCtl.h"
#include "PreferencesTestSupport.h"
#include "TestSupport.h"

#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace prefstest;

namespace {

QStringList rows(const QListWidget* table)
{
    QStringList texts;
    for (int i = 0; i < table->count(); ++i)
        texts << table->item(i)->text();
    return texts;
}

QListWidget* tableOf(MVTrustedPathViewCtl& pane)
{
    return pane.view()->findChild<QListWidget*>("_tableView");
}

// Rows shown once the queued reloads have run.
bool tableShows(MVTrustedPathViewCtl& pane, const QStringList& expected)
{
    return QTest::qWaitFor([&] { return rows(tableOf(pane)) == expected; }, testsupport::kLongWaitMs);
}

class LogLines {
public:
    LogLines() { QLoggingCategory::setFilterRules("velmo.preferences.debug=true"); }
    ~LogLines() { QLoggingCategory::setFilterRules(QString()); }
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& line : capture.lines())
            n += line.startsWith(text) ? 1 : 0;
        return n;
    }
    testsupport::LogCapture capture;
};

} // namespace

// Loading the pane resolves the stored array as a launch finds it in the
// settings file; the array itself is left alone until a folder is recorded
// (appended to it) or the pane commits (rewritten from the list).
TEST(TrustedPaneLoad, ResolvesStoredFoldersAndKeepsTheArray)
{
    testsupport::SettingsSandbox sandbox;
    const QString a = folder(sandbox, "a, with comma"), b = folder(sandbox, "b"), added = folder(sandbox, "added");
    const QString gone = sandbox.path("gone"), file = sandbox.path("file.txt"), relative = "relative/b";
    QFile(file).open(QIODevice::WriteOnly);
    const auto quoted = [](const QString& path) { return '"' + path.toUtf8() + '"'; };
    const struct {
        const char* what;
        QByteArray stored; // the INI value
        QStringList shown;
        QStringList afterRecording;
    } cases[] = {
        {"absent", {}, {}, {added}},
        {"data, not an array", "@ByteArray(" + b.toUtf8() + ")", {}, {added}},
        {"a dictionary", "@Variant(\\0\\0\\0\\b\\0\\0\\0\\0)", {}, {added}},
        {"an empty array", "@Invalid()", {}, {added}},
        {"one folder", quoted(a), {a}, {a, added}},
        {"folders, gone, files, relative and twice",
         quoted(b) + ", " + quoted(gone) + ", " + quoted(a) + ", " + quoted(file) + ", " + quoted(relative) + ", "
             + quoted(b + "/./"),
         {b, a},
         {b, gone, a, file, relative, b + "/./", added}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useStoreText(sandbox, c.stored.isNull() ? QByteArray() : "BookmarksKey=" + c.stored + "\n");
        const QStringList before = bookmarks();
        LogLines log;
        MVTrustedPathViewCtl pane(nullptr);
        EXPECT_EQ(rows(tableOf(pane)), c.shown);
        EXPECT_EQ(pane.aryItems(), c.shown);
        EXPECT_EQ(log.count("已经存在"), c.shown.contains(b) ? 1 : 0);
        EXPECT_EQ(log.count("--- "), 2 * c.shown.size());
        EXPECT_EQ(bookmarks(), before);

        pane.addToBookmarkWithPath(added);
        EXPECT_TRUE(tableShows(pane, c.shown + QStringList{added}));
        reopenFromDisk(sandbox);
        EXPECT_EQ(bookmarks(), c.afterRecording);

        EXPECT_TRUE(pane.commitEditing());
        reopenFromDisk(sandbox);
        EXPECT_EQ(bookmarks(), c.shown + QStringList{added});
    }
}

// Folders recorded before the view loads are in the list and the setting at
// once; loading later shows each folder once. A missing path is not recorded;
// recording a listed folder again is refused with a log line.
TEST(TrustedPaneRecording, BeforeTheViewLoads)
{
    testsupport::SettingsSandbox sandbox;
    const QString a = folder(sandbox, "a"), b = folder(sandbox, "b");
    defaults().setObject(key(SettingsKeys::BookmarksKey), QStringList{a});
    LogLines log;
    MVTrustedPathViewCtl pane(nullptr);
    EXPECT_EQ(MVTrustedPathViewCtl::sharedInstance(), &pane);
    pane.addToBookmarkWithPath(b);
    pane.addToBookmarkWithURL(QUrl::fromLocalFile(a + "/"));
    pane.addToBookmarkWithPath(sandbox.path("missing"));
    pane.addToBookmarkWithURL(QUrl::fromLocalFile(b));
    EXPECT_EQ(log.count("已经存在"), 1);
    EXPECT_FALSE(pane.isViewLoaded());
    EXPECT_EQ(pane.aryItems(), (QStringList{b, a}));
    EXPECT_EQ(bookmarks(), (QStringList{a, b, a}));

    EXPECT_TRUE(tableShows(pane, {b, a}));
    EXPECT_EQ(log.count("已经存在"), 4); // every stored entry is listed already
    EXPECT_TRUE(pane.commitEditing());
    EXPECT_EQ(bookmarks(), (QStringList{b, a}));
}

// The buttons: several folders from one panel (a missing one and a listed
// one are not added twice); removing the selected rows leaves the setting
// until the commit, which also drops folders gone from the disk.
TEST(TrustedPaneButtons, AddAndRemove)
{
    testsupport::SettingsSandbox sandbox;
    const QString a = folder(sandbox, "a"), b = folder(sandbox, "b"), c = folder(sandbox, "c"), d = folder(sandbox, "d");
    defaults().setObject(key(SettingsKeys::BookmarksKey), QStringList{a});
    FolderChooser chooser;
    MVTrustedPathViewCtl pane(&chooser);
    QWidget* view = pane.view();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));

    chooser.answer = {b, sandbox.path("missing"), a, c, d};
    QTest::mouseClick(view->findChild<QPushButton*>("btnAddFolder"), Qt::LeftButton);
    EXPECT_TRUE(chooser.severalAllowed.value(0));
    EXPECT_TRUE(tableShows(pane, {a, b, c, d}));
    EXPECT_EQ(bookmarks(), (QStringList{a, b, c, d}));

    QListWidget* table = tableOf(pane);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1)).center());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      table->visualItemRect(table->item(3)).center());
    QTest::mouseClick(view->findChild<QPushButton*>("btnRemoveFolder"), Qt::LeftButton);
    EXPECT_EQ(rows(table), (QStringList{a, c}));
    EXPECT_EQ(bookmarks(), (QStringList{a, b, c, d}));

    ASSERT_TRUE(QDir(c).removeRecursively());
    EXPECT_TRUE(pane.commitEditing());
    EXPECT_EQ(bookmarks(), QStringList{a});
}
