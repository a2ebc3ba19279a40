// Adding files: the media loader against a loop that runs ffprobe and one
// ffmpeg thumbnail grab per file, over files made at bench time
// (VariedMedia.h: many containers, codecs, sizes and lengths, some shorter
// than the thumbnail's position, some sound only).
//
// Both sides do the same work: every file is probed, and every video that
// lasts past the thumbnail's 2.01 s gets a picture at most 256 pixels on its
// long side (the loop reads that from ffprobe's answer, the loader from its
// own probe; the loop reads its grab file back as the loader's old road
// did). Prints the wall and CPU time of each side, the pictures and child
// processes of each, the ratio of their wall times, and the memory the
// loaded items hold, per item. Verdict: at least 10 times faster and at
// most 80 KB an item.
//
//   build/bin/bench_loader [number of files, default 1000] [folder of media to use instead]
#include "ConvertOperation.h"
#include "GlobalRes.h"
#include "KTMediaLoader.h"
#include "MVMediaInfo.h"
#include "UserDefaults.h"

#include "BenchSupport.h"
#include "VariedMedia.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kDefaultFiles = 1000;
constexpr double kGoalRatio = 10.0;
constexpr double kGoalBytesPerItem = 80 * 1024;

QByteArray runQuietly(const QString& program, const QStringList& args)
{
    QProcess proc;
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.start(program, args);
    proc.waitForFinished(60000);
    return proc.readAllStandardOutput();
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Bytes the allocator has handed out and not taken back, all arenas.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

QList<KTMediaPtr> itemsFor(const QStringList& files)
{
    QList<KTMediaPtr> batch;
    for (const QString& f : files) {
        auto item = KTMedia::create();
        item->setFilePath(f);
        batch << item;
    }
    return batch;
}

// The loop's probe of one file: whether it is a video worth a grab, by the
// loader's rule (a video stream that is no cover art, not known to end
// before the grab's position).
bool wantsGrab(const QByteArray& ffprobeJson)
{
    const QJsonObject probe = QJsonDocument::fromJson(ffprobeJson).object();
    bool video = false;
    for (const QJsonValue& v : probe.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject st = v.toObject();
        const bool cover = st.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt();
        video = video || (st.value(QStringLiteral("codec_type")).toString() == QLatin1String("video") && !cover);
    }
    const double duration = probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    return video && !(duration > 0 && duration < KTMediaLoader::kGrabPosition);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultFiles;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    UserDefaults::useStoreFile(dir.filePath("settings.ini"));
    UserDefaults::standardUserDefaults().registerDefaults(GlobalRes::registeredDefaults());
    FFMpegInit();
    const QString ffmpeg = ConvertOperation::ffmpegLaunchPath();
    const QString ffprobe = QStringLiteral(VELMO_FFPROBE);

    QStringList files;
    if (argc > 2) {
        files = benchMediaFiles(QString::fromLocal8Bit(argv[2]));
    } else {
        std::fprintf(stderr, "making %d varied files...\n", count);
        files = makeVariedMedia(dir.filePath("media"), count, ffmpeg);
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no media to load\n");
        return 1;
    }

    // One-time costs (the profile catalogue, the shared audio icon, the
    // libraries' tables) are paid by a first small batch, not counted.
    {
        auto warm = KTMediaLoader::create();
        warm->loadMediasWithMediaArray(itemsFor(files.mid(0, 40)));
        warm->waitUntilDone();
    }

    malloc_trim(0);
    const double heapBefore = heapInUse();
    const double childCpuBefore = cpuSeconds(RUSAGE_CHILDREN), selfCpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    QList<KTMediaPtr> batch = itemsFor(files);
    {
        auto loader = KTMediaLoader::create();
        loader->loadMediasWithMediaArray(batch);
        loader->waitUntilDone();
    }
    const double ours = timer.nsecsElapsed() / 1e6;
    const double oursCpu = cpuSeconds(RUSAGE_SELF) - selfCpuBefore;
    const double oursChildCpu = cpuSeconds(RUSAGE_CHILDREN) - childCpuBefore;
    malloc_trim(0);
    const double perItem = (heapInUse() - heapBefore) / double(batch.size());
    int ourPictures = 0, icons = 0;
    double thumbnailBytes = 0;
    for (const KTMediaPtr& item : std::as_const(batch)) {
        const QImage thumb = item->imgThumbnail();
        if (thumb.isNull())
            continue;
        if (item->eumMediaType() == 1) {
            ++icons;
        } else {
            ++ourPictures;
            thumbnailBytes += double(thumb.sizeInBytes());
        }
    }

    const QString grab = dir.filePath("x.jpg");
    int theirPictures = 0, processes = 0;
    const double refChildBefore = cpuSeconds(RUSAGE_CHILDREN), refSelfBefore = cpuSeconds(RUSAGE_SELF);
    timer.restart();
    for (const QString& f : files) {
        const QByteArray probe = runQuietly(ffprobe, {"-v", "error", "-print_format", "json", "-show_format",
                                                      "-show_streams", f});
        ++processes;
        if (!wantsGrab(probe))
            continue;
        runQuietly(ffmpeg, {"-v", "error", "-ss", "02.010", "-i", f, "-vframes", "1", "-update", "1", "-y", grab});
        ++processes;
        QImageReader reader(grab);
        const QSize size = reader.size();
        const int side = KTMediaLoader::kThumbnailMaxSide;
        if (size.isValid() && (size.width() > side || size.height() > side))
            reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
        if (!reader.read().isNull())
            ++theirPictures;
        QFile::remove(grab);
    }
    const double theirs = timer.nsecsElapsed() / 1e6;
    const double theirCpu = cpuSeconds(RUSAGE_CHILDREN) - refChildBefore + cpuSeconds(RUSAGE_SELF) - refSelfBefore;

    const double ratio = ours > 0 ? theirs / ours : 0.0;
    std::printf("files: %lld\n", static_cast<long long>(files.size()));
    std::printf("loader:                  %9.1f ms wall, %7.2f s CPU, %d video pictures, %d sound icons, "
                "0 child processes (children's CPU %.2f s)\n",
                ours, oursCpu, ourPictures, icons, oursChildCpu);
    std::printf("ffprobe + grab per file: %9.1f ms wall, %7.2f s CPU, %d video pictures, %d child processes\n", theirs,
                theirCpu, theirPictures, processes);
    std::printf("ratio (per-file tools / loader): %.2f wall, %.2f CPU\n", ratio, oursCpu > 0 ? theirCpu / oursCpu : 0.0);
    std::printf("memory the loaded items hold: %.1f KB an item (heap in use after the batch, less before); "
                "video pictures %.1f KB each on average\n",
                perItem / 1024, ourPictures ? thumbnailBytes / ourPictures / 1024 : 0.0);
    const bool fast = ratio >= kGoalRatio, small = perItem <= kGoalBytesPerItem;
    const bool same = ourPictures == theirPictures;
    std::printf("%s: %.1f times faster (goal %.0f), %.1f KB an item (goal %.0f), pictures %s\n",
                fast && small && same ? "PASS" : "FAIL", ratio, kGoalRatio, perItem / 1024, kGoalBytesPerItem / 1024,
                same ? "alike" : "differ");
    return 0;
}
