// Probing in process against running ffprobe once per file, over the first
// file, the first 10 files and the whole set of the shared media collection
// (or of a folder given), so that the figure at small batches shows. The
// first batch of one includes the libraries' first use in this process.
// Prints both times and their ratio for each batch.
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
    double ours = 0;
    double theirs = 0;
    int failed = 0;
};

Times measure(const QStringList& files)
{
    Times t;
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files) {
        MVMediaInfoItem item;
        item.setFilePath(file);
        t.failed += MVMediaInfo::dumpMediaInfo(item) ? 0 : 1;
    }
    t.ours = timer.nsecsElapsed() / 1e6;

    timer.restart();
    for (const QString& file : files) {
        QProcess proc;
        proc.setStandardInputFile(QProcess::nullDevice());
        proc.start(QStringLiteral(VELMO_FFPROBE),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                    QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"), file});
        proc.waitForFinished(60000);
        proc.readAll();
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
    int failed = 0;
    for (const qsizetype n : {qsizetype(1), qsizetype(10), files.size()}) {
        const QStringList batch = files.mid(0, n);
        const Times t = measure(batch);
        failed = t.failed;
        std::printf("%4lld files: in process %8.1f ms, ffprobe per file %8.1f ms, ratio (ffprobe / in process) %5.1f%s\n",
                    static_cast<long long>(batch.size()), t.ours, t.theirs, t.ours > 0 ? t.theirs / t.ours : 0.0,
                    t.failed ? qPrintable(QStringLiteral(" (%1 failed in process)").arg(t.failed)) : "");
    }
    return failed == 0 ? 0 : 1;
}
