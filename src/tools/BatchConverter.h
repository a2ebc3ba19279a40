#pragma once

#include "BatchOptions.h"
#include "ConvertQueue.h"
#include "KTMediaAdder.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

// The whole conversion of velmo-batch: add the files, apply the options,
// convert them on the queue with progress on standard error, and report one
// line per item at the end. Ctrl-C (or a hang-up) cancels everything cleanly.
class BatchConverter : public QObject {
    Q_OBJECT
public:
    explicit BatchConverter(BatchOptions options, QObject* parent = nullptr);
    ~BatchConverter() override;

    // Starts the batch; the application quits with the exit code when done.
    void start();

    // The line that tells how many files of the given folders were left out
    // for their extension.
    static QString skippedFilesNote(int skipped);

private:
    void loaded(const QList<KTMediaPtr>& added, const QList<KTMediaAddFailure>& failures);
    bool applyOptions(const KTMediaPtr& item, QString* error) const;
    void convert();
    void printPlans();
    void printProgress();
    void finish();
    void cancelAll();
    void installInterruptHandler();

    BatchOptions m_options;
    KTMediaAdder m_adder;
    ConvertQueue m_queue;
    QList<KTMediaPtr> m_items;
    QList<KTMediaAddFailure> m_failures;
    // Where outputs went instead of a chosen folder that could not take them.
    QStringList m_folderNotes;
    QTimer m_refresh;
    QSocketNotifier* m_interrupt = nullptr;
    bool m_interrupted = false;
    bool m_finished = false;
    bool m_progressOnTerminal = false;
};
