// Probing against running ffprobe once per file, over the first file, the
// first 10 files and the whole set of the shared media collection (or of a
// folder given), so that the figure at small batches shows. Two figures for
// ours: the command a user runs (`velmo-batch --probe` over the batch, one
// whole process with its start) and the probe in this process (the
// libraries' first use is in the batch of one). Prints the times and the
// ratios for each batch, and names every file ffprobe reads that the probe
// in process refuses.
//
//   build/bin/bench_probe [folder of media]
#include "MVMediaInfo.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

namespace {

struct Times {
    double ours = 0;    // in process
    double command = 0; // velmo-batch --probe
    double theirs = 0;
    QStringList failed; // in process, while ffprobe read them
};

Times measure(const QStringList& files)
{
    Times t;
    QStringList refused;
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files) {
        MVMediaInfoItem item;
        item.setFilePath(file);
        if (!MVMediaInfo::dumpMediaInfo(item))
            refused << file;
    }
    t.ours = timer.nsecsElapsed() / 1e6;

    timer.restart();
    {
        QProcess proc;
        proc.setStandardInputFile(QProcess::nullDevice());
        proc.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velmo-batch"),
                   QStringList{QStringLiteral("--probe")} + files);
        proc.waitForFinished(600000);
        proc.readAll();
    }
    t.command = timer.nsecsElapsed() / 1e6;

    timer.restart();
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
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELMO_MEDIA_DIR);
    const QStringList files = benchMediaFiles(root);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no media files under %s\n", qPrintable(root));
        return 1;
    }

    FFMpegInit();
    bool failed = false;
    for (const qsizetype n : {qsizetype(1), qsizetype(10), files.size()}) {
        const QStringList batch = files.mid(0, n);
        const Times t = measure(batch);
        std::printf("%4lld files: ffprobe per file %8.1f ms; velmo-batch --probe %8.1f ms, ratio %5.1f; "
                    "in process %8.1f ms, ratio %5.1f\n",
                    static_cast<long long>(batch.size()), t.theirs, t.command,
                    t.command > 0 ? t.theirs / t.command : 0.0, t.ours, t.ours > 0 ? t.theirs / t.ours : 0.0);
        for (const QString& file : t.failed)
            std::printf("      read by ffprobe, refused in process: %s\n", qPrintable(file));
        failed = failed || !t.failed.isEmpty();
    }
    return failed ? 1 : 0;
}
