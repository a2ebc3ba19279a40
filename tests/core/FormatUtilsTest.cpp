/*
 * Checks how FormatUtils reads a format catalogue and fills a KTMedia item from a profile. Tests
 * on the bundled catalogue check its shape, a set of titles and extensions, and that the shared
 * instance and profile icons are each made once across threads. FixtureCatalogue writes a small
 * property list for each test and loads it through FormatUtils(path), so the lookup order, the
 * fallback for a missing or broken file and each fill rule run against known values. Items are
 * probed from clips made with ffmpeg's lavfi sources, so media type, bit rate and picture shape
 * are real.
 */
#include "FormatUtils.h"
#include "KTMedia.h"
#include "MVMediaInfo.h"
#include "TestSupport.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Every video profile must carry all seven keys; an audio-only profile carries only the last
// three.
const char* const kParameters[] = {"vcodec", "vbitrate", "framerate", "resolution",
                                   "acodec", "abitrate", "samplerate"};

// Video formats, devices and audio formats in this order, joined into one list.
QList<QVariantMap> allProfiles(const FormatUtils& utils)
{
    return utils.aryVideoFmts() + utils.aryDevices() + utils.aryAudioFmts();
}

// Splits a key's "values" without skipping empty parts: "AAC,MP3" gives two entries, while a
// missing key gives a single empty entry.
QStringList choices(const QVariantMap& profile, const char* key)
{
    return profile.value(QLatin1String(key)).toMap().value("values").toString().split(',');
}

QString preset(const QVariantMap& profile, const char* key)
{
    return profile.value(QLatin1String(key)).toMap().value("default").toString();
}

