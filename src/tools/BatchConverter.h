#pragma once

#include "BatchOptions.h"
#include "ConvertOperation.h"
#include "KTMediaLoader.h"

#include <QObject>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <vector>

// The whole conversion of velmo-batch: add the files, load them, apply the
// options, convert them on the queue with progress on standard error, and
// report one line per item at the end. Ctrl-C cancels everything cleanly.
class BatchConverter : public QObject, public KTMediaLoaderDelegate {
    Q_OBJECT
public:
    explicit BatchConverter(BatchOptions options, QObject* parent = nullptr);
    ~BatchConverter() override;

    // Starts the batch; the application quits with the exit code when done.
    void start();

    void mediaLoaderDidReceiveProgress(KTMediaLoader* loader, double progress) override;
    void mediaLoaderDidCompleteLoadMediasFailedIndex(const QList<KTMediaPtr>& medias,
                                                     const std::optional<QList<int>>& failedIndex) override;

private:
    struct Failure {
        QString file;
        QString reason;
    };

    void loaded(const QList<KTMediaPtr>& medias, const QList<int>& failed);
    bool applyOptions(const KTMediaPtr& item, QString* error) const;
    void convert();
    void printProgress();
    void checkDone();
    void finish();
    void cancelAll();
    void installInterruptHandler();

    BatchOptions m_options;
    std::shared_ptr<KTMediaLoader> m_loader;
    QList<KTMediaPtr> m_items;
    QList<Failure> m_failures;
    std::vector<std::unique_ptr<ConvertOperation>> m_jobs;
    QThreadPool m_queue;
    QTimer m_refresh;
    QTimer m_doneCheck;
    QSocketNotifier* m_interrupt = nullptr;
    bool m_interrupted = false;
    bool m_finished = false;
    bool m_progressOnTerminal = false;
};
