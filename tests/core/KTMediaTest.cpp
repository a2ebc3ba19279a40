/*
 * Tests KTMedia's default settings, the rule by which hasWaterMark combines the watermark type
 * with text or a picture, how displaySize applies the display aspect ratio once
 * MVMediaInfo::dumpMediaInfo has filled an item from a media file, and which fields copy() carries
 * over. Tests that read media call FFMpegInit first and find their files through
 * testsupport::mediaPath; the others work on bare items.
 */
#include "KTMedia.h"
#include "MVMediaInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(KTMedia, StartingValues)
{
    // A new item starts with white text on opaque black, font size 60, wmTransValue 0.8, waiting
    // state, no progress and empty crop, output name and thumbnail.
    const KTMedia item;
    EXPECT_EQ(item.wmTextColor(), QColor(255, 255, 255, 255));
    EXPECT_EQ(item.wmTextBgColor(), QColor(0, 0, 0, 255));
    EXPECT_EQ(item.wmTextFontSize(), 60);
    EXPECT_DOUBLE_EQ(item.wmTransValue(), 0.8);
    EXPECT_TRUE(item.bSampeQuality());
    EXPECT_EQ(item.aspectOption(), 0);
    EXPECT_EQ(item.eumCvtState(), KTStateWaiting);
    EXPECT_EQ(item.dProgress(), 0.0f);
    EXPECT_EQ(item.dLeftTime(), 0.0);
    EXPECT_TRUE(item.rcCroped().isNull());
    EXPECT_TRUE(item.strOutFileName().isEmpty());
    EXPECT_TRUE(item.imgThumbnail().isNull());
    EXPECT_EQ(item.waterMarkType(), 0);
    EXPECT_EQ(item.wmItemPosition(), 0);
    EXPECT_FALSE(item.hasWaterMark());
}

TEST(KTMedia, HasWaterMark)
{
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    struct Case {
        qint64 type;
        QString text;
        bool withPicture;
        bool expected;
    };
    // Type 0 needs text and ignores a picture, type 1 needs a picture and ignores text, and type 2
    // reports no watermark even with both set.
    const Case cases[] = {
        {0, "", false, false},    {0, "hello", false, true}, {0, "", true, false},
        {1, "hello", false, false}, {1, "", true, true},      {2, "hello", true, false},
    };
    for (const Case& c : cases) {
        KTMedia item;
        item.setWaterMarkType(c.type);
        item.setWaterMartText(c.text);
        if (c.withPicture)
            item.setWaterMarkImage(picture);
        // The message prints the case's inputs so a failing row can be told apart from the others.
        EXPECT_EQ(item.hasWaterMark(), c.expected) << c.type << " " << c.text.toStdString() << " " << c.withPicture;
    }
}

TEST(KTMedia, DisplaySizeAppliesTheDisplayAspectRatio)
{
    FFMpegInit();
    KTMedia wide; // 720x576 stored, shown at 16:9
    wide.setFilePath(testsupport::mediaPath("debian/devede/base_pal_wide.mpg"));
    // The assert stops the test if the file cannot be read, since the sizes below would be
    // meaningless.
    ASSERT_TRUE(MVMediaInfo::dumpMediaInfo(wide));
    // The stored height is kept and the width follows the 16:9 ratio: 576 × 16 / 9 = 1024.
    EXPECT_EQ(wide.displaySize(), QSizeF(1024, 576));

    KTMedia plain; // no aspect ratio: the pixel size
    plain.setFilePath(testsupport::mediaPath("debian/janus/ChID-BLITS-EBU.mp4"));
    ASSERT_TRUE(MVMediaInfo::dumpMediaInfo(plain));
    // A numerator of 0 marks a missing ratio, so displaySize falls back to the stored 800 by 600
    // pixels.
    EXPECT_EQ(plain.display_aspect_ratio().num, 0);
    EXPECT_EQ(plain.displaySize(), QSizeF(800, 600));
}

