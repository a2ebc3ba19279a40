#include "ConvertOperation.h"

#include "FileHelper.h"
#include "GlobalFun.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// The argument list of a conversion, its output file and its watermark picture.

Q_DECLARE_LOGGING_CATEGORY(lcConvert)

QString ConvertOperation::ffmpegLaunchPath()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ffmpeg"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    return onPath.isEmpty() ? beside : onPath;
}

// ---- The argument list ------------------------------------------------------

namespace {

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals); // always the C locale
}

// Escapes a text for an option value inside a filter, then for the graph.
QString escapeFilterPath(const QString& path)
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

bool isSizeText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('*'));
    if (parts.size() != 2)
        return false;
    bool okW = false, okH = false;
    const int w = parts[0].toInt(&okW);
    const int h = parts[1].toInt(&okH);
    return okW && okH && w > 0 && h > 0;
}

QString ratioText(qint64 num, qint64 den)
{
    return QStringLiteral("%1:%2").arg(num).arg(den);
}

} // namespace

QString ConvertOperation::getMediaCropString() const
{
    const QRectF crop = m_media->rcCroped();
    if (crop.width() == 0 && crop.height() == 0)
        return QString();
    // Source pixels: ffmpeg crops before it scales to the output size.
    return QStringLiteral("crop=%1:%2:%3:%4")
        .arg(fixed(crop.width(), 0), fixed(crop.height(), 0), fixed(crop.x(), 0), fixed(crop.y(), 0));
}

QString ConvertOperation::reserveOutputPath(QString* error, bool reserve)
{
    const QString ext = m_media->strOutFileExt();
    const char* key = usesAudioOnlyOutput() ? SettingsKeys::AppAudioOutputFolderKey : SettingsKeys::AppVideoOutputFolderKey;
    const QString folderText =
        m_outPutDir.isEmpty() ? UserDefaults::standardUserDefaults().stringForKey(QLatin1String(key)) : m_outPutDir;
    if (folderText.isEmpty()) {
        *error = QStringLiteral("no output folder is set");
        return QString();
    }
    const QString folder = QDir(folderText).absolutePath();
    const QString wanted = QDir(folder).filePath(m_media->strOutFileName() + QLatin1Char('.') + ext);
    if (!reserve)
        return GlobalFun::makeSureFullPathIdenticalAndHaveExtention(wanted, ext);
    // Another job may take the same free name at the same moment: claim it by
    // creating the file exclusively, and look again when someone was first.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString candidate = GlobalFun::makeSureFullPathIdenticalAndHaveExtention(wanted, ext);
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            m_outputReserved = true;
            return candidate;
        }
        if (errno != EEXIST) {
            *error = QStringLiteral("cannot create \"%1\": %2").arg(candidate, QString::fromLocal8Bit(std::strerror(errno)));
            return QString();
        }
    }
    *error = QStringLiteral("no free output name for \"%1\"").arg(wanted);
    return QString();
}

