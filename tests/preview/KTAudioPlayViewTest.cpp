#include "KTAudioPlayView.h"
#include "PaintProbe.h"
#include "PlayViewTestKit.h"
#include "SimpleArrayAudio.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace playkit;
using paintprobe::paintOf;

namespace {

// Pixels near the wave's colour in a band of rows.
int wavePixels(const QImage& image, int fromRow, int toRow)
{
    int count = 0;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < image.width(); ++x)
            count += near(image.pixelColor(x, y), SimpleArrayAudio::waveColor(), 40);
    return count;
}

int lightPixels(const QImage& image, int fromRow, int toRow)
{
    int count = 0;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).lightness() > 100;
    return count;
}

} // namespace

// The samples are drawn as a wave across the view: a level of +1 near the
// top of the wave area, -1 near its bottom.
TEST(KTAudioPlayView, DrawsTheSamplesAndTheTitle)
{
    KTAudioPlayView view;
    view.resize(400, 300);
    MVPlayer player;
    view.setMvPlayer(&player);
    EXPECT_EQ(player.display(), &view);

    EXPECT_EQ(paintOf(view), [] {
        QImage black(400, 300, QImage::Format_ARGB32);
        black.fill(Qt::black);
        return black;
    }());

    view.drawAudioSamples(QVector<float>(200, 1.0f));
    const QImage high = paintOf(view);
    EXPECT_GT(wavePixels(high, 0, 100), 300);
    EXPECT_EQ(wavePixels(high, 150, 300), 0);

    view.drawAudioSamples(QVector<float>(200, -1.0f));
    const QImage low = paintOf(view);
    EXPECT_EQ(wavePixels(low, 0, 150), 0);
    EXPECT_GT(wavePixels(low, 200, 300), 300);

    // Values outside -1..1 or not numbers stay inside the view.
    QVector<float> wild(100, 50.0f);
    wild[10] = std::nanf("");
    view.drawAudioSamples(wild);
    EXPECT_EQ(view.curSamples().size(), 100);
    EXPECT_GT(wavePixels(paintOf(view), 0, 300), 300);

    // The title is written above the wave.
    view.drawAudioSamples({});
    view.setDicAudioInfo({{"Title", "song.m4a"}});
    EXPECT_EQ(view.dicAudioInfo().value("Title").toString(), "song.m4a");
    const QImage titled = paintOf(view);
    EXPECT_GT(lightPixels(titled, 0, 40), 20);
    EXPECT_EQ(lightPixels(titled, 60, 300), 0);

    // Stopping clears the wave, not the title.
    view.drawAudioSamples(QVector<float>(200, 0.0f));
    EXPECT_GT(wavePixels(paintOf(view), 0, 300), 300);
    view.flushDisplay();
    EXPECT_TRUE(view.curSamples().isEmpty());
    EXPECT_EQ(paintOf(view), titled);
    view.drawAudioSamples(QVector<float>(200, 0.0f));
    view.releasePlayer();
    EXPECT_EQ(paintOf(view), titled);
}
