#include "ConvertWndCtl.h"

#include "ConvertOperation.h"
#include "ConvertQueue.h"
#include "ConvertQueueModel.h"
#include "GlobalFun.h"
#include "GlobalRes.h"
#include "MVConvertItemCell.h"
#include "ScriptBridgeHelper.h"
#include "SettingsKeys.h"
#include "Workspace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcConvertWnd, "velmo.convertwindow", QtWarningMsg)

namespace {
QPointer<ConvertWndCtl> g_shared;
} // namespace

ConvertWndCtl::ConvertWndCtl(const Services& services, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("ConvertWnd"));
    setWindowTitle(tr("Converting"));
    // Not modal: the main window's menus (Quit above all) stay reachable
    // while a batch runs; the convert command shuts the rest of that window
    // and the menu rules disable its other commands.
    setWindowModality(Qt::NonModal);
    resize(620, 420);

    m_queue = new ConvertQueue(this);
    m_rows = new ConvertQueueModel(this);
    m_rows->setFailureCheck([this](const KTMediaPtr& media) -> std::optional<QString> {
        const ConvertOperation* job = m_queue->operationForMedia(media);
        if (!job || !job->hasFailed())
            return std::nullopt;
        return job->failureReason();
    });

    m_tbView = new QListView(this);
    m_tbView->setObjectName(QStringLiteral("tbView"));
    m_tbView->setModel(m_rows);
    m_cell = new MVConvertItemCell(m_tbView);
    m_tbView->setItemDelegate(m_cell);
    m_tbView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tbView->setUniformItemSizes(true);
    m_tbView->setMouseTracking(true);
    m_tbView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Room for a readable output name beside the thumbnail and the buttons.
    m_tbView->setMinimumWidth(MVConvertItemCell::kMinRowWidth + 24);
    connect(m_cell, &MVConvertItemCell::togglePlayPauseDown, this,
            [this](const QModelIndex& index) { convertDidTogglePausePlay(m_rows->mediaAt(index.row())); });
    connect(m_cell, &MVConvertItemCell::cancelConvertDown, this,
            [this](const QModelIndex& index) { convertDidClickCancel(m_rows->mediaAt(index.row())); });

    pBtnAfterDown = new QComboBox(this);
    pBtnAfterDown->setObjectName(QStringLiteral("pBtnAfterDown"));
    pBtnAfterDown->addItem(tr("Do nothing"), int(AfterDoNothing));
    pBtnAfterDown->addItem(tr("Sleep"), int(AfterSleep));
    pBtnAfterDown->addItem(tr("Shut down"), int(AfterShutDown));
    m_btnStop = new QPushButton(tr("Stop"), this);
    m_btnStop->setObjectName(QStringLiteral("btnStop"));
    m_btnStop->setAutoDefault(false);
    connect(m_btnStop, &QPushButton::clicked, this, &ConvertWndCtl::stopDown);

    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(52);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addWidget(new QLabel(tr("When finished:"), bottom));
    bottomLayout->addWidget(pBtnAfterDown);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(m_btnStop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tbView, 1);
    layout->addWidget(bottom);

    timerToRefresh = new QTimer(this);
    timerToRefresh->setInterval(400);
    connect(timerToRefresh, &QTimer::timeout, this, &ConvertWndCtl::refreshTimeFired);

    g_shared = this;
}

ConvertWndCtl::~ConvertWndCtl() = default;

ConvertWndCtl* ConvertWndCtl::sharedConvertWndCtl()
{
    return g_shared;
}

bool ConvertWndCtl::flushAndBeginConvert(const QList<KTMediaPtr>& medias)
{
    // Jobs of a batch that Stop could not wait out get another chance here;
    // they must be gone before the new rows are shown.
    if (m_queue->isRunning()) {
        m_queue->cancelAll();
        if (!waitForEndedJobs())
            return false;
    }
    m_rows->setMedias(medias);
    m_queue->setMaxConcurrentOperationCount(GlobalRes::maxConvertNum());
    // The choice is made for each batch: one "Shut down" is not carried
    // into the next batch unseen.
    pBtnAfterDown->setCurrentIndex(0);
    bHasAudio = false;
    bHasVideo = false;
    for (const KTMediaPtr& media : medias) {
        if (media->eumDestFmtType() == KTDestFmtTypeAudioOnly)
            bHasAudio = true;
        else
            bHasVideo = true;
    }
    m_batchActive = m_queue->startBatch(medias);
    if (!m_batchActive) {
        m_rows->clear();
        return false;
    }
    timerToRefresh->start();
    return true;
}

ConvertOperation* ConvertWndCtl::operationWithMedia(const KTMediaPtr& media) const
{
    return media ? m_queue->operationForMedia(media) : nullptr;
}

int ConvertWndCtl::iCanceled() const
{
    return m_queue->cancelCount();
}