std::optional<QStringList> ConvertOperation::buildArguments(QString* error, bool reserveOutput)
{
    QString why;
    if (!error)
        error = &why;
    const KTMedia& m = *m_media;
    if (m.strOutFileExt().isEmpty()) {
        *error = QStringLiteral("the item has no output extension");
        return std::nullopt;
    }
    if (m.strOutFileName().isEmpty()) {
        *error = QStringLiteral("the item has no output name");
        return std::nullopt;
    }

    QStringList args{ffmpegLaunchPath()};
    const double kept = m.dTrimLength();
    if (kept > 1.0)
        args << QStringLiteral("-ss") << fixed(m.dTrimStart() - m.startTime(), 4) << QStringLiteral("-t") << fixed(kept, 4);
    args << QStringLiteral("-i") << QFileInfo(m.filePath()).absoluteFilePath();

    if (usesAudioOnlyOutput()) {
        args << QStringLiteral("-vn");
    } else {
        const QString vcodec = m.vOVCodecName();
        if (!vcodec.isEmpty()) {
            args << QStringLiteral("-vcodec") << vcodec;
            if (vcodec == QLatin1String("libx264"))
                args << QStringLiteral("-g") << QStringLiteral("15");
        }
        if (m.dVOBitrate() > 0)
            args << QStringLiteral("-b:v") << fixed(m.dVOBitrate(), 2) + QLatin1Char('k');
        if (isSizeText(m.strOResolution()))
            args << QStringLiteral("-s") << m.strOResolution();
        if (m.vOFps() > 0)
            args << QStringLiteral("-r") << fixed(m.vOFps(), 2);

        const QString crop = getMediaCropString();
        const QRectF rect = m.rcCroped();
        QString aspect = ratioText(m.pixWidth(), m.pixHeight());
        qCDebug(lcConvert) << "Croped Rect:" << rect;
        m_wmResultImagePath.clear();
        if (m.hasWaterMark()) {
            const QString folder = FileHelper::getTemporaryPath();
            if (folder.isEmpty()) {
                *error = QStringLiteral("there is no temporary folder for the watermark picture");
                return std::nullopt;
            }
            const QString path = QDir(folder).filePath(QStringLiteral("resultWaterMark%1.png").arg(takeWatermarkNumber()));
            if (m.resultWaterMarkImg().isNull())
                m_media->buildWatermarkImage();
            const QImage picture = m.resultWaterMarkImg();
            m_wmResultImagePath = path;
            const QByteArray png = GlobalFun::imageDataRepresentationOfType(picture, QStringLiteral("png"));
            QFile file(path);
            if (png.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || file.write(png) != png.size() || !file.flush()) {
                *error = QStringLiteral("cannot write the watermark picture \"%1\"").arg(path);
                return std::nullopt;
            }
            file.close();
            // png_pipe reads the file as it is named: a '%' in the temporary
            // folder's path is not taken for a numbered image sequence.
            QString filter = QStringLiteral("movie=filename=%1:format_name=png_pipe [watermark]; [in][watermark] overlay=0:0")
                                 .arg(escapeFilterPath(path));
            if (!crop.isEmpty()) {
                filter += QLatin1Char(',') + crop + QStringLiteral(" [out]");
                aspect = ratioText(qRound64(rect.width()), qRound64(rect.height()));
            } else {
                filter += QStringLiteral(" [out]");
            }
            args << QStringLiteral("-vf") << filter;
        } else if (!crop.isEmpty()) {
            aspect = ratioText(qRound64(rect.width()), qRound64(rect.height()));
            args << QStringLiteral("-vf") << crop;
        }

        switch (m.aspectOption()) {
        case 0: {
            const MVRatio dar = m.display_aspect_ratio();
            // Without a display aspect ratio the pixel size stands for it.
            aspect = dar.num != 0 ? ratioText(dar.num, dar.den) : ratioText(m.pixWidth(), m.pixHeight());
            break;
        }
        case 1:
            if (crop.isEmpty())
                aspect = ratioText(m.iOWidth(), m.iOHeight());
            break;
        case 2:
            aspect = QStringLiteral("16:9");
            break;
        case 3:
            aspect = QStringLiteral("4:3");
            break;
        default:
            break;
        }
        qCDebug(lcConvert).noquote() << "finally crop rect:" << crop << ",Ratio:" << aspect;
        if (!aspect.startsWith(QLatin1String("0:")) && !aspect.endsWith(QLatin1String(":0")))
            args << QStringLiteral("-aspect") << aspect;
    }

    if (!m.vOACodecName().isEmpty())
        args << QStringLiteral("-acodec") << m.vOACodecName();
    if (m.dAOSamplerate() > 0)
        args << QStringLiteral("-ar") << fixed(m.dAOSamplerate(), 2);
    if (m.dAOBitrate() > 0)
        args << QStringLiteral("-b:a") << fixed(m.dAOBitrate(), 2) + QLatin1Char('k');
    args << QStringLiteral("-ac") << QStringLiteral("2") << QStringLiteral("-y");

    m_outputPath = reserveOutputPath(error, reserveOutput);
    if (m_outputPath.isEmpty())
        return std::nullopt;
    args << m_outputPath;
    qCDebug(lcConvert).noquote() << "tOutFile:" << m_outputPath;
    qCDebug(lcConvert).noquote() << "args:" << args.join(QLatin1Char(' '));
    return args;
}