// A small catalogue written at test time, for the lookup and fill rules.
class FixtureCatalogue : public ::testing::Test {
protected:
    // Each test gets its own fixture object and so a fresh directory and file. The assertions stop
    // SetUp, and gtest then skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("Formats.plist");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // "Shared" is in both Devices (ext dev) and Formats (ext mp4) to show which group wins.
        // One device has no title. "Odd sizes" gives its type as text, its bit rate with a "k", a
        // size without a star and a codec the map lacks. "Tall" offers only a portrait size, and
        // "Sound" is audio-only.
        file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
 <key>Devices</key><array>
  <dict><key>title</key><string>Shared</string><key>ext</key><string>dev</string>
   <key>formattype</key><integer>1</integer></dict>
  <dict><key>ext</key><string>untitled</string></dict>
  <dict><key>title</key><string>Odd sizes</string><key>ext</key><string>odd</string>
   <key>formattype</key><string>7</string>
   <key>vcodec</key><dict><key>default</key><string>Unmapped</string><key>values</key><string>Unmapped</string></dict>
   <key>vbitrate</key><dict><key>default</key><string>750k</string><key>values</key><string>750k</string></dict>
   <key>framerate</key><dict><key>default</key><string>29.97</string><key>values</key><string>29.97</string></dict>
   <key>resolution</key><dict><key>default</key><string>640</string><key>values</key><string>640</string></dict></dict>
  <dict><key>title</key><string>Tall</string><key>ext</key><string>mp4</string>
   <key>resolution</key><dict><key>default</key><string>720*1280</string><key>values</key><string>720*1280</string></dict></dict>
 </array>
 <key>Formats</key><array>
  <dict><key>title</key><string>Shared</string><key>ext</key><string>mp4</string>
   <key>image</key><string>mp4</string><key>formattype</key><integer>0</integer>
   <key>vcodec</key><dict><key>default</key><string>H.264</string><key>values</key><string>H.264</string></dict>
   <key>vbitrate</key><dict><key>default</key><string>1500</string><key>values</key><string>1500</string></dict>
   <key>framerate</key><dict><key>default</key><string>25</string><key>values</key><string>25</string></dict>
   <key>resolution</key><dict><key>default</key><string>1920*1080</string><key>values</key><string>1920*1080</string></dict>
   <key>acodec</key><dict><key>default</key><string>AAC</string><key>values</key><string>AAC</string></dict>
   <key>abitrate</key><dict><key>default</key><string>128</string><key>values</key><string>128</string></dict>
   <key>samplerate</key><dict><key>default</key><string>44100</string><key>values</key><string>44100</string></dict></dict>
 </array>
 <key>Audios</key><array>
  <dict><key>title</key><string>Sound</string><key>ext</key><string>m4a</string>
   <key>image</key><string>m4a</string><key>formattype</key><integer>4</integer>
   <key>acodec</key><dict><key>default</key><string>AAC</string><key>values</key><string>AAC</string></dict>
   <key>abitrate</key><dict><key>default</key><string>192</string><key>values</key><string>192</string></dict>
   <key>samplerate</key><dict><key>default</key><string>48000</string><key>values</key><string>48000</string></dict></dict>
 </array>
 <key>codecMap</key><dict><key>H.264</key><string>libx264</string><key>AAC</key><string>aac</string></dict>
</dict></plist>)");
    }

    // An item probed from a generated clip, so that its media type and video
    // bit rate are real facts.
    KTMediaPtr probedItem(const QStringList& lavfi, const QString& name)
    {
        const QString file = dir.filePath(name);
        // Each call writes the clip again under the given name, so calls with the same name
        // replace one file.
        testsupport::makeMedia(file, lavfi);
        auto item = KTMedia::create();
        item->setFilePath(file);
        QString error;
        // EXPECT rather than ASSERT because this helper returns a value; the probe error is shown
        // on failure.
        EXPECT_TRUE(MVMediaInfo::dumpMediaInfo(*item, &error)) << error.toStdString();
        return item;
    }

    KTMediaPtr videoItem()
    {
        // A 160x120 landscape clip at 300 kbit/s, so fills on it have a real source video rate.
        return probedItem({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v",
                           "mpeg4", "-b:v", "300k"},
                          "video.mp4");
    }

    KTMediaPtr audioItem()
    {
        return probedItem({"-f", "lavfi", "-i", "sine=duration=1"}, "audio.wav");
    }

    // Removed with the fixture at the end of each test, together with the catalogue and every
    // clip.
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST(FormatCatalogue, BundledCatalogueIsWellFormed)
{
    const FormatUtils& utils = *FormatUtils::sharedInstance();
    ASSERT_FALSE(utils.aryDevices().isEmpty());
    ASSERT_FALSE(utils.aryVideoFmts().isEmpty());
    ASSERT_FALSE(utils.aryAudioFmts().isEmpty());
    ASSERT_FALSE(utils.dicCodecMap().isEmpty());

    QSet<QString> titles;
    for (const QVariantMap& profile : allProfiles(utils)) {
        const QString title = profile.value("title").toString();
        SCOPED_TRACE(title.toStdString());
        ASSERT_FALSE(title.isEmpty());
        EXPECT_FALSE(titles.contains(title)) << "title used twice";
        titles.insert(title);
        EXPECT_FALSE(profile.value("ext").toString().isEmpty());
        // The extension is stored bare, as "mp4" and not ".mp4".
        EXPECT_FALSE(profile.value("ext").toString().contains('.'));
        const QImage icon = FormatUtils::profileImage(profile.value("image").toString());
        EXPECT_FALSE(icon.isNull()) << "no icon";

        const bool audioOnly = profile.value("formattype").toInt() == 4;
        for (const char* key : kParameters) {
            const bool isVideoKey = QByteArray(key) == "vcodec" || QByteArray(key) == "vbitrate" ||
                                    QByteArray(key) == "framerate" || QByteArray(key) == "resolution";
            // An audio-only profile must not carry video keys at all, not even empty ones.
            if (audioOnly && isVideoKey) {
                EXPECT_FALSE(profile.contains(key)) << key;
                continue;
            }
            ASSERT_TRUE(profile.contains(key)) << key;
            // The default must be one of the offered values, as a compared string.
            EXPECT_TRUE(choices(profile, key).contains(preset(profile, key))) << key << " default not offered";
        }
        for (const char* key : {"vcodec", "acodec"}) {
            if (!profile.contains(key))
                continue;
            for (const QString& codec : choices(profile, key))
                EXPECT_TRUE(utils.dicCodecMap().contains(codec)) << codec.toStdString() << " not in codecMap";
        }
        if (!audioOnly) {
            // Every size is width*height with both sides even: "1920*1080" splits into 1920 and
            // 1080.
            for (const QString& size : choices(profile, "resolution")) {
                const QStringList wh = size.split('*');
                ASSERT_EQ(wh.size(), 2) << size.toStdString();
                EXPECT_EQ(wh[0].toInt() % 2, 0) << size.toStdString();
                EXPECT_EQ(wh[1].toInt() % 2, 0) << size.toStdString();
            }
        }
    }
}

