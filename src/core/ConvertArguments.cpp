#include "ConvertArguments.h"

#include "NumberText.h"
#include "OutputLimits.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <numeric>

Q_DECLARE_LOGGING_CATEGORY(lcConvert)

namespace {

QString fixed(double value, int decimals)
{
    return NumberText::fixed(value, decimals);
}

// "W*H" with two whole numbers above 0 and nothing else, as ffmpeg's -s takes it.
bool isSizeText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('*'));
    if (parts.size() != 2)
        return false;
    const std::optional<int> w = NumberText::exactInt(parts[0]);
    const std::optional<int> h = NumberText::exactInt(parts[1]);
    return w && h && *w > 0 && *h > 0;
}

bool sourceHasAudio(const KTMedia& m)
{
    return m.eumMediaType() == MVMediaTypeAudio || !m.audioCodecName().isEmpty() || m.audioChannels() > 0;
}

// An item whose settings lack what the output needs is refused with the
// reason, rather than left to ffmpeg's own choices (or handed an empty
// argument).
QString missingSetting(const KTMedia& m)
{
    if (!ConvertArguments::writesNoVideo(m)) {
        if (m.vOVCodecName().trimmed().isEmpty())
            return QStringLiteral("the item has no video codec");
        if (m.strOResolution().trimmed().isEmpty())
            return QStringLiteral("the item has no output size");
        if (!isSizeText(m.strOResolution()))
            return QStringLiteral("the output size \"%1\" is not a width and a height above 0").arg(m.strOResolution());
    }
    if (sourceHasAudio(m) && m.vOACodecName().trimmed().isEmpty())
        return QStringLiteral("the item has no audio codec");
    return QString();
}

QString ratioText(qint64 num, qint64 den)
{
    return QStringLiteral("%1:%2").arg(num).arg(den);
}

// Probed times are rounded to microseconds; a hair's difference is no trim.
constexpr double kTimeSlack = 0.0005;

// The cut starts this far before the picture on show at the range's start:
// the texts' four decimals and the file's time base may round its time up
// past it. Far less than any picture's length.
constexpr double kPictureSlack = 0.001;
// A picture on show further back than this before the range is no picture
// of it (the video ended before the range, or the times are not believable).
constexpr double kLongestPicture = 2.0;

// How far before the range the input seek goes: a demuxer may land a little
// after the time asked (an MP4 whose edit list shifts its pictures) or on a
// picture that cannot be decoded alone (an MPEG-TS, which seeks by packet
// times); from this far back, the key picture before the range is decoded.
constexpr double kSeekLead = 5.0;

} // namespace

QString ConvertArguments::escapeFilterPath(const QString& path)
{
    QString value;
    for (QChar c : path) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('\'') || c == QLatin1Char(':'))
            value += QLatin1Char('\\');
        value += c;
    }
    QString graph;
    for (QChar c : value) {
        if (QStringLiteral("\\'[],;").contains(c))
            graph += QLatin1Char('\\');
        graph += c;
    }
    return graph;
}

QString ConvertArguments::cropFilter(const KTMedia& media)
{
    const QRectF crop = media.rcCroped();
    if (crop.width() == 0 && crop.height() == 0)
        return QString();
    // Source pixels: ffmpeg crops before it scales to the output size. The
    // region in whole pixels is the one the aspect and the watermark take.
    const QRectF kept = media.keptRect();
    return QStringLiteral("crop=%1:%2:%3:%4")
        .arg(fixed(kept.width(), 0), fixed(kept.height(), 0), fixed(kept.x(), 0), fixed(kept.y(), 0));
}

bool ConvertArguments::keepsWholeSource(const KTMedia& media)
{
    // An item that was never given ranges (no part either) keeps all.
    if (media.dTrimStart() == 0 && media.dTrimLength() == 0 && media.dSplitLength() == 0)
        return true;
    // Of a source of unknown length, a range is cut as asked.
    const double whole = media.timeLineLength();
    if (!(whole > 0))
        return false;
    const double start = media.dTrimStart();
    const double end = start + media.dTrimLength();
    return start <= kTimeSlack && end >= whole - kTimeSlack;
}

