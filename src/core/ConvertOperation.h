#pragma once

#include "ConvertFailureReason.h"
#include "ConvertOutputFile.h"
#include "ConvertProgressReader.h"
#include "KTMedia.h"
#include "TaskWrapper.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRunnable>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QEventLoop;
class QThreadPool;

// Converts one item by running ffmpeg as a child process, on a thread of the
// conversion queue (a QThreadPool). pause, resume and cancel come from the
// main thread and act on the child at once; the item's state, progress and
// time left are written here and read by whoever shows them.
class ConvertOperation : public QRunnable, public TaskWrapperController {
public:
    explicit ConvertOperation(KTMediaPtr media);
    ~ConvertOperation() override;

    // The whole job: build the argument list, run the child until it ends,
    // set the item's final state, hand the file to the playlist when asked,
    // remove the temporary watermark picture.
    void main();
    void run() override;

    void pause();
    void resume();
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }

    KTMediaPtr mediaToConvert() const { return m_media; }

    // The item's profile type as a four-character code (its first four
    // Latin-1 characters, big-endian, padded with spaces).
    quint32 getFourCCode() const;

    // The crop filter for the item's crop rectangle (source pixels), or an
    // empty text when there is no crop.
    QString getMediaCropString() const;

    // What the job does when it starts: reserves the output name, makes the
    // hidden working file ffmpeg writes (it takes the output name once the
    // output has been checked), writes the watermark picture when the item
    // has one, and answers the ffmpeg argument list (element 0 the
    // executable). On failure answers nothing, says why in *error and leaves
    // nothing behind. The job runs the list with ffmpeg's messages tagged by
    // level (runnableArguments).
    std::optional<QStringList> buildArguments(QString* error);

    // The list the job would run now, to show it: the output is the name that
    // is free at this moment and the watermark picture a name it would get;
    // nothing is reserved or written.
    std::optional<QStringList> plannedArguments(QString* error) const;

    // A conversion's list as the job runs it: with the options that tag
    // ffmpeg's messages by level, from which a failure's reason is read.
    static QStringList runnableArguments(const QStringList& conversion);

    // The folder to write into instead of the one in the settings (empty:
    // the settings decide). Set before the job runs.
    QString outPutDir() const { return m_outPutDir; }
    void setOutPutDir(const QString& folder) { m_outPutDir = folder; }

    // Why the job failed, in a few words (empty while it has not failed).
    QString failureReason() const;

    // The output's name: reserved while the job runs, the finished file's
    // once it has finished.
    QString outputPath() const { return m_outputPath; }
    // The hidden file ffmpeg writes while the job runs; empty before and after
    // (other threads read it while the child runs or once the job has ended).
    QString workingOutputPath() const { return m_outputFile.workingPath(); }
    // The running child's process id, 0 when none runs.
    qint64 childProcessId() const;
    QString wmResultImagePath() const { return m_wmResultImagePath; }
    int iExitCode() const { return m_iExitCode; }

    // TaskWrapperController
    void appendOutput(const QString& output) override;
    void processStarted() override;
    void processFinished() override;
    void launcherDidTerminatedWithCode(int code) override;

    // The ffmpeg to run: the one set below, else the one beside our
    // executable, else the one on PATH.
    static QString ffmpegLaunchPath();
    // Runs another program in ffmpeg's place (empty: back to the search
    // above). Tests use a stand-in.
    static void setFfmpegLaunchPath(const QString& path);

    // Where finished files go to a playlist (the job's thread calls it). Tests
    // replace it; the default calls ScriptBridgeHelper.
    using PlaylistHandOff = std::function<void(const QString& playlistName, const QString& file)>;
    static void setPlaylistHandOff(PlaylistHandOff handOff);

    // Called on the job's thread when the child has started and when the job
    // has ended (also when it never ran). Set before the job is queued.
    using Observer = std::function<void(ConvertOperation*)>;
    void setObserver(Observer observer) { m_observer = std::move(observer); }
    // True once the job's run has ended.
    bool isFinished() const { return m_finished.load(); }
    // True when the job ended by a failure, not by the user's cancel.
    bool hasFailed() const { return m_failed.load(); }

    // The pool the job runs on, when it runs on a queue's: once its child
    // has ended, the job hands its place in the pool to the next conversion
    // while it reads the output back and names it. Set before the job runs.
    void setThreadPool(QThreadPool* pool) { m_pool = pool; }

    // Seconds since the child started; tests replace the clock.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }

    // The next number for a watermark picture name (process-wide, from 1).
    static int takeWatermarkNumber();

private:
    double progressBase() const;
    QString outputFolder(QString* error) const;
    std::optional<double> keptStartPicture() const;
    QString writeWatermarkPicture(QString* error);
    void removeTemporaryFiles(bool dropReservation);
    void handOffToPlaylist(const QString& playlist, const QString& file);
    void finishStates();
    void fail(const QString& reason);
    QString exitReason(int signal);
    void endRun();
    double now() const;
    // The item's conversion fields, written only while this job is the
    // item's current one.
    void setState(int state);
    void setProgress(float progress, double left);

    KTMediaPtr m_media;
    quint64 m_jobId = 0;
    bool m_paused = false; // under m_controlLock
    mutable QMutex m_controlLock; // the runner, between the job's thread and pause/resume/cancel
    std::unique_ptr<TaskWrapper> m_wraperTask;
    int m_iExitCode = 0;
    std::atomic<bool> m_bIsConverting{false};
    std::unique_ptr<ConvertProgressReader> m_progress;
    QString m_wmResultImagePath;
    QString m_outputPath;
    QString m_outPutDir;
    QString m_failureReason;
    ConvertFailureReason m_messages; // ffmpeg's messages, read on the job's thread
    int m_exitSignal = 0;              // the signal that ended the child; 0 when it exited
    ConvertOutputFile m_outputFile;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_failed{false};
    Observer m_observer;
    QEventLoop* m_loop = nullptr;
    QThreadPool* m_pool = nullptr;
    QElapsedTimer m_started;
    std::function<double()> m_clock;
};
