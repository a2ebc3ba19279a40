// "Same quality" takes the source's video bit rate; a source that holds very
// little (a still or black picture) must still give the picture it shows.
// Real conversions under the default profile, read back by ffprobe and by
// their decoded pixels.
#include "ConvertOperation.h"
#include "ConvertRunner.h"
#include "FormatUtils.h"
#include "GlobalRes.h"
#include "SettingsKeys.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Every picture of a file, scaled to a small grey picture: the levels the
// eye sees, one byte a pixel.
constexpr int kProbeWidth = 160;
constexpr int kProbeHeight = 90;

QList<QByteArray> greyFrames(const QString& path, const QString& scratch)
{
    const auto r = testsupport::run(QStringLiteral(VELMO_FFMPEG),
                                    {"-v", "error", "-nostdin", "-y", "-i", path, "-an", "-vf",
                                     QStringLiteral("scale=%1:%2,format=gray").arg(kProbeWidth).arg(kProbeHeight),
                                     "-f", "rawvideo", scratch});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    QFile file(scratch);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    QList<QByteArray> frames;
    const int size = kProbeWidth * kProbeHeight;
    for (qsizetype at = 0; at + size <= all.size(); at += size)
        frames << all.mid(at, size);
    return frames;
}

// Mean absolute difference of two grey pictures (0 alike .. 255).
double meanDifference(const QByteArray& a, const QByteArray& b)
{
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        sum += std::abs(int(quint8(a[i])) - int(quint8(b[i])));
    return sum / a.size();
}

struct SameQualityCase {
    const char* name;
    QStringList source; // ffmpeg's arguments that make the 10 s source
};

void PrintTo(const SameQualityCase& c, std::ostream* os)
{
    *os << c.name;
}

class SameQualityRun : public testing::TestWithParam<SameQualityCase> {
protected:
    testsupport::SettingsSandbox sandbox;
};

} // namespace

TEST_P(SameQualityRun, OutputShowsTheSourcesPicture)
{
    const SameQualityCase& c = GetParam();
    const QString src = sandbox.path("source.mp4");
    testsupport::makeMedia(src, c.source);
    auto item = testsupport::probedItem(src, "same", "mp4");
    // A source that holds little: far below the profile's rate, yet a rate
    // that same quality takes.
    ASSERT_GE(item->videoBitrate() / 1000.0, FormatUtils::kMinSourceVideoKbps);
    ASSERT_LT(item->videoBitrate() / 1000.0, 30.0);
    ASSERT_TRUE(item->bSampeQuality());
    FormatUtils::sharedInstance()->fillMediaWithFmtName(
        item, GlobalRes::defaultProfileName(SettingsKeys::AppDefaultVideoCodecNameKey));
    ASSERT_EQ(item->vOVCodecName(), "libx264");
    ASSERT_EQ(item->strOResolution(), "1280*720");

    ConvertOperation job(item);
    testsupport::runJobs({&job}, 1);
    ASSERT_EQ(item->eumCvtState(), KTStateFinished) << job.failureReason().toStdString();

    const QJsonObject video = testsupport::streamOf(testsupport::ffprobe(job.outputPath()), "video");
    EXPECT_EQ(video["codec_name"].toString(), "h264");
    EXPECT_EQ(video["width"].toInt(), 1280);
    EXPECT_EQ(video["height"].toInt(), 720);

    const QList<QByteArray> source = greyFrames(src, sandbox.path("source.gray"));
    const QList<QByteArray> output = greyFrames(job.outputPath(), sandbox.path("output.gray"));
    ASSERT_EQ(source.size(), 300);
    ASSERT_EQ(output.size(), source.size());
    double worst = 0;
    int worstFrame = 0;
    for (int i = 0; i < source.size(); ++i) {
        const double d = meanDifference(source[i], output[i]);
        if (d > worst) {
            worst = d;
            worstFrame = i;
        }
    }
    EXPECT_LT(worst, 4.0) << "picture " << worstFrame << " at " << item->dVOBitrate() << " kbit/s";
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SameQualityRun,
    testing::Values(
        SameQualityCase{"BlackClip",
                        {"-f", "lavfi", "-i", "color=black:size=1280x720:rate=30:duration=10", "-f", "lavfi", "-i",
                         "sine=duration=10", "-c:v", "libx264", "-crf", "23", "-g", "15", "-pix_fmt", "yuv420p",
                         "-c:a", "aac", "-shortest"}},
        SameQualityCase{"StillTestPattern",
                        {"-f", "lavfi", "-i", "smptebars=size=1280x720:rate=30:duration=10", "-c:v", "libx264",
                         "-crf", "28", "-g", "30", "-pix_fmt", "yuv420p"}}),
    [](const testing::TestParamInfo<SameQualityCase>& info) { return std::string(info.param.name); });