TEST(KTMedia, CopyKeepsEverythingButTheComposedWatermarkAndProfileName)
{
    FFMpegInit();
    KTMedia item;
    item.setFilePath(testsupport::mediaPath("androidx/sample.mp4"));
    // The probed fields (duration, pixel width, codec, metadata) are filled here and checked
    // against the copy below.
    ASSERT_TRUE(MVMediaInfo::dumpMediaInfo(item));
    QImage thumb(4, 4, QImage::Format_RGB32);
    thumb.fill(Qt::blue);
    item.setImgThumbnail(thumb);
    item.setStrFmtName("MP4");
    item.setStrOutFileName("clip");
    item.setStrOutFileExt("mp4");
    item.setStrProfileName("High");
    item.setStrProfileType("video");
    item.setDTrimStart(0.25);
    item.setDTrimLength(0.5);
    item.setDSplitStart(0.1);
    item.setDSplitLength(0.9);
    item.setRcCroped(QRectF(10, 20, 300, 200));
    item.setEumCropType(3);
    item.setDVOBitrate(1500);
    item.setVOFps(25);
    item.setIOWidth(640);
    item.setIOHeight(360);
    item.setStrOResolution("640*360");
    item.setVOVCodecName("libx264");
    item.setVOACodecName("aac");
    item.setDAOBitrate(128);
    item.setDAOSamplerate(44100);
    item.setAspectOption(2);
    item.setBSampeQuality(false);
    item.setWaterMartText("mine");
    item.setWmItemPosition(4);
    item.setWmTransValue(0.5);
    // A composed watermark image is set only to show that the copy drops it.
    item.setResultWaterMarkImg(thumb);
    item.setEumCvtState(KTStateFinished);
    item.setDProgress(100.0f);
    item.setDLeftTime(0.0);

    // copy() returns a KTMediaPtr to a new item rather than a reference to this one.
    const KTMediaPtr copy = item.copy();
    EXPECT_EQ(copy->filePath(), item.filePath());
    EXPECT_EQ(copy->duration(), item.duration());
    EXPECT_EQ(copy->pixWidth(), item.pixWidth());
    EXPECT_EQ(copy->videoCodecName(), item.videoCodecName());
    EXPECT_EQ(copy->metaData(), item.metaData());
    EXPECT_EQ(copy->imgThumbnail(), thumb);
    EXPECT_EQ(copy->strFmtName(), "MP4");
    EXPECT_EQ(copy->strOutFileName(), "clip");
    EXPECT_EQ(copy->dTrimStart(), 0.25);
    EXPECT_EQ(copy->dTrimLength(), 0.5);
    EXPECT_EQ(copy->dSplitStart(), 0.1);
    EXPECT_EQ(copy->dSplitLength(), 0.9);
    EXPECT_EQ(copy->rcCroped(), QRectF(10, 20, 300, 200));
    EXPECT_EQ(copy->eumCropType(), 3);
    EXPECT_EQ(copy->strOResolution(), "640*360");
    EXPECT_EQ(copy->vOVCodecName(), "libx264");
    EXPECT_EQ(copy->dAOSamplerate(), 44100);
    EXPECT_EQ(copy->aspectOption(), 2);
    EXPECT_FALSE(copy->bSampeQuality());
    EXPECT_EQ(copy->waterMartText(), "mine");
    EXPECT_EQ(copy->wmItemPosition(), 4);
    EXPECT_EQ(copy->wmTransValue(), 0.5);
    EXPECT_EQ(copy->eumCvtState(), KTStateFinished);
    EXPECT_EQ(copy->dProgress(), 100.0f);

    // The composed watermark, profile name and profile type come out empty, unlike every other
    // field checked above.
    EXPECT_TRUE(copy->resultWaterMarkImg().isNull());
    EXPECT_TRUE(copy->strProfileName().isEmpty());
    EXPECT_TRUE(copy->strProfileType().isEmpty());

    // The copy is an item of its own.
    copy->setStrOutFileName("clip-2");
    // Renaming the copy leaves the source's output name unchanged.
    EXPECT_EQ(item.strOutFileName(), "clip");
}