TEST(FormatCatalogue, HoldsTheTitlesTheSettingsAndLoaderName)
{
    const FormatUtils& utils = *FormatUtils::sharedInstance();
    struct Case {
        const char* title;
        bool audioOnly;
    };
    // A title may hold a comma, as in the first case; lookup takes the whole title.
    for (const Case& c : {Case{"iPhone4,iPod touch 4", false}, Case{"AAC Audio (m4a)", true},
                          Case{"iBooks Author (m4v/m4a)", false}}) {
        const QVariantMap profile = utils.fmtDictionaryWitName(c.title);
        ASSERT_FALSE(profile.isEmpty()) << c.title;
        EXPECT_EQ(profile.value("formattype").toInt() == 4, c.audioOnly) << c.title;
    }
    // The groups a user expects.
    for (const char* ext : {"mp4", "mkv", "webm", "mov", "avi", "mpg", "wmv", "ogv", "flv"}) {
        bool found = false;
        for (const QVariantMap& p : utils.aryVideoFmts())
            found |= p.value("ext").toString() == ext;
        EXPECT_TRUE(found) << ext;
    }
    for (const char* ext : {"mp3", "m4a", "flac", "wav", "ogg", "opus", "wma", "aiff"}) {
        bool found = false;
        for (const QVariantMap& p : utils.aryAudioFmts())
            found |= p.value("ext").toString() == ext;
        EXPECT_TRUE(found) << ext;
    }
}

TEST(FormatCatalogue, SharedInstanceIsMadeOnceAcrossThreads)
{
    // Each thread stores the pointer it got; after all threads are joined, each one must equal the
    // pointer the main thread gets.
    std::atomic<FormatUtils*> seen[8];
    std::vector<QThread*> threads;
    for (auto& slot : seen)
        threads.push_back(QThread::create([&slot] { slot = FormatUtils::sharedInstance(); }));
    for (QThread* t : threads)
        t->start();
    for (QThread* t : threads) {
        t->wait();
        delete t;
    }
    for (auto& slot : seen)
        EXPECT_EQ(slot.load(), FormatUtils::sharedInstance());
}

// Items filled from one profile share one decoded icon, also when threads ask
// for an icon at the same time for the first time; another icon is its own.
TEST(FormatCatalogue, ProfileIconIsDecodedOnceAndShared)
{
    const FormatUtils& utils = *FormatUtils::sharedInstance();
    auto first = KTMedia::create(), second = KTMedia::create(), other = KTMedia::create();
    utils.fillMediaWithFmtName(first, "iPhone4,iPod touch 4");
    utils.fillMediaWithFmtName(second, "iPhone4,iPod touch 4");
    utils.fillMediaWithFmtName(other, "AAC Audio (m4a)");
    ASSERT_FALSE(first->imgFormat().isNull());
    // An equal cacheKey and equal pixel address show that the items share one decoded image, not
    // two equal copies.
    EXPECT_EQ(first->imgFormat().cacheKey(), second->imgFormat().cacheKey());
    EXPECT_EQ(first->imgFormat().constBits(), second->imgFormat().constBits());
    EXPECT_NE(first->imgFormat().cacheKey(), other->imgFormat().cacheKey());

    // The last audio profile's icon, asked for by eight threads at once; every key must match the
    // icon asked for afterwards.
    const QString name = utils.aryAudioFmts().last().value("image").toString();
    ASSERT_FALSE(name.isEmpty());
    std::atomic<qint64> keys[8];
    std::vector<QThread*> threads;
    for (auto& key : keys)
        threads.push_back(QThread::create([&key, name] { key = FormatUtils::profileImage(name).cacheKey(); }));
    for (QThread* t : threads)
        t->start();
    for (QThread* t : threads) {
        t->wait();
        delete t;
    }
    const QImage icon = FormatUtils::profileImage(name);
    ASSERT_FALSE(icon.isNull());
    for (auto& key : keys)
        EXPECT_EQ(key.load(), icon.cacheKey());
}

