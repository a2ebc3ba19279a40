#pragma once

#include "KTMedia.h"

#include <QString>

// The bounds an output setting keeps so that the encoders accept it: a
// picture of at most 8192 pixels on each side (even sides for the codecs
// that store colour at half resolution), a frame rate above 0 and at most
// 240, and bit and sample rates within what each codec takes. The format
// sheet refuses typed values outside them and the conversion refuses items
// outside them, each with the same sentence naming the allowed range.
class OutputLimits {
public:
    OutputLimits() = delete;

    static constexpr int kMaxSide = 8192;
    static constexpr double kMaxFps = 240.0;

    struct Range {
        double low = 0;
        double high = 0;
        bool contains(double value) const { return value >= low && value <= high; }
    };

    // Video codecs (ffmpeg names) whose pictures need even sides: all but
    // Motion JPEG store colour at half the width and height.
    static bool needsEvenSize(const QString& videoCodec);
    // kbit/s.
    static Range videoBitrateRange(const QString& videoCodec);
    // kbit/s; none (false) for codecs that take no bit rate (lossless ones).
    static bool audioBitrateRange(const QString& audioCodec, Range* range);
    // Hz.
    static Range sampleRateRange();

    // Each answers an empty text when the value is allowed, else the reason
    // with the allowed range ("The frame rate must be a number above 0 and
    // at most 240.").
    static QString checkSize(int width, int height, const QString& videoCodec);
    static QString checkFps(double fps);
    static QString checkVideoBitrate(double kbps, const QString& videoCodec);
    static QString checkAudioBitrate(double kbps, const QString& audioCodec);
    static QString checkSampleRate(double hz);

    // The first setting of the item that the conversion would hand on
    // outside its bounds (a 0 rate is absent and left to ffmpeg); empty when
    // all are allowed.
    static QString checkItem(const KTMedia& media);

    // The source's own video bit rate in kbit/s ("same quality"), raised to
    // at least stillPictureKbps for the item's output and held to the
    // codec's range; 0 when the source states none.
    static double sameQualityVideoBitrate(const KTMedia& media, const QString& videoCodec);

    // The least video bit rate (kbit/s) that holds a still picture of this
    // size and frame rate. An encoder held to a rate below it (x264 above
    // all) drops the picture's detail and then its levels: a black picture
    // comes out flat grey. A part for each second's frames whatever their
    // size, and a part for each pixel shown; 0 when the size or rate is
    // unknown.
    static double stillPictureKbps(int width, int height, double fps);
    static constexpr double kStillPictureBaseKbps = 16.0;
    static constexpr double kStillPictureBitsPerPixel = 0.004;
};
