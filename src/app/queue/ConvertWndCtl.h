#pragma once

#include "AlertPresenter.h"
#include "KTMedia.h"

#include <QDialog>
#include <QList>

class ConvertOperation;
class ConvertQueue;
class ConvertQueueModel;
class MVConvertItemCell;
class QComboBox;
class QListView;
class QPushButton;
class QTimer;
class Workspace;

// The conversion queue window, shown as a sheet on the main window while a
// batch runs: one row per item with its progress and its pause and cancel
// buttons, a Stop button, and the choice of what happens after the batch.
// When the queue has run dry it closes and ends the batch with a summary, the
// output folders and that choice.
class ConvertWndCtl : public QDialog {
    Q_OBJECT
public:
    struct Services {
        AlertPresenter* alerts = nullptr;
        Workspace* workspace = nullptr;
    };

    // What happens after the batch: the pop-up's choices.
    enum AfterDown { AfterDoNothing = 0, AfterSleep = 1, AfterShutDown = 2 };

    // How long Stop waits for the cancelled jobs to end.
    static constexpr int kStopWaitMs = 15000;

    ConvertWndCtl(const Services& services, QWidget* parent = nullptr);
    ~ConvertWndCtl() override;

    // The last window made, none before.
    static ConvertWndCtl* sharedConvertWndCtl();

    // Starts a batch over a copy of the given items. Answers false when the
    // jobs of the previous batch are still ending.
    bool flushAndBeginConvert(const QList<KTMediaPtr>& medias);
    ConvertQueue* queueConvertTask() const { return m_queue; }

    // The 0.4 s tick: refreshes the visible rows and ends the batch once the
    // queue has run dry.
    void refreshTimeFired();
    // A click on a row's pause or resume button, and on its cancel button.
    void convertDidTogglePausePlay(const KTMediaPtr& media);
    void convertDidClickCancel(const KTMediaPtr& media);
    // The Stop button: asks while jobs remain, then ends every job.
    void stopDown();
    // Stops the tick, cancels every job, waits for them and empties the rows.
    void clearAllTasks();

    ConvertOperation* operationWithMedia(const KTMediaPtr& media) const;
    int iCanceled() const;
    bool isBatchActive() const { return m_batchActive; }

    QListView* tbView() const { return m_tbView; }
    ConvertQueueModel* rows() const { return m_rows; }
    MVConvertItemCell* rowCell() const { return m_cell; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void endBatch();
    // Waits, with a busy cursor, for the cancelled jobs (bounded); true when
    // they have all ended.
    bool waitForEndedJobs();
    void openOutputFolders();
    // Where the end-of-batch alerts stand.
    QWidget* alertHost() const;
    // One line per failed job of the batch: the source's name and why.
    QStringList failureLines() const;
    // A line for each kind of output of the batch whose chosen folder could
    // not take the files: where they went instead, and why.
    QStringList folderLines() const;
    // Asks the computer to sleep or shut down as chosen; a refusal is told.
    void requestPower(int afterDown);

    Services m_services;
    ConvertQueue* m_queue = nullptr;
    ConvertQueueModel* m_rows = nullptr;
    MVConvertItemCell* m_cell = nullptr;
    QListView* m_tbView = nullptr;
    QComboBox* pBtnAfterDown = nullptr;
    QPushButton* m_btnStop = nullptr;
    QTimer* timerToRefresh = nullptr;
    bool bHasVideo = false;
    bool bHasAudio = false;
    bool m_batchActive = false;
};