std::optional<ConvertArguments::KeptCut> ConvertArguments::keptCut(const KTMedia& media,
                                                                   std::optional<double> startPicture)
{
    if (keepsWholeSource(media))
        return std::nullopt;
    // The kept range counts from the source's start time, as ffmpeg's
    // times do once it has read the file.
    const double start = std::max(0.0, media.dTrimStart());
    const double kept = media.dTrimLength();
    if (!std::isfinite(start) || !std::isfinite(kept) || kept <= 0)
        return std::nullopt;
    KeptCut cut;
    // The range shows from the picture on show at its start, for its length:
    // exactly its pictures, the first at the output's start.
    double first = start;
    if (startPicture && std::isfinite(*startPicture) && *startPicture <= start
        && *startPicture > start - kLongestPicture)
        first = *startPicture;
    const double from = std::max(0.0, first - kPictureSlack);
    // A source of unknown length (a raw stream) may not seek at all: it is
    // read from its beginning.
    if (media.timeLineLength() > 0)
        cut.inputSeek = std::max(0.0, std::floor(from - kSeekLead));
    cut.outputStart = from - cut.inputSeek;
    cut.length = kept;
    return cut;
}

QString ConvertArguments::keptDisplayRatio(const KTMedia& media)
{
    const QRectF kept = media.keptRect();
    const qint64 w = qRound64(kept.width());
    const qint64 h = qRound64(kept.height());
    if (w <= 0 || h <= 0)
        return QString();
    // The sample aspect ratio of the (upright) picture, from its display
    // ratio and its pixel size; square pixels when the source states none.
    qint64 sarNum = 1, sarDen = 1;
    const MVRatio dar = media.display_aspect_ratio();
    if (dar.num > 0 && dar.den > 0 && media.pixWidth() > 0 && media.pixHeight() > 0) {
        sarNum = qint64(dar.num) * media.pixHeight();
        sarDen = qint64(dar.den) * media.pixWidth();
    }
    qint64 num = w * sarNum;
    qint64 den = h * sarDen;
    const qint64 divisor = std::gcd(num, den);
    num /= divisor;
    den /= divisor;
    if (num > 1000000 || den > 1000000) {
        // ffmpeg reads whole numbers and brings them down to 255 itself.
        const double ratio = double(num) / double(den);
        num = qRound64(ratio * 100000);
        den = 100000;
        const qint64 d = std::gcd(num, den);
        num /= d;
        den /= d;
    }
    return ratioText(num, den);
}

bool ConvertArguments::writesNoVideo(const KTMedia& media)
{
    return media.eumDestFmtType() == KTDestFmtTypeAudioOnly || media.eumMediaType() == MVMediaTypeAudio;
}

