// Adding files: the media loader against a loop that runs ffprobe and one
// ffmpeg thumbnail grab per file, over files made at bench time
// (VariedMedia.h: many containers, codecs, sizes and lengths, some shorter
// than the thumbnail's position, some sound only).
//
// Both sides do the same work: every file is probed, and every video that
// lasts past the thumbnail's 2.01 s gets a picture of the size the window
// makes (KTMediaLoader::thumbnailMaxSide() pixels on its long side at the
// window's one pixel a point offscreen; the loop reads whether to grab from
// ffprobe's answer, the loader from its own probe; the loop's grab scales in
// ffmpeg and nothing is decoded back). The loader reads several
// files at once, so the loop is timed twice: one file after another, and
// with as many files at once as the loader has workers.
//
// Memory is what the system shows, with nothing handed back by the bench on
// its own, the fixed cost of the first load (paid once: the profile
// catalogue, the libraries' tables, the pools) apart from the cost an item:
// the application's own window (the goal) gets a first small batch, then the
// rest, each handed on by a second launch; the fixed cost is the first
// batch's growth less its items at the later rate, the cost an item the
// growth over the rest per item. Beside it the same for this process: its
// size after a first small batch (whose items are gone again), and after the
// whole batch.
//
// Prints the wall and CPU time of each side, the pictures and child processes
// of each, the ratios of their wall times and the memory. Verdict: at least
// 10 times faster than the loop one file after another, and at most 80 KB an
// item beyond the fixed cost.
//
//   build/bin/bench_loader [number of files, default 1000] [folder of media to use instead]
#include "AllocatorTuning.h"
#include "ConvertOperation.h"
#include "GlobalFun.h"
#include "GlobalRes.h"
#include "KTMediaLoader.h"
#include "MVMediaInfo.h"
#include "UserDefaults.h"

#include "BenchSupport.h"
#include "VariedMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kDefaultFiles = 1000;
constexpr double kGoalRatio = 10.0;
constexpr double kGoalBytesPerItem = 80 * 1024;

// The resident size of this process as the system shows it, in bytes.
double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

// A size the system shows in a process's status ("self" or a process
// number), in bytes; 0 when the process is gone.
double statusBytes(const QString& process, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).simplified().split(' ').value(0).toDouble() * 1024;
    return 0;
}

// Of this process's resident size, the pages mapped from files (the
// libraries' code and data), in bytes: the rest is the heap and the threads'
// stacks.
double residentFileBytes()
{
    return statusBytes(QStringLiteral("self"), "RssFile");
}

// The resident size of another process, in bytes.
double residentBytesOf(qint64 pid)
{
    return statusBytes(QString::number(pid), "VmRSS");
}

// What a user sees in a system monitor: the application's resident size
// once its empty window is up, and again once it has added the files, handed
// on by a second launch as a file manager does. Offscreen (one pixel a
// point), with settings and runtime folders of its own.
struct WindowMemory {
    double empty = 0;
    double first = 0;  // with the first batch added
    double loaded = 0; // with every file added
    QString fault;
};

WindowMemory windowMemory(const QStringList& files, int firstCount, const QString& scratch)
{
    WindowMemory m;
    const QString app = QCoreApplication::applicationDirPath() + QStringLiteral("/velmo");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = scratch + QLatin1Char('/') + QString::fromLatin1(var);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(var), folder);
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmo.mainwindow.debug=true"));
    QProcess window;
    window.setProcessEnvironment(env);
    window.setProcessChannelMode(QProcess::MergedChannels);
    window.setStandardInputFile(QProcess::nullDevice());
    window.start(app, {});
    if (!window.waitForStarted(10000)) {
        m.fault = QStringLiteral("the application did not start");
        return m;
    }
    // Settled: the window is up and its start-up work done.
    QThread::msleep(4000);
    m.empty = residentBytesOf(window.processId());
    QByteArray log;
    // Hands the files on by a second launch and waits for the window to say
    // it has loaded them; then its resident size, settled.
    const auto add = [&](const QStringList& batch, double* size) {
        const qsizetype finishedBefore = log.count("load finished");
        QProcess second;
        second.setProcessEnvironment(env);
        second.setStandardInputFile(QProcess::nullDevice());
        second.setStandardOutputFile(QProcess::nullDevice());
        second.setStandardErrorFile(QProcess::nullDevice());
        second.start(app, batch);
        second.waitForFinished(60000);
        QElapsedTimer waited;
        waited.start();
        while (log.count("load finished") == finishedBefore && waited.elapsed() < 600000
               && window.state() == QProcess::Running) {
            window.waitForReadyRead(200);
            log += window.readAll();
        }
        if (log.count("load finished") == finishedBefore)
            return false;
        QThread::msleep(2000);
        *size = residentBytesOf(window.processId());
        return true;
    };
    if (!add(files.mid(0, firstCount), &m.first) || !add(files.mid(firstCount), &m.loaded))
        m.fault = QStringLiteral("the window did not finish loading");
    window.terminate();
    if (!window.waitForFinished(10000))
        window.kill();
    return m;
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

