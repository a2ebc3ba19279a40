#include "ConvertOperation.h"

#include "FileHelper.h"
#include "GlobalFun.h"
#include "ScriptBridgeHelper.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcConvert, "velmo.convert", QtWarningMsg)

namespace {

std::atomic<int> g_watermarkCounter{1};
QMutex g_handOffLock;
ConvertOperation::PlaylistHandOff g_handOff;

constexpr double kFirstLeftTime = 1000.0;
constexpr double kMaxLeftTime = 100000.0;

} // namespace

ConvertOperation::ConvertOperation(KTMediaPtr media)
    : m_media(std::move(media))
{
    setAutoDelete(false);
    m_media->setEumCvtState(KTStateWaiting);
    m_dLastLeftTime = kFirstLeftTime;
}

ConvertOperation::~ConvertOperation()
{
    qCDebug(lcConvert) << "operation dealloced";
    if (m_wraperTask)
        m_wraperTask->stopProcess();
}

int ConvertOperation::takeWatermarkNumber()
{
    return g_watermarkCounter.fetch_add(1);
}

void ConvertOperation::setPlaylistHandOff(PlaylistHandOff handOff)
{
    QMutexLocker lock(&g_handOffLock);
    g_handOff = std::move(handOff);
}

double ConvertOperation::now() const
{
    if (m_clock)
        return m_clock();
    return m_started.isValid() ? m_started.nsecsElapsed() / 1e9 : 0.0;
}

QString ConvertOperation::ffmpegLaunchPath()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ffmpeg"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    return onPath.isEmpty() ? beside : onPath;
}

bool ConvertOperation::usesAudioOnlyOutput() const
{
    return m_media->eumDestFmtType() == 4;
}

// A kept length of one second or less converts the whole source.
double ConvertOperation::progressBase() const
{
    const double kept = m_media->dTrimLength();
    return kept > 1.0 ? kept : m_media->duration();
}

// ---- Progress and time left -------------------------------------------------

// Keeps ffmpeg's last line of text (not a status line) to explain a failure.
void ConvertOperation::rememberLastLine(const QString& output)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]"));
    const QStringList lines = output.split(lineBreaks, Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("frame=")) || line.startsWith(QLatin1String("size=")))
            continue;
        QMutexLocker lock(&m_controlLock);
        m_lastOutputLine = line.left(300);
        return;
    }
}

namespace {

// The count after "frame=" at the very start of a status chunk, as
// sscanf("frame=%d") reads it; 0 when there is none.
long long leadingFrameCount(const QString& chunk)
{
    static const QLatin1String tag("frame=");
    if (!chunk.startsWith(tag))
        return 0;
    int i = tag.size();
    while (i < chunk.size() && chunk.at(i).isSpace())
        ++i;
    long long count = 0;
    bool any = false;
    while (i < chunk.size() && chunk.at(i) >= QLatin1Char('0') && chunk.at(i) <= QLatin1Char('9')) {
        count = std::min<long long>(count * 10 + (chunk.at(i).unicode() - '0'), 1LL << 40);
        any = true;
        ++i;
    }
    return any ? count : 0;
}

} // namespace

void ConvertOperation::appendOutput(const QString& output)
{
    if (output.isEmpty())
        return;
    qCDebug(lcConvert).noquote() << "Append output:" << output;
    rememberLastLine(output);

    double p = 0;
    if (!usesAudioOnlyOutput()) {
        if (!output.contains(QLatin1String("frame=")))
            return;
        const long long frames = leadingFrameCount(output);
        if (frames <= 0) {
            qCDebug(lcConvert) << "frame 000000000000000000---";
            return;
        }
        const double base = m_media->vOFps() * progressBase();
        if (!(base > 0))
            return;
        p = double(frames) / base;
    } else {
        const int at = output.indexOf(QLatin1String("time="));
        if (at < 0 || output.size() - (at + 5) < 8)
            return;
        const double seconds = GlobalFun::getSecondsByTimeString(output.mid(at + 5, 8));
        const double base = progressBase();
        if (!(base > 0))
            return;
        p = seconds / base;
    }

    const double percent = p * 100.0;
    m_media->setDProgress(float(percent));
    const double t = now();
    if (t - m_dLastTime >= 1.0 && percent - m_dLastPrg >= 0.1) {
        const double rate = (percent - m_dLastPrg) / (t - m_dLastTime);
        const double left = std::clamp((100.0 - percent) / rate, 0.0, kMaxLeftTime);
        m_media->setDLeftTime(left);
        m_dLastPrg = percent;
        m_dLastTime = t;
        m_dLastLeftTime = left;
    } else {
        m_media->setDLeftTime(m_dLastLeftTime);
    }
}

void ConvertOperation::processStarted()
{
    m_bIsConverting = true;
}

void ConvertOperation::processFinished()
{
    qCDebug(lcConvert) << "process finised...";
}

void ConvertOperation::launcherDidTerminatedWithCode(int code)
{
    qCDebug(lcConvert) << "exit code:" << code;
    m_media->setDProgress(100.0f);
    m_iExitCode = code;
    m_bIsConverting = false;
    if (m_loop)
        m_loop->quit();
}

// ---- Control from the main thread --------------------------------------------

qint64 ConvertOperation::childProcessId() const
{
    QMutexLocker lock(&m_controlLock);
    return m_wraperTask ? m_wraperTask->processIdentifier() : 0;
}