TEST_F(FixtureCatalogue, LookupPrefersVideoFormatsAndMatchesExactly)
{
    const FormatUtils utils(path);
    // "Shared" is found among the video formats (mp4) before the device of the same title (dev).
    EXPECT_EQ(utils.fmtDictionaryWitName("Shared").value("ext").toString(), "mp4");
    EXPECT_EQ(utils.fmtDictionaryWitName("Sound").value("ext").toString(), "m4a");
    // Matching is exact: a change of case or a trailing space finds nothing.
    EXPECT_TRUE(utils.fmtDictionaryWitName("shared").isEmpty());
    EXPECT_TRUE(utils.fmtDictionaryWitName("Shared ").isEmpty());
    EXPECT_TRUE(utils.fmtDictionaryWitName("").isEmpty()); // the untitled profile never matches
    EXPECT_TRUE(utils.fmtDictionaryWitName("Nothing").isEmpty());
}

TEST_F(FixtureCatalogue, MissingOrBrokenFileLeavesAnEmptyCatalogue)
{
    // A plist cut off in the middle, then a path with no file; both must load as a catalogue with
    // no profiles and no codec map.
    const QString broken = dir.filePath("broken.plist");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<plist><dict><key>Devices</key><array>");
    file.close();
    for (const QString& p : {broken, dir.filePath("missing.plist")}) {
        const FormatUtils utils(p);
        EXPECT_TRUE(utils.aryDevices().isEmpty());
        EXPECT_TRUE(utils.aryVideoFmts().isEmpty());
        EXPECT_TRUE(utils.aryAudioFmts().isEmpty());
        EXPECT_TRUE(utils.dicCodecMap().isEmpty());
        auto item = KTMedia::create();
        utils.fillMediaWithFmtName(item, "Shared");
        // A fill against the empty catalogue still stores the name, but leaves no extension and
        // destination type 0.
        EXPECT_EQ(item->strFmtName(), "Shared");
        EXPECT_TRUE(item->strOutFileExt().isEmpty());
        EXPECT_EQ(item->eumDestFmtType(), 0);
    }
}

TEST_F(FixtureCatalogue, FillsAVideoItem)
{
    const FormatUtils utils(path);
    auto item = videoItem();
    item->setBSampeQuality(false);
    utils.fillMediaWithFmtName(item, "Shared");
    EXPECT_EQ(item->strFmtName(), "Shared");
    EXPECT_EQ(item->strOutFileExt(), "mp4");
    EXPECT_EQ(item->eumDestFmtType(), 0);
    EXPECT_FALSE(item->imgFormat().isNull());
    // The catalogue's readable codec names are kept next to the encoder names the codec map gives.
    EXPECT_EQ(item->readableVOCodecName(), "H.264");
    EXPECT_EQ(item->vOVCodecName(), "libx264");
    EXPECT_DOUBLE_EQ(item->dVOBitrate(), 1500.0);
    EXPECT_DOUBLE_EQ(item->vOFps(), 25.0);
    EXPECT_EQ(item->strOResolution(), "1920*1080");
    EXPECT_EQ(item->iOWidth(), 1920);
    EXPECT_EQ(item->iOHeight(), 1080);
    EXPECT_EQ(item->readableAOCodecName(), "AAC");
    EXPECT_EQ(item->vOACodecName(), "aac");
    EXPECT_DOUBLE_EQ(item->dAOBitrate(), 128.0);
    EXPECT_DOUBLE_EQ(item->dAOSamplerate(), 44100.0);
    // The description is the title, then codec, size, frame rate and bit rate with a "k", then
    // audio codec, bit rate and sample rate, with numbers at two decimals.
    EXPECT_EQ(item->strDescription(), "Shared\nH.264,1920*1080,25.00,1500.00k\nAAC,128.00,44100.00");
}

