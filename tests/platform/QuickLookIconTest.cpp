/*
 * Tests the icon preview for audio files: embedded cover art is scaled into the icon, files
 * without art get a fallback audio icon, and anything but a regular file gives a null image.
 * Pictures are compared by mean per-channel difference against a reference, since exact pixels
 * depend on scaling.
 */
#include "QuickLookIcon.h"
#include "TestSupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Mean absolute difference of two pictures of one size, over RGB.
double meanDifference(const QImage& a, const QImage& b)
{
    // Converting both pictures to RGB32 drops alpha and format differences, so only colour is
    // compared. Both must be the same size, since pixels are read at the same coordinates.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // The result is on a 0–255 scale per channel. For example, every pixel off by 6 in each
    // channel gives 6.0.
    return sum / (3.0 * x.width() * x.height());
}

} // namespace

TEST(QuickLookIcon, AudioWithCoverArtShowsItsCover)
{
    const QString mp3 = testsupport::mediaPath("androidx/bear-id3.mp3");
    QTemporaryDir dir;
    const QString extracted = dir.filePath("cover.png");
    // These arguments drop audio and keep a single video frame, the embedded picture, as the
    // reference cover.
    testsupport::makeMedia(extracted, {"-i", mp3, "-an", "-frames:v", "1"});
    const QImage expected = QImage(extracted).scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A non-square cover scaled with KeepAspectRatio would not fill 128×128, and pixel-wise
    // comparison would be misaligned.
    ASSERT_EQ(expected.size(), QSize(128, 128)) << "the cover is square";

    const QImage icon = QuickLookIcon::imageWithPreviewOfFileAtPath(mp3, QSize(128, 128), true);
    ASSERT_EQ(icon.size(), QSize(128, 128));
    EXPECT_LT(meanDifference(icon, expected), 6.0);
    // A large distance from the fallback shows the cover was actually used, not a generic icon
    // that happened to be close.
    EXPECT_GT(meanDifference(icon, QuickLookIcon::fallbackAudioIcon().scaled(128, 128)), 20.0);
}

TEST(QuickLookIcon, FileWithoutCoverGetsTheFallback)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav");
    // A short generated tone, with no picture stream, so there is no cover to find.
    testsupport::makeMedia(wav, {"-f", "lavfi", "-i", "sine=frequency=440:duration=0.2"});
    EXPECT_TRUE(QuickLookIcon::embeddedCoverArt(wav).isNull());
    const QImage fallback = QuickLookIcon::fallbackAudioIcon();
    ASSERT_FALSE(fallback.isNull());
    // Called without a size, it still yields 128×128.
    const QImage icon = QuickLookIcon::imageWithPreviewOfFileAtPath(wav);
    ASSERT_EQ(icon.size(), QSize(128, 128));
    EXPECT_LT(meanDifference(icon, fallback.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation)), 3.0);

    // Our own icon is bundled for machines without an icon theme.
    EXPECT_EQ(QImage(":/core/images/AudioIcon.png").size(), QSize(128, 128));
}

TEST(QuickLookIcon, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    // A FIFO named like an MP3: opening it to read would block, so it must be refused before any
    // read.
    const QString fifo = dir.filePath("song.mp3");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_TRUE(QuickLookIcon::imageWithPreviewOfFileAtPath(fifo).isNull());
    EXPECT_TRUE(QuickLookIcon::imageWithPreviewOfFileAtPath(dir.filePath("missing.mp3")).isNull());
    EXPECT_TRUE(QuickLookIcon::imageWithPreviewOfFileAtPath(QString()).isNull());
    EXPECT_TRUE(QuickLookIcon::imageWithPreviewOfFileAtPath(dir.path()).isNull());
}
