/*
 * Tests the global resource setup against a throwaway home folder and settings file. Preparing it
 * on a first start creates the output folders and registers defaults that are answered but never
 * stored. A stored value overrides its default at every later start, and a plain file blocking the
 * folders is tolerated. Interface images load by key at fixed sizes, and the readers hold
 * hand-edited settings within bounds. Each test calls prepareGlobalRes itself, after SetUp has
 * redirected the home folder and the store.
 */
#include "GlobalFun.h"
#include "GlobalRes.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A fake home folder and settings file for the life of a test.
class GlobalResTest : public testing::Test {
protected:
    // Both redirections must be in place before prepareGlobalRes runs, because the default paths
    // are built from the home folder and the defaults are registered into the current store.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The home folder is not created here, so prepareGlobalRes has to make the whole path
        // below it.
        m_home = m_dir.filePath("home");
        m_ini = m_dir.filePath("settings.ini");
        GlobalFun::setHomeDirectoryOverride(m_home);
        UserDefaults::useStoreFile(m_ini);
    }
    // An empty override goes back to the real home folder, and the store is moved off this test's
    // settings file before m_dir is deleted with the fixture.
    void TearDown() override
    {
        GlobalFun::setHomeDirectoryOverride(QString());
        UserDefaults::useStoreFile(m_dir.filePath("unused.ini"));
    }
    // QTemporaryDir removes itself and its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
    QString m_home;
    QString m_ini;
};

} // namespace

TEST_F(GlobalResTest, FirstStartAnswersTheDefaultsAndMakesTheFolders)
{
    GlobalRes::prepareGlobalRes();
    UserDefaults& d = UserDefaults::standardUserDefaults();
    // With m_home "/t/home", the video folder is "/t/home/Movies/<bundle ID>/Video Converted".
    const QString base = m_home + "/Movies/" + GlobalFun::bundleID();
    EXPECT_EQ(GlobalRes::defaultVideoPath(), base + "/Video Converted");
    EXPECT_EQ(GlobalRes::defaultAudioPath(), base + "/Audio Converted");
    EXPECT_EQ(GlobalRes::defaultSnapshotPath(), base + "/SnapShots");
    for (const QString& folder : {GlobalRes::defaultVideoPath(), GlobalRes::defaultAudioPath(),
                                  GlobalRes::defaultSnapshotPath()})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();

    using namespace SettingsKeys;
    EXPECT_EQ(d.integerForKey(AppMaxConvertNumKey), 2);
    EXPECT_TRUE(d.boolForKey(AppBSyncToiTunesKey));
    EXPECT_EQ(d.stringForKey(AppDefaultAudioCodecNameKey), "AAC Audio (m4a)");
    EXPECT_EQ(d.stringForKey(AppDefaultVideoCodecNameKey), "iPhone4,iPod touch 4");
    EXPECT_EQ(d.stringForKey(DefaultProfileKey), "iPod");
    EXPECT_FALSE(d.boolForKey(UseIBooksAuthor));
    EXPECT_EQ(d.integerForKey(WaterMarkTextSizeKey), 40);
    EXPECT_EQ(d.objectForKey(WaterMarkTextColorKey).value<QColor>(), QColor(255, 255, 255, 255));
    EXPECT_EQ(d.objectForKey(WaterMarkTextBGColorKey).value<QColor>(), QColor(0, 0, 0, 255));
    EXPECT_EQ(d.stringForKey(AppVideoOutputFolderKey), GlobalRes::defaultVideoPath());
    EXPECT_EQ(d.stringForKey(AppAudioOutputFolderKey), GlobalRes::defaultAudioPath());
    EXPECT_EQ(d.stringForKey(AppSnapShotFolderKey), GlobalRes::defaultSnapshotPath());
    // The twelve checks above cover every registered key.
    EXPECT_EQ(GlobalRes::registeredDefaults().size(), 12);

    // Registered defaults are never written to the store.
    for (const QString& key : GlobalRes::registeredDefaults().keys())
        EXPECT_FALSE(d.hasStoredValue(key)) << key.toStdString();
    // These keys get no registered default, so they answer an invalid QVariant.
    for (const char* key : {PlaylistNameKey, ExperimentalKey, BookmarksKey, ShowProductsStartUpKey})
        EXPECT_FALSE(d.objectForKey(key).isValid()) << key;
}