TEST_F(FixtureCatalogue, SameQualityTakesTheSourceBitRate)
{
    const FormatUtils utils(path);
    // About 600 kbit/s of video: more than a still 1920 by 1080 picture
    // needs at 25 frames a second.
    auto item = probedItem({"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=1", "-c:v", "mpeg4", "-q:v",
                            "2"},
                           "video600.mp4");
    ASSERT_GT(item->videoBitrate(), 0.0);
    // A probed item comes with same quality on, so the source's rate should replace the profile's.
    ASSERT_TRUE(item->bSampeQuality());
    utils.fillMediaWithFmtName(item, "Shared");
    // The profile's 1500 is not taken.
    EXPECT_DOUBLE_EQ(item->dVOBitrate(), item->videoBitrate() / 1000.0);
    EXPECT_GT(item->dVOBitrate(), 300.0);
    EXPECT_LT(item->dVOBitrate(), 900.0);
}

// A source rate far below any encoder's (a still picture stored at a few
// hundred bit/s, or a rate worked out from a false length) is not taken: the
// profile's rate stands, as for a source without a rate.
TEST_F(FixtureCatalogue, SameQualityIgnoresARateNoEncoderTakes)
{
    const FormatUtils utils(path);
    // A 32x32 black picture at 1 fps for 30 s, whose libx264 rate the ASSERT below confirms is
    // under FormatUtils::kMinSourceVideoKbps.
    auto item = probedItem({"-f", "lavfi", "-i", "color=c=black:size=32x32:rate=1:duration=30", "-c:v", "libx264"},
                           "still.mp4");
    ASSERT_GT(item->videoBitrate(), 0.0);
    ASSERT_LT(item->videoBitrate() / 1000.0, FormatUtils::kMinSourceVideoKbps);
    ASSERT_TRUE(item->bSampeQuality());
    utils.fillMediaWithFmtName(item, "Shared");
    EXPECT_DOUBLE_EQ(item->dVOBitrate(), 1500.0);
    EXPECT_EQ(FormatUtils::sameQualityVideoKbps(*item), 0.0);
    // The 300k clip is above the floor, so sameQualityVideoKbps answers its own rate in kbit/s.
    EXPECT_DOUBLE_EQ(FormatUtils::sameQualityVideoKbps(*videoItem()), videoItem()->videoBitrate() / 1000.0);
}

TEST_F(FixtureCatalogue, LeadingNumbersAndSizesWithoutAStar)
{
    const FormatUtils utils(path);
    auto item = videoItem();
    item->setBSampeQuality(false);
    utils.fillMediaWithFmtName(item, "Odd sizes");
    EXPECT_EQ(item->eumDestFmtType(), 7); // a decimal text reads as its number
    // "750k" is read up to its leading number, 750.
    EXPECT_DOUBLE_EQ(item->dVOBitrate(), 750.0);
    EXPECT_DOUBLE_EQ(item->vOFps(), 29.97);
    // A size without a star is used for both sides: "640" gives 640 by 640.
    EXPECT_EQ(item->iOWidth(), 640);
    EXPECT_EQ(item->iOHeight(), 640);
    EXPECT_EQ(item->readableVOCodecName(), "Unmapped");
    // A codec name the map lacks keeps its readable name but gets a null encoder name; the
    // profile's missing audio keys leave a null audio name and a zero sample rate.
    EXPECT_TRUE(item->vOVCodecName().isNull());
    EXPECT_TRUE(item->readableAOCodecName().isNull());
    EXPECT_EQ(item->dAOSamplerate(), 0.0);
}

