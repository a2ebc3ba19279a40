/*
 * Bounds for output settings and the checks built on them: each check answers an empty string when
 * a value fits and otherwise one sentence naming the allowed range. checkItem goes through an
 * item's video settings (size, frame rate, bit rate) and then its audio ones, and stops at the
 * first refusal. sameQualityVideoBitrate takes the source's rate, raises it to the still-picture
 * floor for the output size and frame rate, and holds it to the codec's range.
 */
#include "OutputLimits.h"

#include "FormatUtils.h"
#include "NumberText.h"

#include <algorithm>
#include <cmath>

namespace {

QString number(double value)
{
    return QString::number(value, 'g', 10); // the C locale
}

QString rangeText(const OutputLimits::Range& r)
{
    return QStringLiteral("from %1 to %2").arg(number(r.low), number(r.high));
}

// "width" and "height" of the output size as ffmpeg's -s takes it.
bool sizeOf(const QString& text, int* width, int* height)
{
    // Needs exactly two parts around '*' that NumberText::exactInt reads; on failure width and
    // height stay as they were.
    const QStringList parts = text.split(QLatin1Char('*'));
    if (parts.size() != 2)
        return false;
    const std::optional<int> w = NumberText::exactInt(parts[0]);
    const std::optional<int> h = NumberText::exactInt(parts[1]);
    if (!w || !h)
        return false;
    *width = *w;
    *height = *h;
    return true;
}

} // namespace

bool OutputLimits::needsEvenSize(const QString& videoCodec)
{
    // Only the exact name mjpeg, after trimming, is exempt; an empty codec name counts as needing
    // even sides.
    return videoCodec.trimmed() != QLatin1String("mjpeg");
}

OutputLimits::Range OutputLimits::videoBitrateRange(const QString&)
{
    // The same range for every codec; the name is not read.
    return {10.0, 100000.0};
}

bool OutputLimits::audioBitrateRange(const QString& audioCodec, Range* range)
{
    static const struct {
        const char* codec;
        Range range;
    } table[] = {
        {"aac", {8, 512}},        {"libmp3lame", {8, 320}}, {"mp2", {32, 384}},    {"ac3", {32, 640}},
        {"libvorbis", {32, 500}}, {"libopus", {6, 510}},    {"wmav2", {24, 384}},
    };
    const QString codec = audioCodec.trimmed();
    // Lossless codecs take no bit rate, so checkAudioBitrate lets any value pass for them.
    if (codec == QLatin1String("flac") || codec == QLatin1String("alac") || codec.startsWith(QLatin1String("pcm_")))
        return false;
    for (const auto& row : table)
        if (codec == QLatin1String(row.codec)) {
            *range = row.range;
            return true;
        }
    *range = {8, 1536};
    return true;
}

OutputLimits::Range OutputLimits::sampleRateRange()
{
    return {8000, 192000};
}

QString OutputLimits::checkSize(int width, int height, const QString& videoCodec)
{
    const bool even = needsEvenSize(videoCodec);
    const bool inside = width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
    // For libx264, 1920x1080 passes and 1921x1080 fails; for mjpeg, 1921x1080 passes. A side of 0
    // or above 8192 fails either way.
    if (inside && (!even || (width % 2 == 0 && height % 2 == 0)))
        return QString();
    // The sentence follows the codec's rule even when the fault was the bound, not the parity.
    if (even)
        return QStringLiteral("The width and the height must be even numbers from 2 to %1 for %2.")
            .arg(kMaxSide)
            .arg(videoCodec.trimmed());
    return QStringLiteral("The width and the height must be whole numbers from 1 to %1.").arg(kMaxSide);
}

QString OutputLimits::checkFps(double fps)
{
    // NaN and infinity fail isfinite; exactly 240 passes, 0 does not.
    if (std::isfinite(fps) && fps > 0 && fps <= kMaxFps)
        return QString();
    return QStringLiteral("The frame rate must be a number above 0 and at most %1.").arg(number(kMaxFps));
}

