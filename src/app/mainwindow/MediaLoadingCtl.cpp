/*
 * Runs the batches of files being added to the main window's list. Each batch is a KTMediaAdder
 * working in the background, stored in m_batches with the row its items go to. One shared
 * window-modal progress dialog stays up while any batch runs. When a batch finishes, its items are
 * inserted at that row, clamped to the list's current size, and failures are logged and alerted.
 * The dialog closes only when m_batches is empty. Paths opened from outside while any sheet is up
 * are queued, and they load at row 0 once a batch finishes and no sheet remains.
 */
#include "MediaLoadingCtl.h"

#include "AlertPresenter.h"
#include "MainWndController.h"
#include "MediaListModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProgressDialog>

#include <algorithm>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcMainWnd)

namespace {

// The texts keep the window's translation context.
QString windowText(const char* text)
{
    return QCoreApplication::translate("MainWndController", text);
}

} // namespace

MediaLoadingCtl::MediaLoadingCtl(MainWndController* owner)
    : m_owner(owner)
{
}

MediaLoadingCtl::~MediaLoadingCtl()
{
    // Deletes the adders of batches that never reported finishing. Finished batches were already
    // taken out of m_batches and handed to deleteLater.
    const QList<KTMediaAdder*> adders = m_batches.keys();
    for (KTMediaAdder* adder : adders)
        delete adder;
}

void MediaLoadingCtl::loadFromDockWithPaths(const QStringList& paths, int index,
                                            const QList<KTMediaAddFailure>& unusable)
{
    qCDebug(lcMainWnd) << "open files:" << paths;
    if (m_owner->windowOpacity() == 0.0)
        return; // the full-screen preview hides the window: dropped
    // Because the loading sheet counts as a sheet, opens that arrive during a batch are queued
    // too. Paths and failures append in arrival order and later load as one batch.
    if (m_owner->isSheetUp()) {
        m_pendingPaths += paths;
        m_pendingUnusable += unusable;
        return;
    }
    m_owner->iCurInsertIndex = index;
    loadMediasWithPaths(paths, index, unusable);
}

void MediaLoadingCtl::loadMediasWithPaths(const QStringList& paths, int index,
                                          const QList<KTMediaAddFailure>& unusable)
{
    // The output names of every item already in the list go to the adder as names in use.
    QStringList taken;
    for (const KTMediaPtr& item : m_owner->aryMedias()->medias())
        taken << item->strOutFileName();
    auto* adder = new KTMediaAdder;
    // Each adder keeps its own target row, so overlapping batches insert where each was aimed.
    m_batches.insert(adder, index);
    connect(adder, &KTMediaAdder::progressChanged, this, [this](double fraction) {
        qCDebug(lcMainWnd) << "progress:" << fraction;
        if (wndProgress)
            wndProgress->setValue(int(fraction * 1000));
    });
    connect(adder, &KTMediaAdder::finished, this,
            [this, adder](const QList<KTMediaPtr>& added, const QList<KTMediaAddFailure>& failures) {
                // The captured adder tells batchFinished which entry of m_batches this result
                // belongs to.
                batchFinished(adder, added, failures);
            });
    // The sheet goes up before the work starts, so isSheetUp is already true and any new opens are
    // queued.
    showLoadingSheet();
    adder->addPathsInBackground(paths, taken, unusable);
}

void MediaLoadingCtl::showLoadingSheet()
{
    // One dialog serves every overlapping batch. Turning off auto close and auto reset means
    // reaching 1000 neither hides nor resets it, so only closeLoadingSheetIfDone closes it. A
    // minimum duration of 0 shows it at once.
    if (!wndProgress) {
        wndProgress = new QProgressDialog(windowText("Loading files..."), windowText("Cancel"), 0, 1000, m_owner);
        wndProgress->setObjectName(QStringLiteral("wndProgress"));
        wndProgress->setWindowModality(Qt::WindowModal);
        wndProgress->setMinimumDuration(0);
        wndProgress->setAutoClose(false);
        wndProgress->setAutoReset(false);
        connect(wndProgress, &QProgressDialog::canceled, this, &MediaLoadingCtl::cancelLoadMedias);
    }
    // A new batch resets the bar to 0, even while an earlier batch is still running.
    wndProgress->setValue(0);
    wndProgress->open();
    Q_EMIT loadingSheetChanged();
}

