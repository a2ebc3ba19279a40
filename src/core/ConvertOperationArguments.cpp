#include "ConvertOperation.h"

#include "ConvertArguments.h"
#include "FileHelper.h"
#include "GlobalFun.h"
#include "GlobalRes.h"
#include "MVMediaInfo.h"
#include "SettingsKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>

#include <cmath>

// What a job prepares before it starts its child: the output file, the
// watermark picture and the argument list.

Q_DECLARE_LOGGING_CATEGORY(lcConvert)

namespace {
QMutex g_launchPathLock;
QString g_launchPath;
} // namespace

void ConvertOperation::setFfmpegLaunchPath(const QString& path)
{
    QMutexLocker lock(&g_launchPathLock);
    g_launchPath = path;
}

QString ConvertOperation::ffmpegLaunchPath()
{
    {
        QMutexLocker lock(&g_launchPathLock);
        if (!g_launchPath.isEmpty())
            return g_launchPath;
    }
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ffmpeg"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    return onPath.isEmpty() ? beside : onPath;
}

QString ConvertOperation::getMediaCropString() const
{
    return ConvertArguments::cropFilter(*m_media);
}

QString ConvertOperation::outputFolder(QString* error) const
{
    const char* key = m_media->eumDestFmtType() == KTDestFmtTypeAudioOnly ? SettingsKeys::AppAudioOutputFolderKey
                                                                          : SettingsKeys::AppVideoOutputFolderKey;
    // A chosen folder that cannot take files gives way to the default one;
    // the end of the batch tells the user.
    const QString folderText = m_outPutDir.isEmpty() ? GlobalRes::outputFolder(key).folder : m_outPutDir;
    if (folderText.isEmpty()) {
        *error = QStringLiteral("no output folder is set");
        return QString();
    }
    return QDir(folderText).absolutePath();
}

QString ConvertOperation::writeWatermarkPicture(QString* error)
{
    const QString folder = FileHelper::getTemporaryPath();
    if (folder.isEmpty()) {
        *error = QStringLiteral("there is no temporary folder for the watermark picture");
        return QString();
    }
    const QString path = QDir(folder).filePath(QStringLiteral("resultWaterMark%1.png").arg(takeWatermarkNumber()));
    // Made afresh for the picture the output keeps: the overlay the sheet
    // shows may be drawn for another size, or predate the last crop.
    const QByteArray png = GlobalFun::imageDataRepresentationOfType(m_media->keptWatermarkImage(), QStringLiteral("png"));
    m_wmResultImagePath = path;
    QFile file(path);
    if (png.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(png) != png.size()
        || !file.flush()) {
        *error = QStringLiteral("the watermark picture could not be written to the temporary folder");
        return QString();
    }
    return path;
}

// Where the kept range's first picture stands in the source: the range
// starts wherever the sheet's slider put it, mostly between two pictures.
std::optional<double> ConvertOperation::keptStartPicture() const
{
    if (ConvertArguments::keepsWholeSource(*m_media) || ConvertArguments::writesNoVideo(*m_media))
        return std::nullopt;
    const double start = std::max(0.0, m_media->dTrimStart());
    // A stream without times (a raw stream, of unknown length) has its
    // pictures one frame interval apart from its start, as ffmpeg times them.
    if (!(m_media->timeLineLength() > 0)) {
        const double fps = m_media->videoFps();
        if (!(fps > 0))
            return std::nullopt;
        return std::floor(start * fps + 1e-6) / fps;
    }
    double at = 0;
    if (!MVMediaInfo::pictureTimeAt(*m_media, start, &at))
        return std::nullopt;
    return at;
}

std::optional<QStringList> ConvertOperation::buildArguments(QString* error)
{
    QString why;
    if (!error)
        error = &why;
    ConvertArguments::Paths paths;
    paths.ffmpeg = ffmpegLaunchPath();
    paths.startPicture = keptStartPicture();
    // The list is checked first so that an item that cannot convert leaves
    // no reservation and no picture behind.
    paths.output = QStringLiteral("/output");
    paths.watermark = QStringLiteral("/watermark.png");
    if (!ConvertArguments::build(*m_media, paths, error))
        return std::nullopt;

    m_wmResultImagePath.clear();
    if (m_media->hasWaterMark() && !ConvertArguments::writesNoVideo(*m_media)) {
        paths.watermark = writeWatermarkPicture(error);
        if (paths.watermark.isEmpty()) {
            removeTemporaryFiles(true);
            return std::nullopt;
        }
    } else {
        paths.watermark.clear();
    }
    const QString folder = outputFolder(error);
    if (folder.isEmpty() || !m_outputFile.prepare(folder, m_media->strOutFileName(), m_media->strOutFileExt(), error)) {
        removeTemporaryFiles(true);
        return std::nullopt;
    }
    m_outputPath = m_outputFile.finalPath();
    paths.output = m_outputFile.workingPath();
    const std::optional<QStringList> args = ConvertArguments::build(*m_media, paths, error);
    qCDebug(lcConvert).noquote() << "output:" << m_outputPath << "written as" << paths.output;
    if (args)
        qCDebug(lcConvert).noquote() << "args:" << args->join(QLatin1Char(' '));
    return args;
}

std::optional<QStringList> ConvertOperation::plannedArguments(QString* error) const
{
    QString why;
    if (!error)
        error = &why;
    ConvertArguments::Paths paths;
    paths.ffmpeg = ffmpegLaunchPath();
    paths.startPicture = keptStartPicture();
    const QString folder = outputFolder(error);
    if (folder.isEmpty())
        return std::nullopt;
    const QString ext = m_media->strOutFileExt();
    paths.output = GlobalFun::makeSureFullPathIdenticalAndHaveExtention(
        QDir(folder).filePath(m_media->strOutFileName() + QLatin1Char('.') + ext), ext);
    if (m_media->hasWaterMark() && !ConvertArguments::writesNoVideo(*m_media))
        paths.watermark = QDir(FileHelper::getTemporaryPath()).filePath(QStringLiteral("resultWaterMark.png"));
    const std::optional<QStringList> args = ConvertArguments::build(*m_media, paths, error);
    if (!args)
        return std::nullopt;
    return runnableArguments(*args);
}

QStringList ConvertOperation::runnableArguments(const QStringList& conversion)
{
    QStringList args = conversion;
    const QStringList log = ConvertFailureReason::logArguments();
    for (qsizetype i = 0; i < log.size(); ++i)
        args.insert(1 + i, log.at(i));
    return args;
}