struct LoopRun {
    double wallMs = 0;
    double cpu = 0; // the children's and this process's
    int pictures = 0;
    int processes = 0;
};

// The per-file tools over every file, `atOnce` files at a time: each file's
// ffprobe, then its grab when the probe says it is a video worth one.
LoopRun runLoop(const QStringList& files, const QString& ffprobe, const QString& ffmpeg, const QString& folder,
                int atOnce)
{
    struct Slot {
        std::unique_ptr<QProcess> proc;
        int file = -1;
        bool grabbing = false;
    };
    LoopRun run;
    const QString side = QString::number(KTMediaLoader::thumbnailMaxSide());
    // Fits the picture into a square of that side, never enlarging it.
    const QString scale = QStringLiteral("scale=w='min(%1,iw)':h='min(%1,ih)':force_original_aspect_ratio=decrease")
                              .arg(side);
    auto grabFile = [&](int file) { return QStringLiteral("%1/grab-%2.jpg").arg(folder).arg(file); };
    auto start = [&](Slot& slot, const QStringList& args, const QString& program) {
        slot.proc = std::make_unique<QProcess>();
        slot.proc->setStandardInputFile(QProcess::nullDevice());
        slot.proc->start(program, args);
        ++run.processes;
    };
    const double childBefore = cpuSeconds(RUSAGE_CHILDREN), selfBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    std::vector<Slot> slots(size_t(std::max(1, atOnce)));
    int next = 0;
    for (;;) {
        bool busy = false;
        for (Slot& slot : slots) {
            if (slot.proc) {
                busy = true;
                if (!slot.proc->waitForFinished(2))
                    continue;
                const QByteArray out = slot.proc->readAllStandardOutput();
                slot.proc.reset();
                if (slot.grabbing) {
                    const QFileInfo grab(grabFile(slot.file));
                    if (grab.size() > 0)
                        ++run.pictures;
                    QFile::remove(grab.filePath());
                    slot.grabbing = false;
                } else if (wantsGrab(out)) {
                    slot.grabbing = true;
                    start(slot,
                          {"-v", "error", "-ss", "02.010", "-i", files[slot.file], "-vframes", "1", "-vf", scale,
                           "-update", "1", "-y", grabFile(slot.file)},
                          ffmpeg);
                }
            }
            if (!slot.proc && next < files.size()) {
                busy = true;
                slot.file = next++;
                start(slot, {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", files[slot.file]},
                      ffprobe);
            }
        }
        if (!busy)
            break;
    }
    run.wallMs = timer.nsecsElapsed() / 1e6;
    run.cpu = cpuSeconds(RUSAGE_CHILDREN) - childBefore + cpuSeconds(RUSAGE_SELF) - selfBefore;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    AllocatorTuning::apply();
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultFiles;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    UserDefaults::useStoreFile(dir.filePath("settings.ini"));
    UserDefaults::standardUserDefaults().registerDefaults(GlobalRes::registeredDefaults());
    FFMpegInit();
    // Thumbnails the size the window below makes: offscreen, one pixel a
    // point.
    KTMediaLoader::setPixelsPerPoint(1.0);
    const QString ffmpeg = ConvertOperation::ffmpegLaunchPath();
    const QString ffprobe = QStringLiteral(VELMO_FFPROBE);

    QStringList files;
    if (argc > 2) {
        files = benchMediaFiles(QString::fromLocal8Bit(argv[2]), GlobalFun::getSupportedFmts());
    } else {
        std::fprintf(stderr, "making %d varied files...\n", count);
        files = makeVariedMedia(dir.filePath("media"), count, ffmpeg);
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no media to load\n");
        return 1;
    }

    // Nothing loaded yet: the program as a user starts it.
    const double residentBefore = residentBytes(), fileBefore = residentFileBytes();
    // One-time costs (the profile catalogue, the shared audio icon, the
    // libraries' tables) are paid by a first small batch, not timed; its
    // items are gone again after it, its fixed cost stays.
    const int firstCount = int(std::min<qsizetype>(40, files.size() / 2));
    {
        auto warm = KTMediaLoader::create();
        warm->loadMediasWithMediaArray(itemsFor(files.mid(0, firstCount)));
        warm->waitUntilDone();
    }
    const double residentFixed = residentBytes() - residentBefore;
    const double residentWarm = residentBytes();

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
    const double resident = residentBytes() - residentBefore;
    const double residentFiles = residentFileBytes() - fileBefore;
    const double perItem = (residentBytes() - residentWarm) / double(batch.size());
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

    // As many at once as the loader's workers.
    const int workers = std::min(int(files.size()), std::clamp(QThread::idealThreadCount() - 1, 1,
                                                                 KTMediaLoader::kMaxWorkers));
    const LoopRun one = runLoop(files, ffprobe, ffmpeg, dir.path(), 1);
    const LoopRun many = runLoop(files, ffprobe, ffmpeg, dir.path(), workers);

    const WindowMemory window = windowMemory(files, firstCount, dir.filePath("window"));
    const double windowPerItem = (window.loaded - window.first) / double(files.size() - firstCount);
    const double windowFixed = window.first - window.empty - windowPerItem * firstCount;

    const double ratio = ours > 0 ? one.wallMs / ours : 0.0;
    const double ratioParallel = ours > 0 ? many.wallMs / ours : 0.0;
    std::printf("files: %lld, read %d at once by the loader\n", static_cast<long long>(files.size()), workers);
    std::printf("loader:                        %9.1f ms wall, %7.2f s CPU, %d video pictures, %d sound icons, "
                "0 child processes (children's CPU %.2f s)\n",
                ours, oursCpu, ourPictures, icons, oursChildCpu);
    std::printf("ffprobe + grab, one at a time: %9.1f ms wall, %7.2f s CPU, %d video pictures, %d child processes\n",
                one.wallMs, one.cpu, one.pictures, one.processes);
    std::printf("ffprobe + grab, %d at once:     %9.1f ms wall, %7.2f s CPU, %d video pictures, %d child processes\n",
                workers, many.wallMs, many.cpu, many.pictures, many.processes);
    std::printf("ratio (per-file tools / loader): %.2f wall one at a time, %.2f wall %d at once; %.2f CPU\n", ratio,
                ratioParallel, workers, oursCpu > 0 ? one.cpu / oursCpu : 0.0);
    std::printf("resident memory in this process: %.1f MB more after the batch than before any load (of which the "
                "libraries' pages read from disk: %.1f MB); fixed cost of the first load %.1f MB (a batch of %d, "
                "its items gone), then %.1f KB an item; video pictures %.1f KB each on average (%d pixels on the "
                "long side at most)\n",
                resident / 1e6, residentFiles / 1e6, residentFixed / 1e6, firstCount, perItem / 1024,
                ourPictures ? thumbnailBytes / ourPictures / 1024 : 0.0, KTMediaLoader::thumbnailMaxSide());
    if (window.fault.isEmpty())
        std::printf("resident memory of the application's window (offscreen, one pixel a point): %.1f MB empty, "
                    "%.1f MB with a first %d files, %.1f MB with all %lld: fixed cost of the first load %.1f MB, "
                    "then %.1f KB an item (%.1f KB an item counting the fixed cost in)\n",
                    window.empty / 1e6, window.first / 1e6, firstCount, window.loaded / 1e6,
                    static_cast<long long>(files.size()), windowFixed / 1e6, windowPerItem / 1024,
                    (window.loaded - window.empty) / double(files.size()) / 1024);
    else
        std::printf("resident memory of the application's window: not measured, %s\n", qPrintable(window.fault));
    const bool fast = ratio >= kGoalRatio, small = window.fault.isEmpty() && windowPerItem <= kGoalBytesPerItem;
    const bool same = ourPictures == one.pictures && ourPictures == many.pictures;
    std::printf("%s: %.1f times faster than one file at a time (goal %.0f), %.1f KB an item beyond the fixed cost "
                "(goal %.0f), "
                "pictures %s\n",
                fast && small && same ? "PASS" : "FAIL", ratio, kGoalRatio, windowPerItem / 1024, kGoalBytesPerItem / 1024,
                same ? "alike" : "differ");
    return 0;
}
