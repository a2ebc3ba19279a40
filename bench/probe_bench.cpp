// Probing every file of the shared media collection in-process, against
// running ffprobe once per file. Prints both times and their ratio.
#include "MVMediaInfo.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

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
    QElapsedTimer timer;
    timer.start();
    int failed = 0;
    for (const QString& file : files) {
        MVMediaInfoItem item;
        item.setFilePath(file);
        failed += MVMediaInfo::dumpMediaInfo(item) ? 0 : 1;
    }
    const double ours = timer.nsecsElapsed() / 1e6;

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
    const double theirs = timer.nsecsElapsed() / 1e6;

    std::printf("files: %lld (failed in-process: %d)\n", static_cast<long long>(files.size()), failed);
    std::printf("in-process probing: %.1f ms\n", ours);
    std::printf("ffprobe per file:   %.1f ms\n", theirs);
    std::printf("ratio (ffprobe / in-process): %.1f\n", ours > 0 ? theirs / ours : 0.0);
    return failed == 0 ? 0 : 1;
}
