// Adding files: the media loader over the shared media collection, against a
// loop that runs ffprobe and the same thumbnail command for each file.
// Prints both times and their ratio.
#include "ConvertOperation.h"
#include "GlobalRes.h"
#include "KTMediaLoader.h"
#include "MVMediaInfo.h"
#include "UserDefaults.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {
int runQuietly(const QString& program, const QStringList& args)
{
    QProcess proc;
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(program, args);
    proc.waitForFinished(60000);
    proc.readAll();
    return proc.exitCode();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELMO_MEDIA_DIR);
    const QStringList files = benchMediaFiles(root);
    QTemporaryDir dir;
    UserDefaults::useStoreFile(dir.filePath("settings.ini"));
    UserDefaults::standardUserDefaults().registerDefaults(GlobalRes::registeredDefaults());
    FFMpegInit();

    QList<KTMediaPtr> batch;
    for (const QString& f : files) {
        auto item = KTMedia::create();
        item->setFilePath(f);
        batch << item;
    }
    QElapsedTimer timer;
    timer.start();
    auto loader = KTMediaLoader::create();
    loader->loadMediasWithMediaArray(batch);
    loader->waitUntilDone();
    const double ours = timer.nsecsElapsed() / 1e6;

    const QString ffmpeg = ConvertOperation::ffmpegLaunchPath();
    const QString ffprobe = QStringLiteral(VELMO_FFPROBE);
    const QString grab = dir.filePath("x.jpg");
    timer.restart();
    for (const QString& f : files) {
        runQuietly(ffprobe, {"-v", "error", "-show_format", "-show_streams", f});
        runQuietly(ffmpeg, {"-ss", "02.010", "-i", f, "-vframes", "1", "-update", "1", "-y", grab});
    }
    const double theirs = timer.nsecsElapsed() / 1e6;

    std::printf("files: %lld\n", static_cast<long long>(files.size()));
    std::printf("loader:                      %.1f ms\n", ours);
    std::printf("ffprobe + grab per file:     %.1f ms\n", theirs);
    std::printf("ratio (per-file tools / loader): %.2f\n", ours > 0 ? theirs / ours : 0.0);
    return 0;
}