void MediaLoadingCtl::cancelLoadMedias()
{
    // Cancels every batch in flight, not just the latest one.
    for (KTMediaAdder* adder : m_batches.keys())
        adder->cancel();
}

void MediaLoadingCtl::batchFinished(KTMediaAdder* adder, const QList<KTMediaPtr>& added,
                                    const QList<KTMediaAddFailure>& failures)
{
    qCDebug(lcMainWnd) << "load finished";
    for (const QString& folder : adder->walkedFolders())
        Q_EMIT folderAdded(folder);
    // take removes the batch, so the sheet can close once none remain. The row is clamped to the
    // current count because the list may shrink while loading: a target of 8 with 5 items inserts
    // at 5.
    const int index = std::clamp(m_batches.take(adder), 0, m_owner->mediasCount());
    // The adder is still emitting the signal that brought us here, so it is deleted later rather
    // than now.
    adder->deleteLater();
    if (!added.isEmpty())
        m_owner->aryMedias()->insertMediasAtIndex(added, index);
    closeLoadingSheetIfDone();

    if (!failures.isEmpty()) {
        QStringList names, details;
        for (const KTMediaAddFailure& f : failures) {
            names << QFileInfo(f.path).fileName();
            details << QStringLiteral("%1: %2").arg(f.path, f.reason);
        }
        // The alert names the first few; the log keeps every one, in one entry.
        if (AlertPresenter::listCut(details)) {
            qCWarning(lcMainWnd).noquote() << QStringLiteral("%1 files could not be loaded:\n%2")
                                                  .arg(QString::number(failures.size()),
                                                       details.join(QLatin1Char('\n')));
        } else {
            qCDebug(lcMainWnd) << "failed array :" << names;
            for (const QString& line : std::as_const(details))
                qCDebug(lcMainWnd).noquote() << "load failed:" << line;
        }
        AlertPresenter::Alert alert;
        alert.title = windowText("Following file(s) load failed!");
        alert.text = AlertPresenter::listedItems(names);
        alert.details = AlertPresenter::listedItems(details);
        alert.buttons = {windowText("OK")};
        // Without an alert presenter, the failures are only logged.
        if (AlertPresenter* alerts = m_owner->services().alerts)
            alerts->present(m_owner, alert);
    }
    // Runs after the insertion so the window reflects the new items.
    m_owner->notifyContentChange();
    // Comes last, so queued paths start only after this batch's sheet has had the chance to close.
    loadPendingPaths();
}

void MediaLoadingCtl::closeLoadingSheetIfDone()
{
    if (!m_batches.isEmpty() || !wndProgress)
        return;
    wndProgress->setValue(1000);
    wndProgress->close();
    wndProgress->deleteLater();
    wndProgress = nullptr;
    Q_EMIT loadingSheetChanged();
}

void MediaLoadingCtl::loadPendingPaths()
{
    // Returns while any sheet is up, including the loading sheet of batches still running.
    if ((m_pendingPaths.isEmpty() && m_pendingUnusable.isEmpty()) || m_owner->isSheetUp())
        return;
    // The queue is emptied before the load starts, so paths that arrive during the new batch queue
    // afresh.
    const QStringList paths = std::exchange(m_pendingPaths, {});
    // Queued paths always go to the top of the list, whatever index they arrived with.
    m_owner->iCurInsertIndex = 0;
    loadMediasWithPaths(paths, 0, std::exchange(m_pendingUnusable, {}));
}
