// Conversion overhead: 8 generated 10-second 720p clips converted by
// velmo-batch two at a time, against the same ffmpeg argument lists run
// directly two at a time. Prints both wall times and their ratio, and the
// CPU time velmo-batch itself spends (ffmpeg's excluded) per minute of media.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <vector>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kClips = 8;
constexpr double kClipSeconds = 10;

struct Usage {
    double wall = 0; // seconds
    double cpu = 0;  // user + system seconds of the process and its children
};

double seconds(const timeval& t)
{
    return t.tv_sec + t.tv_usec / 1e6;
}

pid_t spawn(const QStringList& args)
{
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs the lists `parallel` at a time; CPU includes every descendant.
Usage runLists(const QList<QStringList>& lists, int parallel)
{
    Usage usage;
    QElapsedTimer timer;
    timer.start();
    int next = 0, running = 0;
    while (next < lists.size() || running > 0) {
        while (running < parallel && next < lists.size()) {
            if (spawn(lists[next++]) > 0)
                ++running;
        }
        int status = 0;
        rusage ru{};
        if (wait4(-1, &status, 0, &ru) > 0) {
            --running;
            usage.cpu += seconds(ru.ru_utime) + seconds(ru.ru_stime);
        } else {
            break;
        }
    }
    usage.wall = timer.nsecsElapsed() / 1e9;
    return usage;
}

// The CPU time of the process alone (its children's not counted), read from
// /proc while it runs; the last reading before it exits.
double ownCpuUntilExit(pid_t pid)
{
    const long ticks = sysconf(_SC_CLK_TCK);
    double last = 0;
    for (;;) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (f.size() > 12 && f[0] != "Z")
                last = double(f[11].toLongLong() + f[12].toLongLong()) / double(ticks);
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return last;
        usleep(20000);
    }
}

QStringList dryRunLists(const QString& batch, const QStringList& args)
{
    QProcess proc;
    proc.start(batch, QStringList{"--dry-run"} + args);
    proc.waitForFinished(120000);
    QStringList lines;
    for (const QByteArray& l : proc.readAllStandardOutput().split('\n'))
        if (l.startsWith('/'))
            lines << QString::fromUtf8(l);
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString batch = bin + "/velmo-batch";
    const QString ffmpeg = bin + "/ffmpeg";
    QTemporaryDir dir;
    qputenv("VELMO_HOME", QFile::encodeName(dir.filePath("home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    qputenv("HOME", QFile::encodeName(dir.filePath("home")));
    QDir().mkpath(dir.filePath("home"));
    const QString src = dir.filePath("src"), outA = dir.filePath("a"), outB = dir.filePath("b");
    for (const QString& d : {src, outA, outB})
        QDir().mkpath(d);

    std::fprintf(stderr, "making %d clips...\n", kClips);
    QList<QStringList> makers;
    for (int i = 0; i < kClips; ++i)
        makers << QStringList{ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
                              QString("testsrc2=size=1280x720:rate=25:duration=%1").arg(kClipSeconds), "-f", "lavfi",
                              "-i", QString("sine=frequency=%1:duration=%2").arg(300 + 50 * i).arg(kClipSeconds),
                              "-c:v", "mpeg4", "-q:v", "4", "-c:a", "aac", QString("%1/clip%2.mp4").arg(src).arg(i)};
    runLists(makers, 2);

    const QStringList common{"--profile", "MP4 H.264/AAC (mp4)", "--jobs", "2"};
    // The same lists velmo-batch runs, written to their own folder.
    QList<QStringList> direct;
    for (const QString& line : dryRunLists(batch, common + QStringList{"--out", outB, src})) {
        QStringList args;
        // Dry-run lines quote arguments with spaces; these hold none but the resolution.
        for (QString a : line.split(' ', Qt::SkipEmptyParts))
            args << a.remove('\'');
        direct << args;
    }
    if (direct.size() != kClips) {
        std::fprintf(stderr, "expected %d argument lists, got %lld\n", kClips, static_cast<long long>(direct.size()));
        return 1;
    }

    // Two rounds, each way in turn; the better time of each counts.
    double batchWall = 1e9, ownCpu = 0;
    Usage viaDirect{1e9, 0};
    for (int round = 0; round < 2; ++round) {
        const Usage direct1 = runLists(direct, 2);
        if (direct1.wall < viaDirect.wall)
            viaDirect = direct1;
        QDir(outA).removeRecursively();
        QDir().mkpath(outA);
        QElapsedTimer timer;
        timer.start();
        const pid_t pid = spawn(QStringList{batch} + common + QStringList{"--out", outA, src});
        const double cpu = pid > 0 ? ownCpuUntilExit(pid) : 0;
        const double wall = timer.nsecsElapsed() / 1e9;
        if (wall < batchWall) {
            batchWall = wall;
            ownCpu = cpu;
        }
    }
    const double minutes = kClips * kClipSeconds / 60.0;
    std::printf("clips: %d x %.0f s, 1280x720, two at a time\n", kClips, kClipSeconds);
    std::printf("velmo-batch:     %.2f s wall\n", batchWall);
    std::printf("ffmpeg directly: %.2f s wall, %.2f s CPU\n", viaDirect.wall, viaDirect.cpu);
    std::printf("overhead ratio (velmo-batch / direct wall): %.3f\n", batchWall / viaDirect.wall);
    std::printf("velmo-batch's own CPU: %.3f s, %.3f s per minute of media\n", ownCpu, ownCpu / minutes);
    return 0;
}
