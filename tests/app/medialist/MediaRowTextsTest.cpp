/*
 * Checks that MediaRowTexts turns a probed item's output settings into a two-line format
 * description and a length, crop and estimated-size summary. It also checks that MediaListModel
 * rows return those same strings through their roles. A temporary folder with a 2 s video and a 3
 * s audio file is made once for the whole suite and shared by every test. video() and audio() each
 * probe one of these files again and set the output codecs, resolution, bitrates and sample rate
 * that the expected strings are built from.
 */
#include "ConvertRunner.h"
#include "MediaListModel.h"
#include "MediaRowTexts.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::makeMedia;
using testsupport::probedItem;

namespace {

// A probed video (2 s) and audio file (3 s), made once for the suite.
class MediaRowTextsTest : public ::testing::Test {
protected:
    // The folder is a raw static pointer kept until TearDownTestSuite deletes it. If ASSERT_TRUE
    // fails here, it only returns from this function, so no media files are made.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
        makeMedia(dir->filePath("clip.mkv"), {"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=2", "-f",
                                              "lavfi", "-i", "sine=duration=2", "-c:v", "mpeg4", "-c:a", "aac"});
        makeMedia(dir->filePath("song.m4a"), {"-f", "lavfi", "-i", "sine=duration=3", "-c:a", "aac"});
    }
    static void TearDownTestSuite() { delete dir; }

    static KTMediaPtr video()
    {
        KTMediaPtr item = probedItem(dir->filePath("clip.mkv"), "clip", "mp4");
        item->setEumDestFmtType(1);
        item->setReadableVOCodecName("H.264");
        item->setStrOResolution("1280x720");
        item->setDVOBitrate(2000);
        item->setReadableAOCodecName("AAC");
        item->setDAOBitrate(128);
        item->setDAOSamplerate(44100);
        return item;
    }
    static KTMediaPtr audio()
    {
        KTMediaPtr item = probedItem(dir->filePath("song.m4a"), "song", "mp3");
        item->setEumDestFmtType(KTDestFmtTypeAudioOnly);
        item->setReadableAOCodecName("MP3");
        item->setDAOBitrate(128);
        item->setDAOSamplerate(48000);
        item->setDVOBitrate(5000); // not counted for an audio output
        return item;
    }

    static QTemporaryDir* dir;
};
QTemporaryDir* MediaRowTextsTest::dir = nullptr;

} // namespace

TEST_F(MediaRowTextsTest, VideoRow)
{
    KTMediaPtr item = video();
    // Later expectations use the probed duration d rather than 2, so this guard only keeps a
    // failed probe from producing confusing mismatches.
    ASSERT_NEAR(item->duration(), 2.0, 0.1);
    EXPECT_EQ(MediaRowTexts::fmtDescText(*item), "H.264, 1280x720, 2000 kbps\nAAC, 128 kbps, 44100 HZ");

    struct Case {
        double kept;
        QRectF crop;
        QString summary;
    };
    const double d = item->duration();
    // Size is video bitrate × 0.125 × kept seconds / 1000, so 2000 × 0.125 × 60 / 1000 gives 15.00
    // MB; the 128 kbps audio stream is not added. Kept lengths 0.09 s either side of d expect no
    // length line and no crop line.
    const Case cases[] = {
        {60, {}, "Trimed Length : 00:01:00\nEstimate file Size : 15.00 MB"},
        {60, {10, 20, 640, 360}, "Trimed Length : 00:01:00\nCroped Size : 640*360\nEstimate file Size : 15.00 MB"},
        {d + 0.09, {}, QString::asprintf("Estimate file Size : %.2f MB", 2000 * 0.125 * (d + 0.09) / 1000)},
        {d - 0.09, {5, 5, 0, 0}, QString::asprintf("Estimate file Size : %.2f MB", 2000 * 0.125 * (d - 0.09) / 1000)},
        // A region is at least one pixel each way, as the crop filter gets it.
        {1, {0, 0, 99.6, 0}, "Trimed Length : 00:00:01\nCroped Size : 100*1\nEstimate file Size : 0.25 MB"},
    };
    for (const Case& c : cases) {
        item->setDTrimLength(c.kept);
        item->setRcCroped(c.crop);
        EXPECT_EQ(MediaRowTexts::summaryText(*item), c.summary) << c.kept;
    }

    // The same words reach the list's rows.
    item->setDTrimLength(60);
    item->setRcCroped({0, 0, 640, 360});
    item->setStrFmtName("MP4 Video");
    MediaListModel model;
    // The model is given the same item pointer, so a later setter on item changes what the roles
    // return without inserting it again.
    model.insertMediasAtIndex({item}, 0);
    EXPECT_EQ(model.index(0).data(MediaListModel::SummaryRole).toString(),
              "Trimed Length : 00:01:00\nCroped Size : 640*360\nEstimate file Size : 15.00 MB");
    EXPECT_EQ(model.index(0).data(MediaListModel::FmtDescRole).toString(),
              "H.264, 1280x720, 2000 kbps\nAAC, 128 kbps, 44100 HZ");
    EXPECT_EQ(model.index(0).data(MediaListModel::FmtTitleRole).toString(), "MP4 Video");
    EXPECT_FALSE(model.index(0).data(MediaListModel::WaterMarkRole).toBool());
    item->setWaterMartText("mine");
    EXPECT_TRUE(model.index(0).data(MediaListModel::WaterMarkRole).toBool());
}

TEST_F(MediaRowTextsTest, AudioRow)
{
    KTMediaPtr item = audio();
    ASSERT_NEAR(item->duration(), 3.0, 0.1);
    EXPECT_EQ(MediaRowTexts::fmtDescText(*item), "MP3, 128 kbps, 48000 HZ");

    item->setDTrimLength(240);
    item->setRcCroped({0, 0, 640, 360}); // no crop line for sound
    // 240 s shows as 00:04:00, and 128 × 0.125 × 240 / 1000 gives 3.84 MB; only the audio bitrate
    // counts here.
    EXPECT_EQ(MediaRowTexts::summaryText(*item), "Trimed Length : 00:04:00\nEstimate file Size : 3.84 MB");
    item->setDTrimLength(item->duration());
    EXPECT_EQ(MediaRowTexts::summaryText(*item),
              QString::asprintf("Estimate file Size : %.2f MB", 128 * 0.125 * item->duration() / 1000));
}

TEST_F(MediaRowTextsTest, OutsideTextsStayLiteralAndNumbersIgnoreTheLocale)
{
    // Under this guard the expected texts still use '.' as the decimal point.
    testsupport::LocaleGuard comma;
    ASSERT_TRUE(comma.isAvailable());
    KTMediaPtr item = video();
    // Place holders inside names are not filled in by the texts after them.
    item->setReadableVOCodecName("h%2");
    item->setStrOResolution("%1");
    item->setReadableAOCodecName("<b>a</b> 100%");
    // The description rounds this to 1500 kbps, while the size uses the unrounded value: 1500.4 ×
    // 0.125 × 30 / 1000 = 5.6265, shown as 5.63 MB.
    item->setDVOBitrate(1500.4);
    item->setDTrimLength(30);
    EXPECT_EQ(MediaRowTexts::fmtDescText(*item), "h%2, %1, 1500 kbps\n<b>a</b> 100%, 128 kbps, 44100 HZ");
    EXPECT_EQ(MediaRowTexts::summaryText(*item), "Trimed Length : 00:00:30\nEstimate file Size : 5.63 MB");
}
