#include "BatchConverter.h"

#include "FormatUtils.h"
#include "GlobalFun.h"
#include "MVMediaInfo.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_interruptPipe[2] = {-1, -1};

void onInterrupt(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_interruptPipe[1], &byte, 1);
}

void printLine(FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// An argument as a shell would need it, for showing a list to the user.
QString shellQuoted(const QString& arg)
{
    static const QString plain = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=/.,:%@");
    bool safe = !arg.isEmpty();
    for (QChar c : arg)
        safe = safe && plain.contains(c);
    if (safe)
        return arg;
    QString quoted = arg;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

BatchConverter::BatchConverter(BatchOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    m_progressOnTerminal = ::isatty(STDERR_FILENO) == 1;
    m_refresh.setInterval(m_progressOnTerminal ? 500 : 2000);
    connect(&m_refresh, &QTimer::timeout, this, &BatchConverter::printProgress);
    // The end of the batch is noticed quickly; progress is shown less often.
    m_doneCheck.setInterval(50);
    connect(&m_doneCheck, &QTimer::timeout, this, &BatchConverter::checkDone);
}

BatchConverter::~BatchConverter()
{
    if (m_loader) {
        m_loader->setDelegate(nullptr);
        m_loader->cancel();
        m_loader->waitUntilDone();
    }
    for (auto& job : m_jobs)
        job->cancel();
    m_queue.waitForDone();
}

void BatchConverter::installInterruptHandler()
{
    if (::pipe2(g_interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_interrupt = new QSocketNotifier(g_interruptPipe[0], QSocketNotifier::Read, this);
    connect(m_interrupt, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        while (::read(g_interruptPipe[0], buf, sizeof buf) > 0) {
        }
        if (!m_interrupted) {
            m_interrupted = true;
            printLine(stderr, QStringLiteral("\nCancelling..."));
            cancelAll();
        }
    });
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void BatchConverter::start()
{
    installInterruptHandler();

    QStringList files;
    for (const QString& input : m_options.inputs) {
        const QFileInfo info(input);
        if (info.isDir())
            files << GlobalFun::fileListAtDirenctory(info.absoluteFilePath(), GlobalFun::getSupportedFmts());
        else
            files << info.absoluteFilePath();
    }
    if (files.isEmpty()) {
        printLine(stderr, QStringLiteral("velmo-batch: no media files were found"));
        QCoreApplication::exit(1);
        return;
    }

    // Every item gets an output name of its own within the batch.
    QSet<QString> names;
    QList<KTMediaPtr> batch;
    for (const QString& file : files) {
        const QString base = QFileInfo(file).completeBaseName();
        QString name = base;
        for (int n = 1; names.contains(name.toLower()); ++n)
            name = QStringLiteral("%1(%2)").arg(base).arg(n);
        names.insert(name.toLower());
        auto item = KTMedia::create();
        item->setFilePath(file);
        item->setStrOutFileName(name);
        batch << item;
    }
    printLine(stderr, QStringLiteral("Adding %1 file(s)...").arg(batch.size()));
    m_loader = KTMediaLoader::create();
    m_loader->setMakesThumbnails(false); // nothing here shows them
    m_loader->setDelegate(this);
    m_loader->loadMediasWithMediaArray(batch);
}

void BatchConverter::mediaLoaderDidReceiveProgress(KTMediaLoader*, double progress)
{
    if (m_progressOnTerminal)
        std::fprintf(stderr, "\r\033[KAdding files: %3.0f%%", progress * 100.0);
}

void BatchConverter::mediaLoaderDidCompleteLoadMediasFailedIndex(const QList<KTMediaPtr>& medias,
                                                                 const std::optional<QList<int>>& failedIndex)
{
    const QList<int> failed = failedIndex.value_or(QList<int>());
    QMetaObject::invokeMethod(this, [this, medias, failed] { loaded(medias, failed); }, Qt::QueuedConnection);
}

void BatchConverter::loaded(const QList<KTMediaPtr>& medias, const QList<int>& failed)
{
    if (m_progressOnTerminal)
        std::fprintf(stderr, "\r\033[K");
    for (int i = 0; i < medias.size(); ++i) {
        const KTMediaPtr& item = medias[i];
        if (failed.contains(i)) {
            QString error;
            MVMediaInfoItem probe;
            probe.setFilePath(item->filePath());
            MVMediaInfo::dumpMediaInfo(probe, &error);
            m_failures << Failure{item->filePath(), error};
            continue;
        }
        QString error;
        if (!applyOptions(item, &error)) {
            m_failures << Failure{item->filePath(), error};
            continue;
        }
        m_items << item;
    }
    if (m_interrupted || m_items.isEmpty()) {
        finish();
        return;
    }
    convert();
}

bool BatchConverter::applyOptions(const KTMediaPtr& item, QString* error) const
{
    if (!m_options.profile.isEmpty())
        FormatUtils::sharedInstance()->fillMediaWithFmtName(item, m_options.profile);
    if (m_options.trimStart) {
        const double start = *m_options.trimStart;
        if (start >= item->duration()) {
            *error = QStringLiteral("the kept range starts at %1 s, after the end of the file (%2 s)")
                         .arg(start).arg(item->duration());
            return false;
        }
        item->setDTrimStart(item->startTime() + start);
        item->setDTrimLength(std::min(*m_options.trimLength, item->duration() - start));
    }
    if (m_options.crop && item->eumMediaType() == 0) {
        const QRectF crop = *m_options.crop;
        const QRectF picture(0, 0, item->pixWidth(), item->pixHeight());
        if (crop.width() <= 0 || crop.height() <= 0 || !picture.contains(crop)) {
            *error = QStringLiteral("the crop %1,%2,%3,%4 does not fit the %5x%6 picture")
                         .arg(crop.x()).arg(crop.y()).arg(crop.width()).arg(crop.height())
                         .arg(item->pixWidth()).arg(item->pixHeight());
            return false;
        }
        item->setRcCroped(crop);
        item->setEumCropType(3);
    }
    if (m_options.aspect)
        item->setAspectOption(*m_options.aspect);
    if (!m_options.watermark.isEmpty()) {
        item->setWaterMarkType(0);
        item->setWaterMartText(m_options.watermark);
    }
    return true;
}

void BatchConverter::convert()
{
    int jobs = m_options.jobs;
    if (jobs <= 0)
        jobs = int(UserDefaults::standardUserDefaults().integerForKey(QString::fromLatin1(SettingsKeys::AppMaxConvertNumKey)));
    m_queue.setMaxThreadCount(std::max(1, jobs));

    for (const KTMediaPtr& item : std::as_const(m_items)) {
        item->setDProgress(0);
        auto job = std::make_unique<ConvertOperation>(item);
        job->setOutPutDir(m_options.outDir);
        if (m_options.dryRun) {
            QString error;
            const auto args = job->buildArguments(&error, false);
            if (!args) {
                m_failures << Failure{item->filePath(), error};
                continue;
            }
            QStringList shown;
            for (const QString& a : *args)
                shown << shellQuoted(a);
            printLine(stdout, shown.join(QLatin1Char(' ')));
            if (!job->wmResultImagePath().isEmpty())
                QFile::remove(job->wmResultImagePath());
            continue;
        }
        m_jobs.push_back(std::move(job));
    }
    if (m_options.dryRun) {
        m_items.clear();
        finish();
        return;
    }
    for (auto& job : m_jobs)
        m_queue.start(job.get());
    m_refresh.start();
    m_doneCheck.start();
}

void BatchConverter::printProgress()
{
    int done = 0;
    QStringList running;
    for (const auto& job : m_jobs) {
        const KTMediaPtr item = job->mediaToConvert();
        const int state = item->eumCvtState();
        if (state == KTStateFinished || state == KTStateCancelled) {
            ++done;
        } else if (state == KTStateConverting || state == KTStatePaused || state == KTStateAddingToITunes) {
            running << QStringLiteral("%1.%2 %3% (%4)")
                           .arg(item->strOutFileName(), item->strOutFileExt())
                           .arg(std::clamp(double(item->dProgress()), 0.0, 100.0), 0, 'f', 0)
                           .arg(GlobalFun::getEstimateStrBySecond(item->dLeftTime()));
        }
    }
    const QString line = QStringLiteral("[%1/%2 done] %3").arg(done).arg(m_jobs.size()).arg(running.join(QLatin1String(" | ")));
    if (m_progressOnTerminal)
        std::fprintf(stderr, "\r\033[K%s", line.toUtf8().constData());
    else
        printLine(stderr, line);
}

void BatchConverter::checkDone()
{
    if (m_queue.waitForDone(0))
        finish();
}

void BatchConverter::cancelAll()
{
    if (m_loader)
        m_loader->cancel();
    for (auto& job : m_jobs)
        job->cancel();
}

void BatchConverter::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_refresh.stop();
    m_doneCheck.stop();
    m_queue.waitForDone();
    QCoreApplication::processEvents(); // playlist hand-offs the jobs posted
    if (m_progressOnTerminal)
        std::fprintf(stderr, "\r\033[K");

    int failures = int(m_failures.size());
    for (const Failure& f : std::as_const(m_failures))
        printLine(stdout, QStringLiteral("FAILED %1: %2").arg(f.file, f.reason));
    for (const auto& job : m_jobs) {
        const KTMediaPtr item = job->mediaToConvert();
        if (item->eumCvtState() == KTStateFinished) {
            printLine(stdout, QStringLiteral("OK %1 -> %2").arg(item->filePath(), job->outputPath()));
        } else {
            ++failures;
            printLine(stdout, QStringLiteral("FAILED %1: %2").arg(item->filePath(), job->failureReason()));
        }
    }
    QCoreApplication::exit(m_interrupted ? 130 : (failures ? 1 : 0));
}