void ConvertWndCtl::refreshTimeFired()
{
    // Only the rows on screen are repainted.
    const QRect visible = m_tbView->viewport()->rect();
    const QModelIndex first = m_tbView->indexAt(visible.topLeft());
    if (first.isValid()) {
        QModelIndex last = m_tbView->indexAt(visible.bottomLeft());
        const int lastRow = last.isValid() ? last.row() : m_rows->rowCount() - 1;
        m_rows->refreshRows(first.row(), lastRow);
    }
    if (!m_batchActive || m_queue->isRunning())
        return;
    endBatch();
}

void ConvertWndCtl::endBatch()
{
    timerToRefresh->stop();
    m_batchActive = false;
    const ConvertQueue::Summary summary = m_queue->summary();
    const int canceled = iCanceled();
    const int afterDown = pBtnAfterDown->currentData().toInt();
    // Read before the jobs are dropped.
    const QStringList failures = failureLines();
    const QStringList folders = folderLines();
    done(QDialog::Accepted);

    clearAllTasks();
    if (summary.total == canceled) {
        qCInfo(lcConvertWnd) << "All tasks canceled...";
        return;
    }

    // Nothing was converted: no sleep or shut-down, and the user is told.
    const int power = summary.finished == 0 ? int(AfterDoNothing) : afterDown;
    // A failure is told whatever comes after the batch, and before the
    // computer is asked to sleep or shut down: the answer comes first.
    // So is a folder choice that was not used: the user looks for the files there.
    if (power == AfterDoNothing || !failures.isEmpty() || !folders.isEmpty()) {
        QString title = tr("All tasks finished");
        if (canceled != 0)
            title += tr(", Except %1 tasks were canceled!").arg(canceled);
        if (summary.failed != 0)
            title += tr(", %1 tasks failed!").arg(summary.failed);
        // The alert names the first failures; the log keeps every one.
        if (AlertPresenter::listCut(failures))
            qCWarning(lcConvertWnd).noquote() << QStringLiteral("%1 conversions failed:\n%2")
                                                     .arg(QString::number(failures.size()),
                                                          failures.join(QLatin1Char('\n')));
        QStringList lines = folders;
        if (!failures.isEmpty())
            lines << AlertPresenter::listedItems(failures);
        QPointer<ConvertWndCtl> self(this);
        if (m_services.alerts) {
            m_services.alerts->present(alertHost(), {title, lines.join(QLatin1Char('\n')), QString(), {tr("OK")}},
                                       [self, power](int) {
                                           if (!self)
                                               return;
                                           self->openOutputFolders();
                                           self->requestPower(power);
                                       });
            return;
        }
    }
    openOutputFolders();
    requestPower(power);
}

QWidget* ConvertWndCtl::alertHost() const
{
    // The main window may have been closed during the batch: the alert then
    // stands on its own rather than on a hidden window.
    QWidget* main = parentWidget();
    return main && main->isVisible() ? main : nullptr;
}

QStringList ConvertWndCtl::failureLines() const
{
    QStringList lines;
    for (const ConvertOperation* job : m_queue->operations()) {
        if (!job->hasFailed())
            continue;
        const QString name = GlobalFun::printablePath(QFileInfo(job->mediaToConvert()->filePath()).fileName());
        const QString reason = job->failureReason().simplified();
        lines << (reason.isEmpty() ? name : tr("%1: %2").arg(name, reason));
    }
    return lines;
}

QStringList ConvertWndCtl::folderLines() const
{
    QStringList lines;
    for (const bool video : {true, false}) {
        if (!(video ? bHasVideo : bHasAudio))
            continue;
        const GlobalRes::OutputFolder out = GlobalRes::outputFolder(
            video ? SettingsKeys::AppVideoOutputFolderKey : SettingsKeys::AppAudioOutputFolderKey);
        if (out.fault == GlobalRes::FolderFault::None)
            continue;
        const QString why = GlobalRes::folderFaultText(out.fault);
        const QString line = video ? tr("The video files are in %1, since the chosen folder %2 %3.")
                                   : tr("The audio files are in %1, since the chosen folder %2 %3.");
        lines << line.arg(GlobalFun::printablePath(out.folder), GlobalFun::printablePath(out.chosen), why);
    }
    return lines;
}

