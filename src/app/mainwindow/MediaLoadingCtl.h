#pragma once

#include "KTMedia.h"
#include "KTMediaAdder.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

class MainWndController;
class QProgressDialog;

// Adding files to the main window's list: each batch goes in at the insert
// index it started with, a loading sheet shows over the window while any
// batch runs and cancels them all, and the files of a batch that failed are
// named in one alert. Files opened from outside while a sheet is up wait for
// it to close. Main thread only.
class MediaLoadingCtl : public QObject {
    Q_OBJECT
public:
    explicit MediaLoadingCtl(MainWndController* owner);
    // Batches still loading stop here; their items are dropped.
    ~MediaLoadingCtl() override;

    // Dropped while the full-screen preview hides the window; held while a
    // sheet is up. unusable are names that could not be carried (see
    // KTMediaAdder::carriedPaths): they are listed among the batch's failures.
    void loadFromDockWithPaths(const QStringList& paths, int index, const QList<KTMediaAddFailure>& unusable = {});
    void loadMediasWithPaths(const QStringList& paths, int index, const QList<KTMediaAddFailure>& unusable = {});
    void cancelLoadMedias();
    // Loads the files that waited, unless a sheet is still up.
    void loadPendingPaths();
    bool isLoading() const { return !m_batches.isEmpty(); }

Q_SIGNALS:
    // The loading sheet opened or closed.
    void loadingSheetChanged();
    // A folder was walked while adding files.
    void folderAdded(const QString& folder);

private:
    void batchFinished(KTMediaAdder* adder, const QList<KTMediaPtr>& added,
                       const QList<KTMediaAddFailure>& failures);
    void showLoadingSheet();
    void closeLoadingSheetIfDone();

    MainWndController* m_owner;
    QPointer<QProgressDialog> wndProgress;
    QHash<KTMediaAdder*, int> m_batches; // each batch keeps its own insert index
    QStringList m_pendingPaths;
    QList<KTMediaAddFailure> m_pendingUnusable;
};