TEST_F(GlobalResTest, AStoredValueWinsAtEveryLaterStart)
{
    GlobalRes::prepareGlobalRes();
    UserDefaults::standardUserDefaults().setObject(SettingsKeys::AppVideoOutputFolderKey, "/chosen/videos");
    UserDefaults::standardUserDefaults().setObject(SettingsKeys::AppMaxConvertNumKey, 4);
    // Writes the two values to m_ini so that reopening the same file at the next start reads them
    // back.
    UserDefaults::standardUserDefaults().synchronize();

    UserDefaults::useStoreFile(m_ini); // the next start
    GlobalRes::prepareGlobalRes();
    UserDefaults& d = UserDefaults::standardUserDefaults();
    EXPECT_EQ(d.stringForKey(SettingsKeys::AppVideoOutputFolderKey), "/chosen/videos");
    EXPECT_EQ(d.integerForKey(SettingsKeys::AppMaxConvertNumKey), 4);
    // The audio folder was never stored, so the registered default still answers.
    EXPECT_EQ(d.stringForKey(SettingsKeys::AppAudioOutputFolderKey), GlobalRes::defaultAudioPath());
    // Once the stored 4 is removed, the registered 2 shows through again, so registering did not
    // overwrite the store.
    d.removeObjectForKey(SettingsKeys::AppMaxConvertNumKey);
    EXPECT_EQ(d.integerForKey(SettingsKeys::AppMaxConvertNumKey), 2);
}

// A plain file at the bundle folder's path keeps the folders from being made; preparing must still
// register every default.
TEST_F(GlobalResTest, AFileInTheWayIsNotReported)
{
    ASSERT_TRUE(QDir().mkpath(m_home + "/Movies"));
    QFile blocker(m_home + "/Movies/" + GlobalFun::bundleID());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    GlobalRes::prepareGlobalRes();
    EXPECT_FALSE(QFileInfo(GlobalRes::defaultVideoPath()).exists());
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(SettingsKeys::AppMaxConvertNumKey), 2);
}

TEST_F(GlobalResTest, TheInterfaceImagesAreLoadedByKey)
{
    GlobalRes::prepareGlobalRes();
    const auto images = GlobalRes::dicInterfaceImages();
    EXPECT_EQ(images.size(), 21);
    for (const auto& [key, name] : GlobalRes::interfaceImageNames()) {
        EXPECT_FALSE(GlobalRes::interfaceImage(key).isNull()) << key.toStdString();
        EXPECT_TRUE(GlobalRes::interfaceImage(key).hasAlphaChannel()) << key.toStdString();
    }
    // An unknown key gives a null image rather than an error.
    EXPECT_TRUE(GlobalRes::interfaceImage("NoSuchKey").isNull());

    // Sized for the cells that draw them: 25 by 26 buttons, three-part bars of
    // one height with a one-pixel middle, a knob and two handles of one size.
    for (const char* key : {"PrgPauseImageKey", "PrgPauseImageDownKey", "PrgContinueImageKey",
                            "PrgContinueImageDownKey", "PrgCanceledImageKey", "PrgCanceledImageDownKey"})
        EXPECT_EQ(GlobalRes::interfaceImage(key).size(), QSize(25, 26)) << key;
    // Each bar is a left cap, a middle and a right cap: all three share one height, and the middle
    // must be one pixel wide.
    const QStringList bars[] = {
        {"PrgBkgLeftCapImgKey", "PrgBkgMiddleCapImgKey", "PrgBkgRightCapImgKey"},
        {"PrgAboveLeftCapImgKey", "PrgAboveMiddleCapImgKey", "PrgAboveRightCapImgKey"},
        {"SliderView_SliderLeftImg", "SliderView_SliderMiddleImg", "SliderView_SliderRightImg"},
        {"SliderView_SliderLeftSecImg", "SliderView_SliderMiddleSecImg", "SliderView_SliderRightSecImg"},
    };
    for (const QStringList& bar : bars) {
        const int h = GlobalRes::interfaceImage(bar[0]).height();
        EXPECT_EQ(GlobalRes::interfaceImage(bar[1]).height(), h);
        EXPECT_EQ(GlobalRes::interfaceImage(bar[2]).height(), h);
        EXPECT_EQ(GlobalRes::interfaceImage(bar[1]).width(), 1);
    }
    // Pins the actual height of one bar, which the loop above only checks for consistency.
    EXPECT_EQ(GlobalRes::interfaceImage("PrgBkgLeftCapImgKey").height(), 15);
    EXPECT_EQ(GlobalRes::interfaceImage("SplitSlider_TrimLeftImg").size(),
              GlobalRes::interfaceImage("SplitSlider_TrimRightImg").size());
}

