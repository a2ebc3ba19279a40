#include "ConvertOperation.h"

#include "ConvertArguments.h"
#include "ConvertOutputCheck.h"
#include "CrashHandler.h"
#include "FileHelper.h"
#include "GlobalFun.h"
#include "ScriptBridgeHelper.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutex>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcConvert, "velmo.convert", QtWarningMsg)

namespace {

std::atomic<int> g_watermarkCounter{1};
QMutex g_handOffLock;
ConvertOperation::PlaylistHandOff g_handOff;

} // namespace

ConvertOperation::ConvertOperation(KTMediaPtr media)
    : m_media(std::move(media))
{
    setAutoDelete(false);
    m_jobId = m_media->claimConvertJob();
    setState(KTStateWaiting);
}

void ConvertOperation::setState(int state)
{
    if (m_media->isConvertJob(m_jobId))
        m_media->setEumCvtState(state);
}

void ConvertOperation::setProgress(float progress, double left)
{
    if (!m_media->isConvertJob(m_jobId))
        return;
    m_media->setDProgress(progress);
    if (left >= 0)
        m_media->setDLeftTime(left);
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

double ConvertOperation::progressBase() const
{
    const double kept = m_media->dTrimLength();
    if (kept > 0 && !ConvertArguments::keepsWholeSource(*m_media))
        return kept;
    const double whole = m_media->timeLineLength();
    return whole > 0 ? whole : kept;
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

void ConvertOperation::appendOutput(const QString& output)
{
    if (output.isEmpty())
        return;
    qCDebug(lcConvert).noquote() << "Append output:" << output;
    m_messages.append(output);

    if (!m_progress)
        m_progress = std::make_unique<ConvertProgressReader>(!ConvertArguments::writesNoVideo(*m_media),
                                                             m_media->vOFps(), progressBase());
    if (const auto reading = m_progress->read(output, now())) {
        setProgress(reading->progress, reading->left);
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
    setProgress(100.0f, -1);
    m_iExitCode = code;
    // Called by the runner on this thread, which alone drops it.
    m_exitSignal = m_wraperTask ? m_wraperTask->terminationSignal() : 0;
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
    if (!m_wraperTask || m_cancelled)
        return;
    m_paused = true;
    setState(KTStatePaused);
    m_wraperTask->suspend();
}

void ConvertOperation::resume()
{
    QMutexLocker lock(&m_controlLock);
    if (!m_wraperTask || m_cancelled)
        return;
    m_paused = false;
    setState(KTStateConverting);
    m_wraperTask->resume();
}

void ConvertOperation::cancel()
{
    QMutexLocker lock(&m_controlLock);
    m_cancelled = true;
    if (m_wraperTask) {
        if (m_paused)
            m_wraperTask->resume();
        m_paused = false;
        setState(KTStateCancelled);
        m_wraperTask->stopProcess();
    } else {
        setState(KTStateCancelled);
        m_bIsConverting = false;
    }
}

// ---- The run ------------------------------------------------------------------

void ConvertOperation::run()
{
    CrashHandler::prepareThread();
    main();
    endRun();
}

void ConvertOperation::endRun()
{
    m_finished = true;
    if (m_observer)
        m_observer(this);
}

void ConvertOperation::fail(const QString& why)
{
    // ffmpeg and the output check know the output by the hidden file being
    // written; the user knows it by its final name.
    QString reason = why;
    const QString working = m_outputFile.workingPath();
    if (!working.isEmpty()) {
        reason.replace(working, m_outputFile.finalPath());
        reason.replace(QFileInfo(working).fileName(), QFileInfo(m_outputFile.finalPath()).fileName());
    }
    // The watermark picture is ours, made for this job in a private folder:
    // its path means nothing to the user.
    if (!m_wmResultImagePath.isEmpty() && reason.contains(QFileInfo(m_wmResultImagePath).fileName()))
        reason = QStringLiteral("the prepared watermark picture could not be read");
    {
        QMutexLocker lock(&m_controlLock);
        m_failureReason = reason;
    }
    if (!m_cancelled)
        m_failed = true;
    setState(KTStateCancelled);
}

void ConvertOperation::main()
{
    if (m_cancelled) {
        fail(QStringLiteral("cancelled"));
        return;
    }
    // A source that is no longer the one loaded is not converted at all.
    if (const QString changed = ConvertOutputCheck::sourceChange(*m_media); !changed.isEmpty()) {
        fail(changed);
        return;
    }
    QString error;
    const std::optional<QStringList> args = buildArguments(&error);
    if (!args) {
        qCWarning(lcConvert).noquote() << "Cannot convert" << m_media->filePath() << ":" << error;
        fail(error);
        return;
    }
    QEventLoop loop;
    QTimer slice;
    slice.setSingleShot(true);
    QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    {
        QMutexLocker lock(&m_controlLock);
        if (m_cancelled) {
            lock.unlock();
            removeTemporaryFiles(true);
            fail(QStringLiteral("cancelled"));
            return;
        }
        m_iExitCode = 0;
        m_loop = &loop;
        m_started.start();
        m_bIsConverting = true;
        setState(KTStateConverting);
        m_wraperTask = std::make_unique<TaskWrapper>(this, runnableArguments(*args));
        m_wraperTask->startProcess();
    }
    if (m_observer)
        m_observer(this);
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
    // The child is gone: the next conversion need not wait for the read-back.
    if (m_pool)
        m_pool->releaseThread();
    finishStates();
    if (m_pool)
        m_pool->reserveThread();
}

// Why the child ended without success: the signal that ended it, else the
// line in which ffmpeg named the error, else its status.
QString ConvertOperation::exitReason(int signal)
{
    if (signal == 0)
        signal = m_messages.receivedSignal();
    if (signal != 0)
        return ConvertFailureReason::signalText(signal);
    const QString named = m_messages.reason();
    return named.isEmpty() ? QStringLiteral("ffmpeg ended with status %1").arg(m_iExitCode) : named;
}

QString ConvertOperation::failureReason() const
{
    QMutexLocker lock(&m_controlLock);
    return m_failureReason;
}

void ConvertOperation::finishStates()
{
    m_messages.finish();
    // A source that changed while it was read gives an output of something
    // else than the item (or of part of it), whatever ffmpeg says.
    const QString changed = m_cancelled ? QString() : ConvertOutputCheck::sourceChange(*m_media);
    if (m_iExitCode != 0 || m_cancelled || !changed.isEmpty()) {
        fail(m_cancelled ? QStringLiteral("cancelled") : !changed.isEmpty() ? changed : exitReason(m_exitSignal));
        removeTemporaryFiles(true);
        return;
    }
    // ffmpeg can end well and still have written nothing usable. Only a
    // checked output takes its name. When ffmpeg said what went wrong (a
    // disk that filled as it wrote the end), that is the reason.
    QString shortfall;
    if (!ConvertOutputCheck::verify(*m_media, m_outputFile.workingPath(), &shortfall)) {
        const QString said = m_messages.ownError();
        fail(said.isEmpty() ? shortfall : said);
        qCWarning(lcConvert).noquote() << "Incomplete output" << m_outputPath << ":" << failureReason();
        removeTemporaryFiles(true);
        return;
    }
    QString namingError;
    if (!m_outputFile.commit(&namingError)) {
        qCWarning(lcConvert).noquote() << "Cannot keep the output" << m_outputPath << ":" << namingError;
        fail(namingError);
        removeTemporaryFiles(true);
        return;
    }
    m_outputPath = m_outputFile.finalPath();
    const QString ext = m_media->strOutFileExt();
    const bool qualifies = m_media->eumDestFmtType() == 0 || ext.compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0
        || ext.compare(QLatin1String("m4a"), Qt::CaseInsensitive) == 0;
    if (UserDefaults::standardUserDefaults().boolForKey(QLatin1String(SettingsKeys::AppBSyncToiTunesKey)) && qualifies) {
        setState(KTStateAddingToITunes);
        QString playlist = UserDefaults::standardUserDefaults().stringForKey(QLatin1String(SettingsKeys::PlaylistNameKey));
        if (playlist.isEmpty())
            playlist = GlobalFun::getProductName();
        handOffToPlaylist(playlist, m_outputPath);
    }
    setState(KTStateFinished);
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
    // On the job's own thread, while the item says it is being added: a
    // playlist that another program keeps locked holds this job for the
    // playlist's bounded wait, never the window's thread.
    handOff(playlist, file);
}

void ConvertOperation::removeTemporaryFiles(bool dropReservation)
{
    if (!m_wmResultImagePath.isEmpty())
        FileHelper::deleteFileWithPath(m_wmResultImagePath);
    // An output that did not finish goes, and the name it held with it.
    if (dropReservation)
        m_outputFile.discard();
}