std::optional<QStringList> ConvertArguments::build(const KTMedia& m, const Paths& paths, QString* error)
{
    QString why;
    if (!error)
        error = &why;
    if (m.strOutFileExt().trimmed().isEmpty()) {
        *error = QStringLiteral("the item has no output extension");
        return std::nullopt;
    }
    if (const QString missing = missingSetting(m); !missing.isEmpty()) {
        *error = missing;
        return std::nullopt;
    }
    if (const QString outside = OutputLimits::checkItem(m); !outside.isEmpty()) {
        *error = outside;
        return std::nullopt;
    }
    if (m.strOutFileName().isEmpty()) {
        *error = QStringLiteral("the item has no output name");
        return std::nullopt;
    }
    if (paths.output.isEmpty()) {
        *error = QStringLiteral("the item has no output path");
        return std::nullopt;
    }
    if (m.hasWaterMark() && !writesNoVideo(m) && paths.watermark.isEmpty()) {
        *error = QStringLiteral("the watermark picture has no path");
        return std::nullopt;
    }

    QStringList args{paths.ffmpeg};
    const std::optional<KeptCut> cut = keptCut(m, paths.startPicture);
    if (!keepsWholeSource(m) && !cut) {
        *error = QStringLiteral("the kept range is empty");
        return std::nullopt;
    }
    if (cut && cut->inputSeek > 0)
        args << QStringLiteral("-ss") << fixed(cut->inputSeek, 4);
    args << QStringLiteral("-i") << QFileInfo(m.filePath()).absoluteFilePath();
    if (cut)
        args << QStringLiteral("-ss") << fixed(cut->outputStart, 4) << QStringLiteral("-t") << fixed(cut->length, 4);

    if (writesNoVideo(m)) {
        args << QStringLiteral("-vn");
    } else {
        const QString vcodec = m.vOVCodecName();
        args << QStringLiteral("-vcodec") << vcodec;
        if (vcodec == QLatin1String("libx264"))
            args << QStringLiteral("-g") << QStringLiteral("15");
        if (m.dVOBitrate() > 0)
            args << QStringLiteral("-b:v") << fixed(m.dVOBitrate(), 2) + QLatin1Char('k');
        args << QStringLiteral("-s") << m.strOResolution();
        if (m.vOFps() > 0)
            args << QStringLiteral("-r") << fixed(m.vOFps(), 2);

        const QString crop = cropFilter(m);
        const QRectF kept = m.keptRect();
        QString aspect = ratioText(m.pixWidth(), m.pixHeight());
        if (!crop.isEmpty())
            aspect = ratioText(qRound64(kept.width()), qRound64(kept.height()));
        // A cut range is paced to the output rate before ffmpeg cuts it: the
        // cut drops the picture after the range, and the range's last
        // picture would then be held only as long as its container says (in
        // a file whose rate changes, a picture of the other rate). Paced
        // first, each picture is held until the next one is due.
        const QString paced = cut && m.vOFps() > 0 ? QStringLiteral("fps=") + fixed(m.vOFps(), 2) : QString();
        QStringList steps;
        for (const QString& step : {paced, crop})
            if (!step.isEmpty())
                steps << step;
        const QString before = steps.join(QLatin1Char(','));
        if (m.hasWaterMark()) {
            // The mark is made for the kept picture: the crop comes first.
            // png_pipe reads the file as it is named: a '%' in the temporary
            // folder's path is not taken for a numbered image sequence.
            const QString movie = QStringLiteral("movie=filename=%1:format_name=png_pipe [watermark]")
                                      .arg(escapeFilterPath(paths.watermark));
            const QString filter = before.isEmpty()
                ? movie + QStringLiteral("; [in][watermark] overlay=0:0 [out]")
                : QStringLiteral("[in] %1 [kept]; %2; [kept][watermark] overlay=0:0 [out]").arg(before, movie);
            args << QStringLiteral("-vf") << filter;
        } else if (!before.isEmpty()) {
            args << QStringLiteral("-vf") << before;
        }

        switch (m.aspectOption()) {
        case KTAspectSource: {
            const MVRatio dar = m.display_aspect_ratio();
            // A cropped picture keeps the shape the kept region has on
            // screen. Without a display aspect ratio the pixel size stands
            // for it.
            if (!crop.isEmpty())
                aspect = keptDisplayRatio(m);
            else
                aspect = dar.num != 0 ? ratioText(dar.num, dar.den) : ratioText(m.pixWidth(), m.pixHeight());
            break;
        }
        case KTAspectOutputOrCrop:
            if (crop.isEmpty())
                aspect = ratioText(m.iOWidth(), m.iOHeight());
            break;
        case KTAspect16x9:
            aspect = QStringLiteral("16:9");
            break;
        case KTAspect4x3:
            aspect = QStringLiteral("4:3");
            break;
        default:
            break;
        }
        qCDebug(lcConvert).noquote() << "crop:" << crop << "ratio:" << aspect;
        if (!aspect.startsWith(QLatin1String("0:")) && !aspect.endsWith(QLatin1String(":0")))
            args << QStringLiteral("-aspect") << aspect;
    }

    if (!m.vOACodecName().isEmpty())
        args << QStringLiteral("-acodec") << m.vOACodecName();
    if (m.dAOSamplerate() > 0)
        args << QStringLiteral("-ar") << fixed(m.dAOSamplerate(), 2);
    if (m.dAOBitrate() > 0)
        args << QStringLiteral("-b:a") << fixed(m.dAOBitrate(), 2) + QLatin1Char('k');
    args << QStringLiteral("-ac") << QStringLiteral("2") << QStringLiteral("-y") << paths.output;
    return args;
}
