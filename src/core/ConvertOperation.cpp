#include "ConvertOperation.h"

#include "CrashHandler.h"
#include "FileHelper.h"
#include "GlobalFun.h"
#include "ScriptBridgeHelper.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutex>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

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

quint32 ConvertOperation::getFourCCode() const
{
    const QByteArray type = m_media->strProfileType().toLatin1().leftJustified(4, ' ', true);
    quint32 code = 0;
    for (char c : type)
        code = (code << 8) | quint8(c);
    return code;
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

void ConvertOperation::run()
{
    CrashHandler::prepareThread();
    main();
}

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
        // The runner belongs to this thread: it goes here, now that its child
        // has ended, not on whichever thread destroys the job.
        QMutexLocker lock(&m_controlLock);
        m_loop = nullptr;
        m_wraperTask.reset();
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