// What the readers take from a settings file written by hand or by an older
// or newer version: the number of conversions held to 1-8, a profile title
// the catalogue does not know replaced by the registered one, and a stored
// output folder that is not a writable folder replaced by the fallback.
TEST_F(GlobalResTest, StoredSettingsAreReadWithinTheirBounds)
{
    GlobalRes::prepareGlobalRes();
    UserDefaults& d = UserDefaults::standardUserDefaults();
    using namespace SettingsKeys;

    // Each case pairs the stored value with what maxConvertNum returns. Values above 8 give 8, and
    // values below 1 give 1. "1000" as text gives 8, and "many" gives 1. 2.7 truncates to 2.
    const struct {
        QVariant stored;
        int taken;
    } numbers[] = {
        {QVariant(), 2}, {1000, 8}, {9, 8}, {8, 8}, {5, 5}, {1, 1}, {0, 1}, {-4, 1},
        {QString("1000"), 8}, {QString("3"), 3}, {QString("many"), 1}, {2.7, 2}, {1e300, 8},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        d.setObject(AppMaxConvertNumKey, c.stored);
        // An invalid QVariant stands for no stored value, so the key is removed and the registered
        // 2 answers.
        if (!c.stored.isValid())
            d.removeObjectForKey(AppMaxConvertNumKey);
        EXPECT_EQ(GlobalRes::maxConvertNum(), c.taken);
    }

    // A title the catalogue knows is kept even under the other kind's key, for example the audio
    // profile under the video key. Unknown or empty titles give the registered profile.
    const struct {
        const char* key;
        QVariant stored;
        QString taken;
    } profiles[] = {
        {AppDefaultVideoCodecNameKey, QVariant(), "iPhone4,iPod touch 4"},
        {AppDefaultVideoCodecNameKey, QString("AAC Audio (m4a)"), "AAC Audio (m4a)"},
        {AppDefaultVideoCodecNameKey, QString("A profile renamed since"), "iPhone4,iPod touch 4"},
        {AppDefaultVideoCodecNameKey, QString(""), "iPhone4,iPod touch 4"},
        {AppDefaultAudioCodecNameKey, QString("iPhone4,iPod touch 4"), "iPhone4,iPod touch 4"},
        {AppDefaultAudioCodecNameKey, QString("No such audio"), "AAC Audio (m4a)"},
    };
    for (const auto& c : profiles) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        if (c.stored.isValid())
            d.setObject(c.key, c.stored);
        else
            d.removeObjectForKey(c.key);
        EXPECT_EQ(GlobalRes::defaultProfileName(c.key), c.taken);
    }

    const QString folder = m_dir.filePath("chosen");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(m_dir.filePath("a file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The kept value is the link's own path, not its target, because the check compares against
    // c.stored.
    ASSERT_TRUE(QFile::link(folder, m_dir.filePath("link to folder")));
    const struct {
        QString stored;
        bool kept;
    } folders[] = {
        {folder, true},          {m_dir.filePath("link to folder"), true},
        {m_dir.filePath("a file"), false}, {"/dev/null", false},
        {m_dir.filePath("gone"), false},   {"", false},
    };
    for (const auto& c : folders) {
        SCOPED_TRACE(c.stored.toStdString());
        d.setObject(AppSnapShotFolderKey, c.stored);
        // A real folder or a link to one is returned as stored. A file, a device, a missing path
        // or an empty string gives the fallback.
        EXPECT_EQ(GlobalRes::storedFolder(AppSnapShotFolderKey, "/fallback"), c.kept ? c.stored : "/fallback");
    }
}
