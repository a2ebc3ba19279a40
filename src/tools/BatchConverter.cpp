/*
 * Runs a whole batch conversion from the command line and ends the application with its exit code.
 * start walks the inputs and hands the files to the adder; the adder's finished signal calls
 * loaded, which applies the options to each item and then either prints the planned argument lists
 * or starts the queue. While the queue runs, a timer prints progress, and the queue's batchEnded
 * signal calls finish, which prints one OK or FAILED line per item and any folder notes, then
 * exits. Interrupt signals reach the event loop through a pipe and cancel both the adder and the
 * queue.
 */
#include "BatchConverter.h"

#include "ConvertArguments.h"
#include "FileHelper.h"
#include "FormatUtils.h"
#include "GlobalFun.h"
#include "GlobalRes.h"
#include "MediaEditRules.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Read end first, write end second; both stay -1 when pipe2 fails, and then the handler is never
// installed.
int g_interruptPipe[2] = {-1, -1};

void onInterrupt(int)
{
    const char byte = 1;
    // Only one byte goes through the pipe, so the real work happens in the event loop outside the
    // signal handler. The write end is non-blocking, so a full pipe drops the byte instead of
    // stalling the handler.
    [[maybe_unused]] ssize_t n = ::write(g_interruptPipe[1], &byte, 1);
}

void printLine(FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fputc('\n', to);
    // Flushing after each line keeps the output in order when standard output and standard error
    // share a terminal or file.
    std::fflush(to);
}

