// Edits reach the converted file as the sheets show them: a cropped region
// keeps its shape on screen, a watermark stands in its corner of the kept
// picture, and a kept range gives exactly its frames, also on sources whose
// time line does not start at 0. Each case is a real conversion read back
// with ffprobe or by its pixels.
#include "ConvertOperation.h"
#include "ConvertRunner.h"
#include "MediaEditRules.h"
#include "PlayerFakes.h"
#include "SettingsKeys.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QRect>
#include <gtest/gtest.h>

using testsupport::probedItem;
using testsupport::runJobs;
using testsupport::quickVideo;

namespace {

double ratioOf(const QString& text)
{
    const QStringList parts = text.split(':');
    return parts.size() == 2 && parts[1].toDouble() > 0 ? parts[0].toDouble() / parts[1].toDouble() : 0.0;
}

class ConvertEditedItem : public testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(SettingsKeys::AppBSyncToiTunesKey), false);
    }

    // Converts the item; the output path, or empty when the job failed.
    QString convert(const KTMediaPtr& item)
    {
        ConvertOperation job(item);
        runJobs({&job}, 1);
        EXPECT_EQ(item->eumCvtState(), KTStateFinished) << job.failureReason().toStdString();
        return item->eumCvtState() == KTStateFinished ? job.outputPath() : QString();
    }

    testsupport::SettingsSandbox sandbox;
};

} // namespace

// A cropped region under the "same as source" option is shown with the
// shape it has on screen in the source: its display width and height.
TEST_F(ConvertEditedItem, CroppedOutputHasTheRegionsDisplayShape)
{
    const QString landscape = sandbox.path("landscape.mp4");
    testsupport::makeMedia(landscape, {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=0.4", "-c:v",
                                       "mpeg4"});
    // Stored 640 by 360, turned upright to 360 by 640 by its display matrix.
    const QString portrait = sandbox.path("portrait.mp4");
    testsupport::makeMedia(portrait, {"-i", landscape, "-c", "copy", "-metadata:s:v", "rotate=90"});
    // Pixels half again as wide as tall: 320 by 240 shows as 480 by 240.
    const QString anamorphic = sandbox.path("anamorphic.mp4");
    testsupport::makeMedia(anamorphic, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=0.4", "-vf",
                                        "setsar=3/2", "-c:v", "mpeg4"});
    struct Case {
        const char* name;
        QString source;
        QRectF crop; // source pixels of the upright picture
        double shape; // display width over height of that region
    };
    const Case cases[] = {
        {"landscape 4:3", landscape, {40, 30, 400, 300}, 4.0 / 3.0},
        {"landscape 1:1", landscape, {0, 0, 300, 300}, 1.0},
        {"landscape 9:16", landscape, {100, 4, 198, 352}, 9.0 / 16.0},
        {"portrait 4:3", portrait, {0, 100, 360, 270}, 4.0 / 3.0},
        {"portrait 1:1", portrait, {0, 0, 360, 360}, 1.0},
        {"portrait 9:16", portrait, {20, 80, 270, 480}, 9.0 / 16.0},
        {"anamorphic 4:3", anamorphic, {0, 0, 160, 180}, 4.0 / 3.0},
        {"anamorphic 1:1", anamorphic, {80, 0, 160, 240}, 1.0},
        {"anamorphic 9:16", anamorphic, {10, 0, 90, 240}, 9.0 / 16.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = probedItem(c.source, "shape", "mp4");
        quickVideo(*item, "320*240", 1500);
        item->setAspectOption(KTAspectSource);
        QString error;
        ASSERT_TRUE(MediaEditRules::setCrop(*item, c.crop, &error)) << error.toStdString();
        const QString out = convert(item);
        ASSERT_FALSE(out.isEmpty());
        const QJsonObject video = testsupport::streamOf(testsupport::ffprobe(out), "video");
        const double shown = ratioOf(video["display_aspect_ratio"].toString());
        EXPECT_NEAR(shown / c.shape, 1.0, 0.01) << video["display_aspect_ratio"].toString().toStdString();
    }
}

