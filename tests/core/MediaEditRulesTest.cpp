/*
 * Checks that MediaEditRules keeps a trim or crop only when it fits the probed file, and otherwise
 * refuses it with a message naming the broken rule. Each case runs on a fresh copy of a probed
 * item. Trims are tried on a transport stream whose time line starts after 0, and on a raw H.264
 * stream whose length probes as 0. Crops are tried on the stream's 854x480 picture and on a
 * sound-only file.
 */
#include "ConvertRunner.h"
#include "MediaEditRules.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// sample_h264.ts: 854x480 video that starts well after 0.
KTMediaPtr source()
{
    return testsupport::probedItem(testsupport::mediaPath("androidx/sample_h264.ts"), "x", "mp4");
}

// A source whose length is unknown: an H.264 stream without a container.
KTMediaPtr rawStream(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("raw.h264");
    // One second of test picture at 25 fps, written as a bare H.264 stream ("-f h264") with no
    // container, so the probed time line length is 0, as the trim test asserts.
    testsupport::makeMedia(path, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-c:v", "libx264",
                                  "-f", "h264"});
    return testsupport::probedItem(path, "raw", "mp4");
}

} // namespace

TEST(MediaEditRules, TrimIsCheckedAgainstTheFile)
{
    const KTMediaPtr probe = source();
    const double duration = probe->timeLineLength();
    // A start time above 0 means a trim start that had been shifted by it would fail the equality
    // check below. A length above 0.5 leaves the 0.25 case a positive kept length.
    ASSERT_GT(probe->startTime(), 0);
    ASSERT_GT(duration, 0.5);
    QTemporaryDir dir;
    const KTMediaPtr raw = rawStream(dir);
    ASSERT_EQ(raw->timeLineLength(), 0);
    struct Case {
        bool unknownLength; // the raw stream, else the transport stream
        double start, length;
        bool ok;
        double keptLength; // when ok
        const char* says;  // when refused
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Worked case: start 0.25 with length 100 runs past the end, so the kept length is duration -
    // 0.25. A start equal to the duration leaves nothing and is refused. NaN is expected to be
    // refused with the same message as -1.
    const Case cases[] = {
        {false, 0, duration, true, duration, ""},
        {false, 0.25, 100, true, duration - 0.25, ""}, // cut at the end
        {false, duration, 1, false, 0, "after the end"},
        {false, duration + 5, 1, false, 0, "after the end"},
        {false, -1, 1, false, 0, "start of 0 or more"},
        {false, 0, 0, false, 0, "length above 0"},
        {false, nan, 1, false, 0, "start of 0 or more"},
        // Nothing to check a range against: kept as asked.
        {true, 2, 1.5, true, 1.5, ""},
        {true, 0, 100, true, 100, ""},
        {true, -1, 1, false, 0, "start of 0 or more"},
        {true, 2, 0, false, 0, "length above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unknownLength ? "unknown length" : "known length");
        // copy() gives each case its own item, so a trim kept by one case never becomes the
        // "before" value of the next.
        KTMediaPtr item = (c.unknownLength ? raw : probe)->copy();
        const double trimStartBefore = item->dTrimStart();
        QString error;
        EXPECT_EQ(MediaEditRules::setTrim(*item, c.start, c.length, &error), c.ok) << c.start << "," << c.length;
        if (c.ok) {
            // Counted from the source's start time, as the item keeps it.
            EXPECT_DOUBLE_EQ(item->dTrimStart(), c.start);
            // Near, not equal, because duration - 0.25 is computed in floating point on one side
            // and kept by the item on the other.
            EXPECT_NEAR(item->dTrimLength(), c.keptLength, 1e-9);
        } else {
            EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
            // A refused call must leave the trim start as it was.
            EXPECT_EQ(item->dTrimStart(), trimStartBefore);
        }
    }
}

TEST(MediaEditRules, CropMustLieInsideThePicture)
{
    const KTMediaPtr probe = source();
    ASSERT_EQ(probe->pixWidth(), 854);
    ASSERT_EQ(probe->pixHeight(), 480);
    struct Case {
        QRectF crop;
        bool ok;
    };
    // {1, 0, 854, 480} ends at x = 855, one past the right edge. {800, 400, 100, 100} reaches
    // 900x500. A zero width and a negative x are refused too.
    const Case cases[] = {
        {{0, 0, 854, 480}, true},  {{100, 50, 640, 360}, true}, {{1, 0, 854, 480}, false},
        {{0, 0, 0, 100}, false},   {{-1, 0, 100, 100}, false},  {{800, 400, 100, 100}, false},
    };
    for (const Case& c : cases) {
        KTMediaPtr item = probe->copy();
        QString error;
        EXPECT_EQ(MediaEditRules::setCrop(*item, c.crop, &error), c.ok) << c.crop.x() << "," << c.crop.width();
        if (c.ok) {
            EXPECT_EQ(item->rcCroped(), c.crop);
            EXPECT_EQ(item->eumCropType(), KTCropFree);
        } else {
            // Every refusal names the picture size, and the item's crop stays null.
            EXPECT_TRUE(error.contains("854x480")) << error.toStdString();
            EXPECT_TRUE(item->rcCroped().isNull());
        }
    }
    const KTMediaPtr sound = testsupport::probedItem(testsupport::mediaPath("androidx/sample.wav"), "s", "m4a");
    QString error;
    // A sound-only file has no picture to crop inside, so even a 10x10 crop is refused with a
    // message.
    EXPECT_FALSE(MediaEditRules::setCrop(*sound, QRectF(0, 0, 10, 10), &error));
    EXPECT_FALSE(error.isEmpty());
}
