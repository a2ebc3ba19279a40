// The main thread's time per watermark edit in the edit sheet on an 8K
// (7680 by 4320) source: the sheet's crop and watermark controls over its
// player's video view in a 1280 by 720 window, an 8K picture on it. Each edit
// is a key typed into the watermark text, a step of the opacity slider or a
// new position, followed by the repaint it asks for; the time is that of the
// edit and the repaint together. Prints the median and longest edit, the
// time to compose the overlay at the source's full size (what every edit
// once cost) for comparison, and whether the longest edit stays below 16 ms.
//
//   build/bin/bench_watermark [number of edits, default 60]
#include "AllocatorTuning.h"
#include "KTMedia.h"
#include "KTAudioPlayView.h"
#include "KTMediaPlayer.h"
#include "KTVideoPlayView.h"
#include "MVMediaInfo.h"
#include "MVPlayer.h"
#include "TCRCropWaterMarkCtl.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kDefaultEdits = 60;
constexpr double kLimitMs = 16.0;

// A player that opens nothing: the picture is handed to the view by hand.
class StillPlayer : public MVPlayer {
public:
    bool flushWithItem(const KTMediaPtr&, QString* = nullptr) override { return true; }
    void showAudio() override {}
    void showVideo() override {}
    void stop() override {}
    void stopRefreshTimer() override {}
    int playbackState() const override { return MVPlaybackStatePaused; }
    void setPlaybackState(int) override {}
    void togglePlayPause() override {}
    void seekto(double) override {}
    double currentPlaybackTime() const override { return 0; }
    bool playbackFinished() const override { return false; }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    AllocatorTuning::apply();
    useOffscreenWithoutScreen();
    QApplication app(argc, argv);
    const int edits = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultEdits;

    QTemporaryDir dir;
    const QString source = dir.filePath("8k.mkv");
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStringLiteral(VELMO_FFMPEG),
                 {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=7680x4320:rate=1:duration=1", "-frames:v", "1",
                  "-c:v", "ffv1", source});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "cannot make the 8K source: %s\n", ffmpeg.readAllStandardError().constData());
        return 1;
    }
    FFMpegInit();
    const KTMediaPtr media = KTMedia::create();
    media->setFilePath(source);
    QString error;
    if (!MVMediaInfo::dumpMediaInfo(*media, &error) || media->pixWidth() != 7680) {
        std::fprintf(stderr, "cannot probe the 8K source: %s\n", qPrintable(error));
        return 1;
    }
    media->setWaterMarkType(0);
    media->setWaterMartText(QStringLiteral("VELMO"));
    media->setWmTextFontSize(160);

    KTMediaPlayer player([] { return std::make_unique<StillPlayer>(); });
    TCRCropWaterMarkCtl ctl({});
    ctl.setMediaPlayer(&player);
    ctl.loadSetup();
    player.setPlayerMode(1);
    player.flushPlayerWithMedia(media);
    player.setCropDelegate(&ctl);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    KTVideoPlayView* view = player.videoPlayView();
    layout->addWidget(view);
    window.resize(1280, 720);
    window.show();
    ctl.waterMarkView()->show();
    ctl.loadControlsWithMedia(media);
    QImage picture(7680, 4320, QImage::Format_RGB888);
    picture.fill(QColor(30, 90, 30));
    MVVideoFrame frame;
    frame.image = picture;
    frame.generation = player.player()->generation();
    view->presentFrame(frame);
    view->repaint();
    QCoreApplication::processEvents();

    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < edits; ++i) {
        clock.start();
        switch (i % 3) {
        case 0: QTest::keyClick(ctl.lblWMText(), Qt::Key(Qt::Key_A + i % 26)); break;
        case 1: ctl.sliderWMTAlpha()->setValue(40 + i % 60); break;
        default: ctl.pBtnWMLocation()->setCurrentIndex(i % 5); break;
        }
        view->repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }

    clock.start();
    media->buildWatermarkImage();
    const double fullSize = clock.nsecsElapsed() / 1e6;

    const double longest = *std::max_element(times.begin(), times.end());
    std::printf("source 7680x4320, view %dx%d, %d edits\n", view->width(), view->height(), edits);
    std::printf("main thread per edit: median %.2f ms, longest %.2f ms\n", median(times), longest);
    std::printf("overlay composed at the source's size: %.1f ms (%.0f times the median edit)\n", fullSize,
                fullSize / std::max(0.01, median(times)));
    std::printf("longest edit below %.0f ms: %s\n", kLimitMs, longest < kLimitMs ? "yes" : "no");
    return 0;
}