// A watermark is placed on the kept picture: with a crop that leaves out the
// source's corner of the chosen position, the mark still stands in that
// corner (or the centre) of the output.
TEST_F(ConvertEditedItem, WatermarkStandsInItsCornerOfTheKeptPicture)
{
    const QString src = sandbox.path("grey.mp4");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "color=gray:size=640x360:rate=25:duration=0.4", "-c:v",
                                 "mpeg4", "-q:v", "2"});
    struct Case {
        const char* name;
        qint64 position;
        QRectF crop; // leaves out the source's corner of that position
    };
    const Case cases[] = {
        {"top left", 0, {320, 180, 320, 180}},
        {"top right", 1, {0, 180, 320, 180}},
        {"centre", 2, {0, 0, 300, 160}},
        {"bottom left", 3, {320, 0, 320, 180}},
        {"bottom right", 4, {0, 0, 320, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = probedItem(src, "mark", "mp4");
        quickVideo(*item, "320*180", 1500);
        item->setDVOBitrate(3000);
        item->setRcCroped(c.crop);
        // An opaque magenta box, small against the kept picture.
        item->setWaterMartText("V");
        item->setWmTextFontSize(30);
        item->setWmTextBgColor(QColor(255, 0, 255));
        item->setWmTransValue(1.0);
        item->setWmItemPosition(c.position);
        const QString out = convert(item);
        ASSERT_FALSE(out.isEmpty());
        const QImage frame = testsupport::firstFrame(out);
        ASSERT_EQ(frame.size(), QSize(320, 180));
        QRect mark;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QColor p = frame.pixelColor(x, y);
                if (p.red() > 180 && p.blue() > 180 && p.green() < 90)
                    mark |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(mark.isEmpty()) << "no mark in the output";
        const int W = frame.width(), H = frame.height();
        const bool left = mark.right() < W / 2, right = mark.left() >= W / 2;
        const bool top = mark.bottom() < H / 2, bottom = mark.top() >= H / 2;
        switch (c.position) {
        case 0: EXPECT_TRUE(left && top) << mark.x() << "," << mark.y(); break;
        case 1: EXPECT_TRUE(right && top) << mark.x() << "," << mark.y(); break;
        case 3: EXPECT_TRUE(left && bottom) << mark.x() << "," << mark.y(); break;
        case 4: EXPECT_TRUE(right && bottom) << mark.x() << "," << mark.y(); break;
        default:
            EXPECT_NEAR(mark.center().x(), W / 2, W / 10);
            EXPECT_NEAR(mark.center().y(), H / 2, H / 10);
        }
        // Kept 10 pixels from the edges of the kept picture, as drawn.
        EXPECT_GE(mark.left(), 6);
        EXPECT_GE(mark.top(), 6);
        EXPECT_LE(mark.right(), W - 7);
        EXPECT_LE(mark.bottom(), H - 7);
    }
}

// A kept range gives exactly its pictures, from the one on show at its start
// (a picture shows up to the next one's time), whatever the container does with
// its time line: a transport stream that starts at 1.47 s, an MP4 whose first
// picture stands at 10 s, MP4s whose edit list hides the first pictures or
// shifts the video against its sound, a transport stream whose video starts
// after its sound, a stream of unknown length, a stream whose rate changes;
// near the start and far in (where the conversion seeks before cutting).
TEST_F(ConvertEditedItem, KeptRangeGivesExactlyItsFrames)
{
    const QString ts = testsupport::mediaPath("androidx/sample_h264.ts");
    const QString late = testsupport::mediaPath("androidx/bbb_800x640_768kbps_30fps_avc_2b_firstpts_10_sec.mp4");
    // 11 s at 30 pictures a second, pictures that refer to later ones, a key
    // picture every second, and a tone.
    const QString base = sandbox.path("base.mp4");
    testsupport::makeMedia(base, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=11", "-f", "lavfi",
                                  "-i", "sine=frequency=440:sample_rate=48000:duration=11", "-c:v", "libx264",
                                  "-pix_fmt", "yuv420p", "-bf", "2", "-g", "30", "-c:a", "aac"});
    // Copied from half a second in: the edit list hides the 15 pictures from
    // the key picture before.
    const QString hidden = sandbox.path("hidden.mp4");
    testsupport::makeMedia(hidden, {"-ss", "0.5", "-i", base, "-c", "copy"});
    // The video 0.3 s after its sound: an edit list that starts it late.
    const QString shifted = sandbox.path("shifted.mp4");
    testsupport::makeMedia(shifted, {"-itsoffset", "0.3", "-i", base, "-i", base, "-map", "0:v", "-map", "1:a", "-c",
                                     "copy"});
    // A transport stream whose video starts 4 pictures after its sound.
    const QString lateVideo = sandbox.path("latevideo.ts");
    testsupport::makeMedia(lateVideo, {"-itsoffset", "0.1333", "-i", base, "-i", base, "-map", "0:v", "-map", "1:a",
                                       "-c", "copy"});
    const QString raw = sandbox.path("raw.h264");
    testsupport::makeMedia(raw, {"-i", base, "-t", "4", "-c:v", "libx264", "-f", "h264"});
    // 30 pictures a second for 3 s, then 10: a container that states one
    // picture's length for all (the first rate's).
    const QString variable = sandbox.path("variable.mkv");
    testsupport::makeMedia(variable, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=18", "-vf",
                                      "select='lt(t,3)+gte(t,3)*not(mod(n,3))'", "-fps_mode", "vfr", "-c:v",
                                      "libx264", "-pix_fmt", "yuv420p"});
    struct Case {
        const char* name;
        QString source;
        int first;    // the picture on show where the range starts
        int pictures; // the range's length, in pictures at 30 a second (the sources' rate, or the first)
        double after = 0; // where the range starts: this long after that picture's time
    };
    const Case cases[] = {
        {"stream from 0", ts, 0, 18},
        {"stream under half a second", ts, 6, 12},
        {"late mp4 first second", late, 0, 30},
        {"late mp4 short range", late, 60, 12},
        {"late mp4 to its end", late, 90, 30},
        {"hidden pictures near the start", hidden, 30, 45},
        {"hidden pictures far in", hidden, 240, 45},
        {"hidden pictures from between two pictures", hidden, 30, 45, 0.02},
        {"shifted video near the start", shifted, 10, 45},
        {"shifted video far in", shifted, 250, 30},
        {"late video stream near the start", lateVideo, 6, 15},
        {"late video stream far in", lateVideo, 245, 30},
        {"late video stream from between two pictures", lateVideo, 245, 30, 0.03},
        {"unknown length", raw, 60, 30},
        {"unknown length from between two pictures", raw, 45, 60, 0.02},
        // Pictures 0-89 are 1/30 s apart, from 90 on 0.1 s (picture 160 at 10 s).
        {"variable rate across the change", variable, 87, 30},
        {"variable rate from between two pictures", variable, 160, 60, 0.05},
        {"variable rate long range", variable, 60, 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const playertest::FrameTimes times = playertest::frameTimes(c.source);
        ASSERT_LT(size_t(c.first), times.pts.size());
        ASSERT_LE(times.pts[size_t(c.first)] + c.after + c.pictures / 30.0, times.pts.back() + 1 / 30.0 + 1e-3);
        const QList<QImage> pictures = playertest::referenceFrames(c.source, 320, 240, "scale=320:240");
        ASSERT_EQ(pictures.size(), int(times.pts.size()));

        auto item = probedItem(c.source, "kept", "mp4");
        quickVideo(*item, "320*240", 1500);
        item->setVOFps(30); // the source's rate: no frame is added or dropped
        QString error;
        ASSERT_TRUE(MediaEditRules::setTrim(*item, times.pts[size_t(c.first)] + c.after, c.pictures / 30.0, &error))
            << error.toStdString();
        const QString out = convert(item);
        ASSERT_FALSE(out.isEmpty());
        const QJsonObject video = testsupport::streamOf(testsupport::ffprobe(out), "video");
        EXPECT_EQ(video["nb_frames"].toString().toInt(), c.pictures);
        const QList<QImage> firstOut = playertest::referenceFrames(out, 320, 240, {}, false, 1);
        ASSERT_EQ(firstOut.size(), 1);
        EXPECT_EQ(playertest::closestFrame(firstOut.front(), pictures), c.first);
    }

    // The late MP4 untrimmed: its 4 s of pictures, not the 14 s it states.
    auto whole = probedItem(late, "whole", "mp4");
    quickVideo(*whole, "320*240", 1500);
    whole->setVOFps(30);
    EXPECT_NEAR(whole->timeLineLength(), 4.0, 0.05);
    const QString out = convert(whole);
    ASSERT_FALSE(out.isEmpty());
    const QJsonObject video = testsupport::streamOf(testsupport::ffprobe(out), "video");
    EXPECT_EQ(video["nb_frames"].toString().toInt(), 120);
}
