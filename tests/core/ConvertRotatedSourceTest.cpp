// Sources whose display matrix turns the picture upright: converted with the
// default video profile they come out upright, and a watermark lands where
// it was placed on the upright picture.
#include "ConvertOperation.h"
#include "ConvertRunner.h"
#include "FormatUtils.h"
#include "SettingsKeys.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QRect>
#include <gtest/gtest.h>

#include <cstdlib>

using testsupport::probedItem;
using testsupport::runJobs;

namespace {

struct Converted {
    QString path;
    QImage frame;
};

class ConvertRotatedSource : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(SettingsKeys::AppBSyncToiTunesKey), false);
    }

    // The source converted with the default video profile at the profile's
    // own bit rate, with or without a text watermark at bottom right.
    Converted convert(const QString& source, const QString& name, bool watermark)
    {
        auto item = probedItem(source, name, "mp4");
        item->setBSampeQuality(false);
        const QString profile = UserDefaults::standardUserDefaults().stringForKey(
            QString::fromLatin1(SettingsKeys::AppDefaultVideoCodecNameKey));
        FormatUtils::sharedInstance()->fillMediaWithFmtName(item, profile);
        if (watermark) {
            // An opaque magenta box, small against the picture.
            item->setWaterMartText("V");
            item->setWmTextFontSize(std::max(8, item->pixHeight() / 10));
            item->setWmTextBgColor(QColor(255, 0, 255));
            item->setWmTransValue(1.0);
            item->setWmItemPosition(4);
        }
        ConvertOperation job(item);
        runJobs({&job}, 1);
        EXPECT_EQ(item->eumCvtState(), KTStateFinished) << job.failureReason().toStdString();
        return {job.outputPath(), testsupport::firstFrame(job.outputPath())};
    }

    testsupport::SettingsSandbox sandbox;
};

int channelDifference(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

} // namespace

TEST_P(ConvertRotatedSource, ComesOutUprightWithTheWatermarkAtBottomRight)
{
    const QString source = testsupport::mediaPath(GetParam());
    const Converted plain = convert(source, "plain", false);
    const Converted marked = convert(source, "marked", true);

    // Upright in the file itself: taller than wide, shown taller than wide,
    // and no display matrix left to turn it again.
    for (const QString& path : {plain.path, marked.path}) {
        const QJsonObject video = testsupport::streamOf(testsupport::ffprobe(path), "video");
        ASSERT_FALSE(video.isEmpty()) << path.toStdString();
        EXPECT_GT(video["height"].toInt(), video["width"].toInt());
        const QStringList dar = video["display_aspect_ratio"].toString().split(':');
        ASSERT_EQ(dar.size(), 2);
        EXPECT_GT(dar[1].toInt(), dar[0].toInt());
        for (const auto& side : video["side_data_list"].toArray())
            EXPECT_EQ(side.toObject()["rotation"].toInt(), 0);
    }

    // Where the watermarked frame differs from the plain one: the box, in the
    // bottom-right corner of the upright picture.
    ASSERT_FALSE(plain.frame.isNull());
    ASSERT_EQ(marked.frame.size(), plain.frame.size());
    const int W = plain.frame.width();
    const int H = plain.frame.height();
    QRect changed;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (channelDifference(marked.frame.pixel(x, y), plain.frame.pixel(x, y)) > 150)
                changed |= QRect(x, y, 1, 1);
    ASSERT_FALSE(changed.isEmpty()) << "no watermark in the output";
    EXPECT_GE(changed.left(), W / 2) << changed.left();
    EXPECT_GE(changed.top(), H / 2) << changed.top();
    EXPECT_GE(changed.right(), W * 8 / 10) << changed.right();
    EXPECT_GE(changed.bottom(), H * 8 / 10) << changed.bottom();
}

INSTANTIATE_TEST_SUITE_P(SharedMedia, ConvertRotatedSource,
                         testing::Values("mp4parse/video_rotation_90.mp4", "androidx/sample_rotate_and_reflect.mp4"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             const QString file = QString::fromLatin1(info.param).section('/', 1);
                             return file.section('.', 0, 0).toStdString();
                         });