TEST_F(FixtureCatalogue, NumbersAreReadTheSameUnderACommaLocale)
{
    // LocaleGuard switches the process to a comma-decimal locale for this scope.
    testsupport::LocaleGuard comma;
    // Not a skip: scripts/setup.sh makes the locale, so a missing one is a set-up fault.
    ASSERT_TRUE(comma.isAvailable()) << "the de_DE.UTF-8 locale is missing (scripts/setup.sh makes it)";
    const FormatUtils utils(path);
    auto item = videoItem();
    item->setBSampeQuality(false);
    utils.fillMediaWithFmtName(item, "Odd sizes");
    // 29.97 must not be cut at the dot under that locale, and the description must still print
    // dots.
    EXPECT_DOUBLE_EQ(item->vOFps(), 29.97);
    utils.fillMediaWithFmtName(item, "Shared");
    EXPECT_EQ(item->strDescription(), "Shared\nH.264,1920*1080,25.00,1500.00k\nAAC,128.00,44100.00");
}

TEST_F(FixtureCatalogue, AudioSourceKeepsItsVideoSettings)
{
    const FormatUtils utils(path);
    auto item = audioItem();
    // Media type 1 is what the probe gives this audio-only clip.
    ASSERT_EQ(item->eumMediaType(), 1);
    item->setBSampeQuality(false);
    item->setReadableVOCodecName("X");
    item->setDVOBitrate(999);
    item->setStrOResolution("320*240");
    item->setIOWidth(320);
    item->setVOFps(12);
    utils.fillMediaWithFmtName(item, "Shared");
    EXPECT_EQ(item->strOutFileExt(), "mp4");
    EXPECT_EQ(item->eumDestFmtType(), 0);
    EXPECT_FALSE(item->imgFormat().isNull());
    // A video profile on a source with no video leaves every video setting as it was and gives no
    // video encoder; the audio settings still come from the profile.
    EXPECT_TRUE(item->vOVCodecName().isNull());
    EXPECT_EQ(item->strOResolution(), "320*240");
    EXPECT_EQ(item->iOWidth(), 320);
    EXPECT_EQ(item->dVOBitrate(), 999.0);
    EXPECT_EQ(item->vOFps(), 12.0);
    EXPECT_EQ(item->vOACodecName(), "aac");
    EXPECT_DOUBLE_EQ(item->dAOSamplerate(), 44100.0);
    // The description shows the kept readable video codec "X" and the old video values.
    EXPECT_EQ(item->strDescription(), "Shared\nX,320*240,12.00,999.00k\nAAC,128.00,44100.00");
}

TEST_F(FixtureCatalogue, AudioProfileOnAVideoSource)
{
    const FormatUtils utils(path);
    auto item = videoItem();
    utils.fillMediaWithFmtName(item, "Sound");
    EXPECT_EQ(item->eumDestFmtType(), 4);
    EXPECT_TRUE(item->vOVCodecName().isNull());
    // An audio profile clears the frame rate and the size.
    EXPECT_EQ(item->vOFps(), 0.0);
    EXPECT_EQ(item->iOWidth(), 0);
    EXPECT_EQ(item->iOHeight(), 0);
    // With same quality on, the video rate is still taken from the source even though the output
    // is audio-only; turned off, it becomes zero below.
    EXPECT_DOUBLE_EQ(item->dVOBitrate(), item->videoBitrate() / 1000.0); // same quality is on
    item->setBSampeQuality(false);
    utils.fillMediaWithFmtName(item, "Sound");
    EXPECT_EQ(item->dVOBitrate(), 0.0);
    EXPECT_EQ(item->vOACodecName(), "aac");
    EXPECT_DOUBLE_EQ(item->dAOBitrate(), 192.0);
}

TEST_F(FixtureCatalogue, UnknownNameStoresOnlyTheName)
{
    const FormatUtils utils(path);
    auto item = KTMedia::create();
    item->setBSampeQuality(false);
    utils.fillMediaWithFmtName(item, "Nothing");
    EXPECT_EQ(item->strFmtName(), "Nothing");
    // A name the catalogue lacks is stored alone: no extension, icon, type or audio settings.
    EXPECT_TRUE(item->strOutFileExt().isNull());
    EXPECT_TRUE(item->imgFormat().isNull());
    EXPECT_EQ(item->eumDestFmtType(), 0);
    EXPECT_TRUE(item->vOACodecName().isNull());
    EXPECT_EQ(item->dAOBitrate(), 0.0);

    // A null item or an empty name changes nothing.
    utils.fillMediaWithFmtName(nullptr, "Shared");
    utils.fillMediaWithFmtName(item, "");
    EXPECT_EQ(item->strFmtName(), "Nothing");
}