void ConvertWndCtl::requestPower(int afterDown)
{
    if (afterDown != AfterSleep && afterDown != AfterShutDown)
        return;
    // The session manager may take its time to answer (it can show its own
    // dialog first); the window must not freeze meanwhile. A refusal comes
    // back to the window.
    QPointer<ConvertWndCtl> self(this);
    QThreadPool::globalInstance()->start([self, afterDown] {
        QString failure;
        const bool asked = afterDown == AfterSleep ? ScriptBridgeHelper::tellFinderToSleep(&failure)
                                                   : ScriptBridgeHelper::tellFinderToShutup(&failure);
        if (asked)
            return;
        // The window is looked at on the main thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, afterDown, failure] {
                if (!self || !self->m_services.alerts)
                    return;
                const QString title = afterDown == AfterSleep ? tr("The computer could not be put to sleep.")
                                                              : tr("The computer could not be shut down.");
                self->m_services.alerts->present(self->alertHost(), {title, failure, QString(), {tr("OK")}});
            },
            Qt::QueuedConnection);
    });
}

void ConvertWndCtl::openOutputFolders()
{
    if (!m_services.workspace)
        return;
    // The folders the files went to, the default ones where a choice was not usable.
    // One folder for both is named and opened once.
    QStringList folders;
    const auto take = [&folders](const char* key) {
        const QString folder = QDir::cleanPath(GlobalRes::outputFolder(key).folder);
        if (!folders.contains(folder))
            folders << folder;
    };
    if (bHasAudio)
        take(SettingsKeys::AppAudioOutputFolderKey);
    if (bHasVideo)
        take(SettingsKeys::AppVideoOutputFolderKey);
    // Without a file manager the user is told where the files went.
    QStringList unopened;
    for (const QString& folder : folders)
        if (!m_services.workspace->openFolder(folder))
            unopened << QDir::toNativeSeparators(folder);
    if (unopened.isEmpty())
        return;
    const QString where = tr("The files are in %1").arg(unopened.join(tr(" and ")));
    if (m_services.alerts)
        m_services.alerts->present(alertHost(),
                                   {tr("No file manager could open the output folder."), where, QString(), {tr("OK")}});
    else
        qCWarning(lcConvertWnd).noquote() << where;
}

void ConvertWndCtl::convertDidTogglePausePlay(const KTMediaPtr& media)
{
    qCDebug(lcConvertWnd) << "pause button down";
    if (!media)
        return;
    const int state = media->eumCvtState();
    if (state == KTStateWaiting || state == KTStateCancelled || !operationWithMedia(media))
        return;
    if (state == KTStatePaused) {
        m_queue->resumeMedia(media);
        qCDebug(lcConvertWnd) << "resume";
    } else if (state == KTStateConverting) {
        m_queue->pauseMedia(media);
        qCDebug(lcConvertWnd) << "pause";
    }
    const int row = int(m_rows->medias().indexOf(media));
    m_rows->refreshRows(row, row);
}

void ConvertWndCtl::convertDidClickCancel(const KTMediaPtr& media)
{
    qCDebug(lcConvertWnd) << "cancel button down";
    if (!media || media->eumCvtState() == KTStateCancelled)
        return;
    // Counted once, and only while its job has not ended.
    m_queue->cancelMedia(media);
}

void ConvertWndCtl::stopDown()
{
    auto stop = [this] {
        clearAllTasks();
        m_batchActive = false;
        done(QDialog::Rejected);
    };
    if (!m_queue->isRunning() || !m_services.alerts) {
        stop();
        return;
    }
    QPointer<ConvertWndCtl> self(this);
    m_services.alerts->present(
        this,
        {QStringLiteral("Alert"), QStringLiteral("Some task is not completed! Sure to quit?"), QString(),
         {QStringLiteral("OK"), QStringLiteral("Cancel")}},
        [self, stop](int button) {
            if (self && button == 0)
                stop();
        });
}

void ConvertWndCtl::clearAllTasks()
{
    timerToRefresh->stop();
    m_queue->cancelAll();
    if (m_queue->isRunning() && !waitForEndedJobs())
        qCWarning(lcConvertWnd) << "conversions still ending after" << kStopWaitMs << "ms";
    m_rows->clear();
}

bool ConvertWndCtl::waitForEndedJobs()
{
    // The children get SIGTERM, then SIGKILL after the runner's grace; a new
    // batch must not share the window with them.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const bool ended = m_queue->waitForDone(kStopWaitMs);
    QApplication::restoreOverrideCursor();
    return ended;
}

void ConvertWndCtl::closeEvent(QCloseEvent* event)
{
    // While jobs run, closing means Stop, with its question. Once they have
    // all ended (the quit road ends them first) the window closes quietly,
    // without the end-of-batch actions; refusing then would stop the quit.
    if (m_batchActive && m_queue->isRunning()) {
        event->ignore();
        stopDown();
        return;
    }
    if (m_batchActive) {
        clearAllTasks();
        m_batchActive = false;
    }
    QDialog::closeEvent(event);
}

void ConvertWndCtl::keyPressEvent(QKeyEvent* event)
{
    // Escape means Stop, with its question, never a silent close.
    if (event->key() == Qt::Key_Escape) {
        if (m_batchActive)
            stopDown();
        else
            QDialog::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}