// An argument as a shell would need it, for showing a list to the user.
QString shellQuoted(const QString& arg)
{
    static const QString plain = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=/.,:%@");
    // An empty argument is never safe, so it prints as '' and stays visible as an argument.
    bool safe = !arg.isEmpty();
    for (QChar c : arg)
        safe = safe && plain.contains(c);
    if (safe)
        return arg;
    QString quoted = arg;
    // Each ' closes the quote, adds an escaped quote and opens a new one: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

BatchConverter::BatchConverter(BatchOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // A terminal gets one progress line rewritten in place; a pipe or file gets whole lines
    // instead.
    m_progressOnTerminal = ::isatty(STDERR_FILENO) == 1;
    // A terminal is rewritten twice a second; a log gets a new line every two seconds.
    m_refresh.setInterval(m_progressOnTerminal ? 500 : 2000);
    connect(&m_refresh, &QTimer::timeout, this, &BatchConverter::printProgress);
    m_adder.setMakesThumbnails(false); // nothing here shows them
    connect(&m_adder, &KTMediaAdder::progressChanged, this, [this](double progress) {
        // \r\033[K moves to the start of the line and clears it, so each percentage replaces the
        // one before.
        if (m_progressOnTerminal)
            std::fprintf(stderr, "\r\033[KAdding files: %3.0f%%", progress * 100.0);
    });
    // The adder reports only through this signal: loaded is where the batch goes on after adding.
    connect(&m_adder, &KTMediaAdder::finished, this, &BatchConverter::loaded);
    // finish guards itself, so it does not matter that loaded may already have called it.
    connect(&m_queue, &ConvertQueue::batchEnded, this, &BatchConverter::finish);
}

BatchConverter::~BatchConverter() = default;

void BatchConverter::installInterruptHandler()
{
    if (::pipe2(g_interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // The notifier wakes the event loop whenever the handler has written to the pipe.
    m_interrupt = new QSocketNotifier(g_interruptPipe[0], QSocketNotifier::Read, this);
    connect(m_interrupt, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        // The read end is non-blocking, so this loop empties the pipe and then stops instead of
        // waiting; several signals that arrive at once cause one wake-up.
        while (::read(g_interruptPipe[0], buf, sizeof buf) > 0) {
        }
        // Only the first signal cancels and prints; later ones only drain the pipe.
        if (!m_interrupted) {
            m_interrupted = true;
            printLine(stderr, QStringLiteral("\nCancelling..."));
            cancelAll();
        }
    });
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupted instead of letting them fail
    // with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

QString BatchConverter::skippedFilesNote(int skipped)
{
    return QStringLiteral("Skipped %1 file(s) in the folders: their extensions are not among those a folder gives "
                          "(see --help); name such a file to convert it.")
        .arg(skipped);
}

void BatchConverter::start()
{
    // Installed before any file is added, so an interrupt while the folders are walked already
    // cancels.
    installInterruptHandler();
    // The folders are walked here, to count what they leave out; the adder
    // then takes the files as they are.
    QList<KTMediaAddFailure> unusable;
    int skipped = 0;
    // skipped counts the files of folders left out for their extension; the ones that cannot be
    // used come back in unusable and go on to the adder as failures.
    const QStringList files = KTMediaAdder::collectFiles(m_options.inputs, &unusable, nullptr, &skipped);
    // The returned count is only printed; the added items arrive later, through loaded.
    const int count = m_adder.addPaths(files, {}, unusable);
    printLine(stderr, QStringLiteral("Adding %1 file(s)...").arg(count));
    if (skipped > 0)
        printLine(stderr, skippedFilesNote(skipped));
}

void BatchConverter::loaded(const QList<KTMediaPtr>& added, const QList<KTMediaAddFailure>& failures)
{
    if (m_progressOnTerminal)
        std::fprintf(stderr, "\r\033[K");
    // Names rejected on the command line are reported alongside the adder's failures.
    m_failures = m_options.unusableInputs + failures;
    // m_finished is set before the early exit, so a later batchEnded cannot print a second report.
    if (added.isEmpty() && m_failures.isEmpty()) {
        printLine(stderr, QStringLiteral("velmo-batch: no media files were found"));
        m_finished = true;
        QCoreApplication::exit(1);
        return;
    }
    // An item whose options do not apply becomes a FAILED line and is left off the queue.
    for (const KTMediaPtr& item : added) {
        QString error;
        if (applyOptions(item, &error))
            m_items << item;
        else
            m_failures.append({GlobalFun::printablePath(item->filePath()), error});
    }
    // When cancelled or left with nothing to convert, finish still prints the failures collected
    // so far.
    if (m_interrupted || m_items.isEmpty()) {
        finish();
        return;
    }
    if (m_options.dryRun) {
        printPlans();
        finish();
        return;
    }
    convert();
}

bool BatchConverter::applyOptions(const KTMediaPtr& item, QString* error) const
{
    if (!m_options.profile.isEmpty())
        FormatUtils::sharedInstance()->fillMediaWithFmtName(item, m_options.profile);
    // Trim length is dereferenced without a check: the command line sets start and length
    // together.
    if (m_options.trimStart && !MediaEditRules::setTrim(*item, *m_options.trimStart, *m_options.trimLength, error))
        return false;
    // Crop applies only to video items; others pass through uncropped, without an error.
    if (m_options.crop && item->eumMediaType() == MVMediaTypeVideo
        && !MediaEditRules::setCrop(*item, *m_options.crop, error))
        return false;
    if (m_options.aspect)
        item->setAspectOption(*m_options.aspect);
    if (!m_options.watermark.isEmpty()) {
        item->setWaterMarkType(0);
        item->setWaterMartText(m_options.watermark);
    }
    return true;
}

void BatchConverter::printPlans()
{
    // Set once any listed item carries a watermark and writes video, so the note at the end is
    // printed at most once.
    bool drawsWatermark = false;
    for (const KTMediaPtr& item : std::as_const(m_items)) {
        ConvertOperation job(item);
        job.setOutPutDir(m_options.outDir);
        QString error;
        // An item whose arguments cannot be planned is reported as failed, like a failed
        // conversion.
        const auto args = job.plannedArguments(&error);
        if (!args) {
            m_failures.append({GlobalFun::printablePath(item->filePath()), error});
            continue;
        }
        drawsWatermark = drawsWatermark || (item->hasWaterMark() && !ConvertArguments::writesNoVideo(*item));
        QStringList shown;
        for (const QString& a : *args)
            shown << shellQuoted(a);
        // The plans go to standard output, one item a line, so they can be collected apart from
        // the progress on standard error.
        printLine(stdout, shown.join(QLatin1Char(' ')));
    }
    // The watermark's picture is drawn into the process's private folder
    // only for a conversion, and the folder goes when the process ends: the
    // list shows what would run, it cannot be run as printed. (A comment
    // line, so a shell reading the list passes over it.)
    if (drawsWatermark)
        printLine(stdout, QStringLiteral("# NOTE the watermark picture (movie=) is drawn only when converting, into "
                                         "the temporary folder %1, which is removed when velmo-batch ends: the "
                                         "commands above cannot be run as printed.")
                              .arg(GlobalFun::printablePath(FileHelper::getTemporaryPath())));
    m_items.clear();
}

void BatchConverter::convert()
{
    int jobs = m_options.jobs;
    // The command line leaves jobs at 0 unless --jobs gives 1 or more, so 0 means the settings
    // decide.
    if (jobs <= 0)
        jobs = GlobalRes::maxConvertNum();
    m_queue.setMaxConcurrentOperationCount(jobs);
    m_queue.setOutPutDir(m_options.outDir);
    // Notes are written only when no --out is given; an explicit folder was already checked as
    // writable.
    if (m_options.outDir.isEmpty()) {
        // The folders of the settings; a choice that cannot take the files
        // gives way to the default folder, and the last lines say so.
        bool video = false, audio = false;
        // Items whose destination is audio only count as audio; all others count as video.
        for (const KTMediaPtr& item : std::as_const(m_items))
            (item->eumDestFmtType() == KTDestFmtTypeAudioOnly ? audio : video) = true;
        for (const auto& [kind, key, used] : {std::tuple{"video", SettingsKeys::AppVideoOutputFolderKey, video},
                                              std::tuple{"audio", SettingsKeys::AppAudioOutputFolderKey, audio}}) {
            const GlobalRes::OutputFolder out = GlobalRes::outputFolder(key);
            // No note when no item of that kind exists, or when the chosen folder has no fault.
            if (!used || out.fault == GlobalRes::FolderFault::None)
                continue;
            // The fallback folder is made before the queue starts writing into it.
            GlobalFun::MakeSureFolderExsist(out.folder);
            m_folderNotes << QStringLiteral("NOTE the %1 files are in %2, since the chosen folder %3 %4")
                                 .arg(QLatin1String(kind), GlobalFun::printablePath(out.folder),
                                      GlobalFun::printablePath(out.chosen), GlobalRes::folderFaultText(out.fault));
        }
    }
    m_queue.startBatch(m_items);
    m_refresh.start();
}

void BatchConverter::printProgress()
{
    int done = 0;
    QStringList running;
    const QList<KTMediaPtr> items = m_queue.medias();
    for (const KTMediaPtr& item : items) {
        // Finished and cancelled items count as done, and the active states are listed; all other
        // states count in neither.
        const int state = item->eumCvtState();
        if (state == KTStateFinished || state == KTStateCancelled) {
            ++done;
        } else if (state == KTStateConverting || state == KTStatePaused || state == KTStateAddingToITunes) {
            // One substitution for all: a name may hold "%1" itself.
            running << QStringLiteral("%1.%2 %3% (%4)")
                           .arg(GlobalFun::printablePath(item->strOutFileName()), item->strOutFileExt(),
                                QString::number(double(item->dProgress()), 'f', 0),
                                GlobalFun::getEstimateStrBySecond(item->dLeftTime()));
        }
    }
    // For example: [3/10 done] clip.mp4 42% (…). The names go in last, so a % sign inside them is
    // never replaced.
    const QString line = QStringLiteral("[%1/%2 done] %3").arg(done).arg(items.size()).arg(running.join(QLatin1String(" | ")));
    if (m_progressOnTerminal)
        std::fprintf(stderr, "\r\033[K%s", line.toUtf8().constData());
    else
        printLine(stderr, line);
}

void BatchConverter::cancelAll()
{
    // Both are cancelled, because the signal may come while files are still being added or while
    // they convert.
    m_adder.cancel();
    m_queue.cancelAll();
}

void BatchConverter::finish()
{
    // Both loaded and the queue's batchEnded lead here, so the report is printed only once.
    if (m_finished)
        return;
    m_finished = true;
    m_refresh.stop();
    QCoreApplication::processEvents(); // playlist hand-offs the jobs posted
    if (m_progressOnTerminal)
        std::fprintf(stderr, "\r\033[K");

    // The failure count starts with the adder and option failures; each job that did not finish,
    // cancelled ones included, adds one.
    int failures = int(m_failures.size());
    for (const KTMediaAddFailure& f : std::as_const(m_failures))
        printLine(stdout, QStringLiteral("FAILED %1: %2").arg(f.path, GlobalFun::printablePath(f.reason)));
    const QList<ConvertOperation*> jobs = m_queue.operations();
    for (const ConvertOperation* job : jobs) {
        const KTMediaPtr item = job->mediaToConvert();
        const QString source = GlobalFun::printablePath(item->filePath());
        // Only the finished state counts as OK; every other state prints that job's failure
        // reason.
        if (item->eumCvtState() == KTStateFinished) {
            printLine(stdout, QStringLiteral("OK %1 -> %2").arg(source, GlobalFun::printablePath(job->outputPath())));
        } else {
            ++failures;
            printLine(stdout, QStringLiteral("FAILED %1: %2").arg(source, GlobalFun::printablePath(job->failureReason())));
        }
    }
    // The folder notes come last, after every item's line.
    for (const QString& note : std::as_const(m_folderNotes))
        printLine(stdout, note);
    // 130 after any of the caught signals, even when every item finished; otherwise 1 if anything
    // failed and 0 when all succeeded.
    QCoreApplication::exit(m_interrupted ? 130 : (failures ? 1 : 0));
}