// The profile's size follows the shape of the upright picture: a landscape
// default is turned for a portrait source, never the other way round.
struct ShapeCase {
    // Used as the test name and by PrintTo.
    const char* name;
    const char* picture;   // the clip's lavfi source and filters
    const char* rotateTag; // a display matrix from this tag; nullptr for none
    const char* profile;
    // The expected output size text; width and height are its expected numbers.
    const char* resolution;
    int width, height;
};

// gtest calls PrintTo to show a parameter in failure messages; here it prints only the case name.
void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each case gets a fresh fixture catalogue and directory from FixtureCatalogue.
class FillShape : public FixtureCatalogue, public testing::WithParamInterface<ShapeCase> {};

TEST_P(FillShape, ProfileSizeFollowsTheUprightPicture)
{
    const ShapeCase& c = GetParam();
    QStringList args{"-f", "lavfi", "-i", QString::fromLatin1(c.picture), "-c:v", "mpeg4"};
    if (c.rotateTag) {
        // For a rotated case, the picture is encoded first, then copied into a new file without
        // re-encoding and given a rotate tag, which ffmpeg writes as a display matrix.
        testsupport::makeMedia(dir.filePath("stored.mp4"), args);
        args = QStringList{"-i", dir.filePath("stored.mp4"), "-c", "copy", "-metadata:s:v:0",
                           QStringLiteral("rotate=%1").arg(c.rotateTag)};
    }
    auto item = probedItem(args, "clip.mp4");
    const FormatUtils utils(path);
    utils.fillMediaWithFmtName(item, QString::fromLatin1(c.profile));
    EXPECT_EQ(item->strOResolution(), c.resolution);
    EXPECT_EQ(item->iOWidth(), c.width);
    EXPECT_EQ(item->iOHeight(), c.height);
    EXPECT_TRUE(item->strDescription().contains(QString::fromLatin1(c.resolution)));
}

// Square sources keep the landscape default. setsar=1/2 shows 160x120 as 80 wide by 120 tall, so
// it counts as portrait. 160x96 turned by 90 shows as 96 by 160. A size without a star stays 640,
// and the portrait-only "Tall" size stays portrait under a landscape source.
INSTANTIATE_TEST_SUITE_P(
    Sources, FillShape,
    testing::Values(
        ShapeCase{"Landscape", "testsrc=size=160x120:duration=1", nullptr, "Shared", "1920*1080", 1920, 1080},
        ShapeCase{"Portrait", "testsrc=size=120x160:duration=1", nullptr, "Shared", "1080*1920", 1080, 1920},
        ShapeCase{"Square", "testsrc=size=120x120:duration=1", nullptr, "Shared", "1920*1080", 1920, 1080},
        // Stored wide, shown tall: pixels twice as tall as wide.
        ShapeCase{"PortraitByDisplayRatio", "testsrc=size=160x120:duration=1,setsar=1/2", nullptr, "Shared",
                  "1080*1920", 1080, 1920},
        // Stored wide, turned upright by its display matrix.
        ShapeCase{"PortraitByRotation", "testsrc=size=160x96:duration=1", "90", "Shared", "1080*1920", 1080, 1920},
        ShapeCase{"PortraitSquareProfile", "testsrc=size=120x160:duration=1", nullptr, "Odd sizes", "640", 640, 640},
        ShapeCase{"PortraitTallProfile", "testsrc=size=120x160:duration=1", nullptr, "Tall", "720*1280", 720, 1280},
        ShapeCase{"LandscapeTallProfile", "testsrc=size=160x120:duration=1", nullptr, "Tall", "720*1280", 720,
                  1280}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });
