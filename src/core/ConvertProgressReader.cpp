/*
 * Turns chunks of ffmpeg status text into a percentage and a seconds-left estimate. read strips an
 * optional level tag, then takes either the leading frame count or the media time and divides it
 * by the expected total. It keeps the highest percentage seen, and refreshes the time-left
 * estimate only when at least a second has passed and the percentage has grown by at least 0.1.
 */
#include "ConvertProgressReader.h"

#include "GlobalFun.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcConvert)

ConvertProgressReader::ConvertProgressReader(bool countsFrames, double fps, double length)
    : m_countsFrames(countsFrames)
    , m_fps(fps)
    , m_length(length)
{
}

long long ConvertProgressReader::leadingFrameCount(const QString& chunk)
{
    static const QLatin1String tag("frame=");
    if (!chunk.startsWith(tag))
        return 0;
    qsizetype i = tag.size();
    // Blanks between the tag and the digits are skipped, as %d would skip them.
    while (i < chunk.size() && chunk.at(i).isSpace())
        ++i;
    long long count = 0;
    bool any = false;
    while (i < chunk.size() && chunk.at(i) >= QLatin1Char('0') && chunk.at(i) <= QLatin1Char('9')) {
        // Each digit is folded in, but the total is held at a fixed ceiling so a long run of
        // digits cannot overflow.
        count = std::min<long long>(count * 10 + (chunk.at(i).unicode() - '0'), 1LL << 40);
        any = true;
        ++i;
    }
    return any ? count : 0;
}

std::optional<ConvertProgressReader::Reading> ConvertProgressReader::read(const QString& output, double now)
{
    static const QLatin1String infoTag("[info] ");
    const QString chunk = output.startsWith(infoTag) ? output.mid(infoTag.size()) : output;
    if (chunk.isEmpty())
        return std::nullopt;
    double p = 0;
    if (m_countsFrames) {
        if (!chunk.contains(QLatin1String("frame=")))
            return std::nullopt;
        const long long frames = leadingFrameCount(chunk);
        if (frames <= 0) {
            qCDebug(lcConvert) << "frame 000000000000000000---";
            return std::nullopt;
        }
        // With 25 fps and 10 s the expected total is 250 frames, so frame=125 gives 0.5, shown as
        // 50%.
        const double base = m_fps * m_length;
        if (!(base > 0))
            return std::nullopt;
        p = double(frames) / base;
    } else {
        const qsizetype at = chunk.indexOf(QLatin1String("time="));
        if (at < 0 || chunk.size() - (at + 5) < 8)
            return std::nullopt;
        const double seconds = GlobalFun::getSecondsByTimeString(chunk.mid(at + 5, 8));
        if (!(m_length > 0))
            return std::nullopt;
        p = seconds / m_length;
    }

    if (!std::isfinite(p))
        return std::nullopt;
    m_shown = std::max(m_shown, std::clamp(p * 100.0, 0.0, 100.0));
    const double percent = m_shown;
    // From the starting state (time 0, 0%), reading 10% at now=5 gives a rate of 2 per second and
    // 90/2 = 45 s left. Until the first refresh the initial estimate kFirstLeftTime stands.
    if (now - m_dLastTime >= 1.0 && percent - m_dLastPrg >= 0.1) {
        const double rate = (percent - m_dLastPrg) / (now - m_dLastTime);
        m_dLastLeftTime = std::clamp((100.0 - percent) / rate, 0.0, kMaxLeftTime);
        m_dLastPrg = percent;
        m_dLastTime = now;
    }
    return Reading{float(percent), m_dLastLeftTime};
}