QString OutputLimits::checkVideoBitrate(double kbps, const QString& videoCodec)
{
    const Range r = videoBitrateRange(videoCodec);
    if (std::isfinite(kbps) && r.contains(kbps))
        return QString();
    return QStringLiteral("The video bit rate must be %1 kbps.").arg(rangeText(r));
}

QString OutputLimits::checkAudioBitrate(double kbps, const QString& audioCodec)
{
    Range r;
    // No range means any value passes; otherwise NaN fails, and aac at 600 kbps gives the sentence
    // naming 8 to 512.
    if (!audioBitrateRange(audioCodec, &r) || (std::isfinite(kbps) && r.contains(kbps)))
        return QString();
    return QStringLiteral("The audio bit rate for %1 must be %2 kbps.").arg(audioCodec.trimmed(), rangeText(r));
}

QString OutputLimits::checkSampleRate(double hz)
{
    const Range r = sampleRateRange();
    if (std::isfinite(hz) && r.contains(hz))
        return QString();
    return QStringLiteral("The sample rate must be %1 Hz.").arg(rangeText(r));
}

QString OutputLimits::checkItem(const KTMedia& m)
{
    // Absent numbers (0 or less) are left out of the list; what is handed on
    // must be allowed.
    auto given = [](double value) { return !(value <= 0); }; // NaN counts as given
    // Video settings count unless the output is audio only or the source itself is audio.
    const bool video = m.eumDestFmtType() != KTDestFmtTypeAudioOnly && m.eumMediaType() != MVMediaTypeAudio;
    if (video) {
        const QString vcodec = m.vOVCodecName();
        int width = 0, height = 0;
        // A size text that does not read as width*height is not checked here.
        if (sizeOf(m.strOResolution(), &width, &height))
            if (const QString why = checkSize(width, height, vcodec); !why.isEmpty())
                return why;
        if (given(m.vOFps()))
            if (const QString why = checkFps(m.vOFps()); !why.isEmpty())
                return why;
        if (given(m.dVOBitrate()))
            if (const QString why = checkVideoBitrate(m.dVOBitrate(), vcodec); !why.isEmpty())
                return why;
    }
    // Audio settings are checked only when an audio codec is named.
    if (!m.vOACodecName().isEmpty()) {
        if (given(m.dAOBitrate()))
            if (const QString why = checkAudioBitrate(m.dAOBitrate(), m.vOACodecName()); !why.isEmpty())
                return why;
        if (given(m.dAOSamplerate()))
            if (const QString why = checkSampleRate(m.dAOSamplerate()); !why.isEmpty())
                return why;
    }
    return QString();
}

double OutputLimits::stillPictureKbps(int width, int height, double fps)
{
    if (width <= 0 || height <= 0 || !std::isfinite(fps) || fps <= 0)
        return 0.0;
    // 1920x1080 at 30 fps gives 16 + 0.004 × 2073600 × 30 / 1000 = 16 + 248.8 = 264.8 kbit/s; a
    // rate above 240 counts as 240.
    return kStillPictureBaseKbps + kStillPictureBitsPerPixel * width * height * std::min(fps, kMaxFps) / 1000.0;
}

double OutputLimits::sameQualityVideoBitrate(const KTMedia& media, const QString& videoCodec)
{
    const double source = FormatUtils::sameQualityVideoKbps(media);
    if (!std::isfinite(source) || source <= 0)
        return 0.0;
    // The output's picture: the size -s gets and the frame rate -r gets,
    // else the source's.
    int width = 0, height = 0;
    // The output size when strOResolution reads with both sides above 0, else the source's pixel
    // size.
    if (!sizeOf(media.strOResolution(), &width, &height) || width <= 0 || height <= 0) {
        width = media.pixWidth();
        height = media.pixHeight();
    }
    const double fps = media.vOFps() > 0 ? media.vOFps() : media.videoFps();
    const double floor = stillPictureKbps(width, height, fps);
    const Range r = videoBitrateRange(videoCodec);
    // A source of 200 kbit/s at 1920x1080 and 30 fps is raised to about 264.8; the result then
    // stays within 10 to 100000.
    return std::clamp(std::max(source, floor), r.low, r.high);
}
