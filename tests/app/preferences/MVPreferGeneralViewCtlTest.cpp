#include "MVPreferGeneralViewCtl.h"
#include "MVTrustedPathViewCtl.h"
#include "PreferencesTestSupport.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace prefstest;

namespace {

class GeneralPaneTest : public testing::Test {
protected:
    // The pane's view, loaded from the settings as they are now, in a window.
    QWidget* load()
    {
        QWidget* view = pane.view();
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        return view;
    }
    template <typename T> T* child(const char* name)
    {
        T* found = pane.view()->template findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QString field(const char* name) { return child<QLineEdit>(name)->text(); }
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    testsupport::SettingsSandbox sandbox;
    FolderChooser chooser;
    RecordingWorkspace workspace;
    MVPreferGeneralViewCtl pane{&chooser, &workspace};
};

} // namespace

// What a launch finds in the settings file, under a comma locale: the number
// of conversions as its nearest item, the check box as stored (the registered
// defaults when nothing is), and each folder as stored while it exists.
TEST(GeneralPaneLoad, ShowsTheStoredValues)
{
    testsupport::LocaleGuard comma;
    const struct {
        QByteArray stored; // INI lines
        int conversions;
        bool sync;
    } cases[] = {
        {"", 2, true},
        {"AppMaxConvertNumKey=5\nAppBSyncToiTunesKey=false\n", 5, false},
        {"AppMaxConvertNumKey=8\nAppBSyncToiTunesKey=true\n", 8, true},
        {"AppMaxConvertNumKey=12\n", 8, true},
        {"AppMaxConvertNumKey=0\n", 1, true},
        {"AppMaxConvertNumKey=-3\n", 1, true},
        {"AppMaxConvertNumKey=3.0\n", 3, true},
        {"AppMaxConvertNumKey=2.7\n", 2, true},
        {"AppMaxConvertNumKey=1000\n", 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        testsupport::SettingsSandbox sandbox;
        const QString video = folder(sandbox, "my video");
        const QString gone = sandbox.path("deleted audio");
        useStoreText(sandbox, c.stored + "AppVideoOutputFolderKey=" + video.toUtf8() + "\nAppAudioOutputFolderKey="
                                  + gone.toUtf8() + "\n");
        MVPreferGeneralViewCtl pane(nullptr, nullptr);
        const QWidget* view = pane.view();
        EXPECT_EQ(view->findChild<QComboBox*>("pBtnNumConvert")->currentData().toInt(), c.conversions);
        EXPECT_EQ(view->findChild<QCheckBox*>("chkSynciTunes")->isChecked(), c.sync);
        EXPECT_EQ(view->findChild<QLineEdit*>("_lblVideoPath")->text(), video);
        EXPECT_EQ(view->findChild<QLineEdit*>("_lblAudioPath")->text(), GlobalRes::defaultAudioPath());
        EXPECT_EQ(view->findChild<QLineEdit*>("_lblSnapshotPath")->text(), GlobalRes::defaultSnapshotPath());
    }
}

// A stored folder that is no folder (a file, a device, a path that is gone)
// shows the default folder, as the convert command would use it.
TEST(GeneralPaneLoad, AStoredPathThatIsNoFolderShowsTheDefault)
{
    testsupport::SettingsSandbox sandbox;
    const QString video = folder(sandbox, "my video");
    const struct {
        const char* settingsKey;
        const char* field;
        QString stored;
        QString shown;
    } cases[] = {
        {SettingsKeys::AppVideoOutputFolderKey, "_lblVideoPath", "/etc/passwd", GlobalRes::defaultVideoPath()},
        {SettingsKeys::AppVideoOutputFolderKey, "_lblVideoPath", video, video},
        {SettingsKeys::AppAudioOutputFolderKey, "_lblAudioPath", "/dev/null", GlobalRes::defaultAudioPath()},
        {SettingsKeys::AppSnapShotFolderKey, "_lblSnapshotPath", "/dev/null", GlobalRes::defaultSnapshotPath()},
        {SettingsKeys::AppSnapShotFolderKey, "_lblSnapshotPath", video, video},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        defaults().setObject(key(c.settingsKey), c.stored);
        MVPreferGeneralViewCtl pane(nullptr, nullptr);
        EXPECT_EQ(pane.view()->findChild<QLineEdit*>(c.field)->text(), c.shown);
    }
}

// The choices are the numbers 1 to 8 in order, carried as item data.
TEST_F(GeneralPaneTest, OffersOneToEightConversions)
{
    const QComboBox* num = child<QComboBox>("pBtnNumConvert");
    ASSERT_EQ(num->count(), 8);
    for (int i = 0; i < num->count(); ++i)
        EXPECT_EQ(num->itemData(i).toInt(), i + 1);
}

// Edits through the widgets are stored at commit with their types (a whole
// number and a boolean); a stored video folder that was deleted shows the
// default folder but stays the stored choice; a later launch reads them back.
TEST_F(GeneralPaneTest, CommitStoresWhatIsShown)
{
    ASSERT_TRUE(QDir(sandbox.videoFolder()).removeRecursively());
    load();
    EXPECT_EQ(field("_lblVideoPath"), GlobalRes::defaultVideoPath());
    EXPECT_EQ(field("_lblAudioPath"), sandbox.audioFolder());

    auto* num = child<QComboBox>("pBtnNumConvert");
    num->setFocus();
    QTest::keyClick(num, Qt::Key_Down); // 2 -> 3
    QTest::keyClick(num, Qt::Key_Down);
    auto* sync = child<QCheckBox>("chkSynciTunes");
    sync->setFocus();
    QTest::keyClick(sync, Qt::Key_Space);
    // Nothing is stored before the commit.
    EXPECT_FALSE(defaults().hasStoredValue(key(SettingsKeys::AppMaxConvertNumKey)));
    EXPECT_EQ(defaults().stringForKey(key(SettingsKeys::AppVideoOutputFolderKey)), sandbox.videoFolder());

    EXPECT_TRUE(pane.commitEditing());
    EXPECT_EQ(defaults().objectForKey(key(SettingsKeys::AppMaxConvertNumKey)).typeId(), QMetaType::Int);
    EXPECT_EQ(defaults().objectForKey(key(SettingsKeys::AppBSyncToiTunesKey)).typeId(), QMetaType::Bool);
    EXPECT_EQ(storedLine("AppMaxConvertNumKey"), "AppMaxConvertNumKey=4");
    EXPECT_EQ(storedLine("AppBSyncToiTunesKey"), "AppBSyncToiTunesKey=false");
    reopenFromDisk(sandbox);
    EXPECT_EQ(defaults().integerForKey(key(SettingsKeys::AppMaxConvertNumKey)), 4);
    EXPECT_FALSE(defaults().boolForKey(key(SettingsKeys::AppBSyncToiTunesKey)));
    EXPECT_EQ(defaults().stringForKey(key(SettingsKeys::AppVideoOutputFolderKey)), sandbox.videoFolder());
    EXPECT_EQ(defaults().stringForKey(key(SettingsKeys::AppAudioOutputFolderKey)), sandbox.audioFolder());
    EXPECT_FALSE(defaults().hasStoredValue(key(SettingsKeys::AppSnapShotFolderKey)));
}

// Picking a folder: it is shown and stored at once and recorded as trusted;
// a folder already trusted leaves the list and the setting as they were; a
// cancelled panel changes nothing.
TEST_F(GeneralPaneTest, PickedFolderIsStoredAndTrusted)
{
    MVTrustedPathViewCtl trusted(nullptr);
    const QString known = folder(sandbox, "known");
    trusted.addToBookmarkWithPath(known);
    ASSERT_EQ(bookmarks(), QStringList{known});
    load();

    const struct {
        const char* button;
        const char* field;
        const char* settingsKey;
        QString picked;
        QStringList trustedAfter;
    } cases[] = {
        {"btnVideoBrowse", "_lblVideoPath", SettingsKeys::AppVideoOutputFolderKey, folder(sandbox, "new video"),
         {known, sandbox.path("new video")}},
        {"btnAudioBrowse", "_lblAudioPath", SettingsKeys::AppAudioOutputFolderKey, known,
         {known, sandbox.path("new video")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        chooser.answer.clear();
        const QString before = field(c.field);
        click(c.button);
        EXPECT_EQ(field(c.field), before);
        EXPECT_EQ(defaults().stringForKey(key(c.settingsKey)), before);

        chooser.answer = {c.picked};
        click(c.button);
        EXPECT_FALSE(chooser.severalAllowed.last());
        EXPECT_EQ(field(c.field), c.picked);
        EXPECT_EQ(defaults().stringForKey(key(c.settingsKey)), c.picked);
        EXPECT_EQ(trusted.aryItems(), c.trustedAfter);
        EXPECT_EQ(bookmarks(), c.trustedAfter);
    }
    reopenFromDisk(sandbox);
    EXPECT_EQ(defaults().stringForKey(key(SettingsKeys::AppVideoOutputFolderKey)), sandbox.path("new video"));
    EXPECT_EQ(defaults().stringForKey(key(SettingsKeys::AppAudioOutputFolderKey)), known);
}

// Each show button hands its field's folder to the file manager.
TEST_F(GeneralPaneTest, ShowButtonsOpenTheFoldersInTheFileManager)
{
    load();
    click("btnVideoOpen");
    click("btnAudioOpen");
    click("btnSnapshotOpen");
    EXPECT_EQ(workspace.selected,
              (QStringList{sandbox.videoFolder(), sandbox.audioFolder(), GlobalRes::defaultSnapshotPath()}));
    EXPECT_TRUE(workspace.opened.isEmpty());
}
