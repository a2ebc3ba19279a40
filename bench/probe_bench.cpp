// Probing against running ffprobe once per file, over the first file, the
// first 10 files and the whole set of the shared media collection (or of a
// folder given), so that the figure at small batches shows. Only files a user
// would probe are taken: those whose extension the application accepts (not
// notes, scripts or tables beside them). Two figures for ours: the command a
// user runs (`velmo-batch --probe` over the batch, one whole process with its
// start) and the probe in this process (the libraries' first use is in the
// batch of one). Prints for each batch the wall time and the CPU of each
// side's whole process tree (user and system, children included) with the
// ratios, and names every file ffprobe reads that the probe in process
// refuses.
//
//   build/bin/bench_probe [folder of media]
#include "GlobalFun.h"
#include "MVMediaInfo.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

namespace {

struct Times {
    double ours = 0;    // in process, ms
    double command = 0; // velmo-batch --probe, ms
    double theirs = 0;  // ffprobe per file, ms
    // CPU seconds of each side's whole process tree.
    double oursCpu = 0, commandCpu = 0, theirsCpu = 0;
    QStringList failed; // in process, while ffprobe read them
};

Times measure(const QStringList& files)
{
    Times t;
    QStringList refused;
    QElapsedTimer timer;
    timer.start();
    double cpu = cpuSeconds(RUSAGE_SELF);
    for (const QString& file : files) {
        MVMediaInfoItem item;
        item.setFilePath(file);
        if (!MVMediaInfo::dumpMediaInfo(item))
            refused << file;
    }
    t.ours = timer.nsecsElapsed() / 1e6;
    t.oursCpu = cpuSeconds(RUSAGE_SELF) - cpu;

    timer.restart();
    cpu = cpuSeconds(RUSAGE_CHILDREN);
    {
        QProcess proc;
        proc.setStandardInputFile(QProcess::nullDevice());
        proc.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velmo-batch"),
                   QStringList{QStringLiteral("--probe")} + files);
        proc.waitForFinished(600000);
        proc.readAll();
    }
    t.command = timer.nsecsElapsed() / 1e6;
    t.commandCpu = cpuSeconds(RUSAGE_CHILDREN) - cpu;

    timer.restart();
    cpu = cpuSeconds(RUSAGE_CHILDREN);
    for (const QString& file : files) {
        QProcess proc;
        proc.setStandardInputFile(QProcess::nullDevice());
        proc.start(QStringLiteral(VELMO_FFPROBE),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                    QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"), file});
        proc.waitForFinished(60000);
        proc.readAll();
        if (refused.contains(file) && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0)
            t.failed << file;
    }
    t.theirs = timer.nsecsElapsed() / 1e6;
    t.theirsCpu = cpuSeconds(RUSAGE_CHILDREN) - cpu;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELMO_MEDIA_DIR);
    const QStringList files = benchMediaFiles(root, GlobalFun::getSupportedFmts());
    if (files.isEmpty()) {
        std::fprintf(stderr, "no media files under %s\n", qPrintable(root));
        return 1;
    }
    const qsizetype others = benchMediaFiles(root).size() - files.size();
    std::printf("%lld media files under %s (%lld other files left out); load %s\n",
                static_cast<long long>(files.size()), qPrintable(root), static_cast<long long>(others),
                loadAverage().constData());

    FFMpegInit();
    bool failed = false;
    for (const qsizetype n : {qsizetype(1), qsizetype(10), files.size()}) {
        const QStringList batch = files.mid(0, n);
        const Times t = measure(batch);
        std::printf("%4lld files, wall: ffprobe per file %8.1f ms; velmo-batch --probe %8.1f ms, ratio %5.1f; "
                    "in process %8.1f ms, ratio %5.1f\n",
                    static_cast<long long>(batch.size()), t.theirs, t.command,
                    t.command > 0 ? t.theirs / t.command : 0.0, t.ours, t.ours > 0 ? t.theirs / t.ours : 0.0);
        std::printf("%4lld files, CPU:  ffprobe per file %8.1f ms; velmo-batch --probe %8.1f ms, ratio %5.1f; "
                    "in process %8.1f ms, ratio %5.1f\n",
                    static_cast<long long>(batch.size()), t.theirsCpu * 1e3, t.commandCpu * 1e3,
                    t.commandCpu > 0 ? t.theirsCpu / t.commandCpu : 0.0, t.oursCpu * 1e3,
                    t.oursCpu > 0 ? t.theirsCpu / t.oursCpu : 0.0);
        for (const QString& file : t.failed)
            std::printf("      read by ffprobe, refused in process: %s\n", qPrintable(file));
        failed = failed || !t.failed.isEmpty();
    }
    return failed ? 1 : 0;
}