void ConvertOperation::pause()
{
    QMutexLocker lock(&m_controlLock);
    if (!m_wraperTask)
        return;
    m_media->setEumCvtState(KTStatePaused);
    m_wraperTask->suspend();
}

void ConvertOperation::resume()
{
    QMutexLocker lock(&m_controlLock);
    if (!m_wraperTask)
        return;
    m_media->setEumCvtState(KTStateConverting);
    m_wraperTask->resume();
}

void ConvertOperation::cancel()
{
    QMutexLocker lock(&m_controlLock);
    m_cancelled = true;
    if (m_wraperTask) {
        if (m_media->eumCvtState() == KTStatePaused)
            m_wraperTask->resume();
        m_media->setEumCvtState(KTStateCancelled);
        m_wraperTask->stopProcess();
    } else {
        m_media->setEumCvtState(KTStateCancelled);
        m_bIsConverting = false;
    }
}

// ---- The run ------------------------------------------------------------------

void ConvertOperation::main()
{
    if (m_cancelled) {
        m_media->setEumCvtState(KTStateCancelled);
        return;
    }
    QString error;
    const std::optional<QStringList> args = buildArguments(&error);
    if (!args) {
        qCWarning(lcConvert).noquote() << "Cannot convert" << m_media->filePath() << ":" << error;
        {
            QMutexLocker lock(&m_controlLock);
            m_failureReason = error;
        }
        m_media->setEumCvtState(KTStateCancelled);
        removeTemporaryFiles(true);
        return;
    }

    QEventLoop loop;
    QTimer slice;
    slice.setSingleShot(true);
    QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    {
        QMutexLocker lock(&m_controlLock);
        if (m_cancelled) {
            m_media->setEumCvtState(KTStateCancelled);
            removeTemporaryFiles(true);
            return;
        }
        if (m_wraperTask)
            m_wraperTask->stopProcess();
        m_iExitCode = 0;
        m_loop = &loop;
        m_started.start();
        m_bIsConverting = true;
        m_media->setEumCvtState(KTStateConverting);
        m_wraperTask = std::make_unique<TaskWrapper>(this, *args);
        m_wraperTask->startProcess();
    }
    while (m_bIsConverting) {
        slice.start(1000);
        loop.exec();
    }
    {
        QMutexLocker lock(&m_controlLock);
        m_loop = nullptr;
    }
    finishStates();
}

QString ConvertOperation::failureReason() const
{
    QMutexLocker lock(&m_controlLock);
    return m_failureReason;
}

void ConvertOperation::finishStates()
{
    if (m_iExitCode != 0 || m_cancelled) {
        {
            QMutexLocker lock(&m_controlLock);
            if (m_cancelled)
                m_failureReason = QStringLiteral("cancelled");
            else
                m_failureReason = m_lastOutputLine.isEmpty()
                    ? QStringLiteral("ffmpeg ended with status %1").arg(m_iExitCode)
                    : QStringLiteral("ffmpeg ended with status %1: %2").arg(m_iExitCode).arg(m_lastOutputLine);
        }
        m_media->setEumCvtState(KTStateCancelled);
        removeTemporaryFiles(QFileInfo(m_outputPath).size() == 0);
        return;
    }
    const QString ext = m_media->strOutFileExt();
    const bool qualifies = m_media->eumDestFmtType() == 0 || ext.compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0
        || ext.compare(QLatin1String("m4a"), Qt::CaseInsensitive) == 0;
    if (UserDefaults::standardUserDefaults().boolForKey(QLatin1String(SettingsKeys::AppBSyncToiTunesKey)) && qualifies) {
        m_media->setEumCvtState(KTStateAddingToITunes);
        QString playlist = UserDefaults::standardUserDefaults().stringForKey(QLatin1String(SettingsKeys::PlaylistNameKey));
        if (playlist.isEmpty())
            playlist = GlobalFun::getProductName();
        handOffToPlaylist(playlist, m_outputPath);
    }
    m_media->setEumCvtState(KTStateFinished);
    removeTemporaryFiles(false);
}

void ConvertOperation::handOffToPlaylist(const QString& playlist, const QString& file)
{
    PlaylistHandOff handOff;
    {
        QMutexLocker lock(&g_handOffLock);
        handOff = g_handOff;
    }
    if (!handOff) {
        handOff = [](const QString& name, const QString& path) {
            QString error;
            if (!ScriptBridgeHelper::syncItunesLibraryOriginFile(name, path, &error))
                qCWarning(lcConvert).noquote() << "Could not add" << path << "to the playlist:" << error;
        };
    }
    // The playlist is written on the main thread, without waiting for it.
    QCoreApplication* app = QCoreApplication::instance();
    if (app)
        QMetaObject::invokeMethod(app, [handOff, playlist, file] { handOff(playlist, file); }, Qt::QueuedConnection);
    else
        handOff(playlist, file);
}

void ConvertOperation::removeTemporaryFiles(bool dropReservation)
{
    if (!m_wmResultImagePath.isEmpty())
        FileHelper::deleteFileWithPath(m_wmResultImagePath);
    // The empty file that held the output name is ours, not ffmpeg's output.
    if (dropReservation && m_outputReserved && QFileInfo(m_outputPath).size() == 0)
        QFile::remove(m_outputPath);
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
            const QString path = QDir(FileHelper::getTemporaryPath())
                                     .filePath(QStringLiteral("resultWaterMark%1.png").arg(takeWatermarkNumber()));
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
