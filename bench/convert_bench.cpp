// Conversion overhead: 8 generated 10-second 720p clips converted by
// velmo-batch two at a time, against the same ffmpeg argument lists run
// directly two at a time (the lists velmo-batch's dry run prints, read back
// word by word as a shell would). Rounds alternate which side goes first.
// Prints both sides' wall time and the CPU of their whole process trees
// (velmo-batch with its ffmpeg children, against the ffmpeg runs), the
// ratios, and the CPU velmo-batch itself spends per minute of media.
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

// Waits for one process: the CPU time of the process alone (its children's
// not counted), read from /proc while it runs, the last reading before it
// exits; and that of its whole tree, as the system counts it at its end.
struct TreeCpu {
    double own = 0;
    double tree = 0;
};

TreeCpu cpuUntilExit(pid_t pid)
{
    const long ticks = sysconf(_SC_CLK_TCK);
    TreeCpu cpu;
    double& last = cpu.own;
    for (;;) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (f.size() > 12 && f[0] != "Z")
                last = double(f[11].toLongLong() + f[12].toLongLong()) / double(ticks);
        }
        int status = 0;
        rusage ru{};
        if (wait4(pid, &status, WNOHANG, &ru) == pid) {
            cpu.tree = seconds(ru.ru_utime) + seconds(ru.ru_stime);
            return cpu;
        }
        usleep(20000);
    }
}

// The words of a line as a POSIX shell reads them: spaces separate, single
// quotes keep everything up to the next one, a backslash keeps the next
// character (the dry run writes a quote inside a word as '\'').
QStringList shellWords(const QString& line)
{
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('\''))
                quoted = false;
            else
                word += c;
        } else if (c == QLatin1Char('\'')) {
            quoted = inWord = true;
        } else if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == QLatin1Char(' ')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

QList<QStringList> dryRunLists(const QString& batch, const QStringList& args)
{
    QProcess proc;
    proc.start(batch, QStringList{"--dry-run"} + args);
    proc.waitForFinished(120000);
    QList<QStringList> lists;
    for (const QByteArray& l : proc.readAllStandardOutput().split('\n'))
        if (l.startsWith('/') || l.startsWith('\''))
            lists << shellWords(QString::fromUtf8(l));
    return lists;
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
    // Folder names hold spaces, as users' do.
    const QString src = dir.filePath("source clips"), outA = dir.filePath("out a"), outB = dir.filePath("out b");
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
    const QList<QStringList> direct = dryRunLists(batch, common + QStringList{"--out", outB, src});
    if (direct.size() != kClips) {
        std::fprintf(stderr, "expected %d argument lists, got %lld\n", kClips, static_cast<long long>(direct.size()));
        return 1;
    }

    // Rounds in turn, each side first in every other round; the better
    // time of each side counts, with its CPU.
    constexpr int kRounds = 4;
    Usage viaBatch{1e9, 0}, viaDirect{1e9, 0};
    double ownCpu = 0;
    auto runDirect = [&] {
        QDir(outB).removeRecursively();
        QDir().mkpath(outB);
        const Usage u = runLists(direct, 2);
        if (u.wall < viaDirect.wall)
            viaDirect = u;
    };
    auto runBatch = [&] {
        QDir(outA).removeRecursively();
        QDir().mkpath(outA);
        QElapsedTimer timer;
        timer.start();
        const pid_t pid = spawn(QStringList{batch} + common + QStringList{"--out", outA, src});
        const TreeCpu cpu = pid > 0 ? cpuUntilExit(pid) : TreeCpu{};
        const double wall = timer.nsecsElapsed() / 1e9;
        if (wall < viaBatch.wall) {
            viaBatch = {wall, cpu.tree};
            ownCpu = cpu.own;
        }
    };
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2) {
            runBatch();
            runDirect();
        } else {
            runDirect();
            runBatch();
        }
    }
    const double minutes = kClips * kClipSeconds / 60.0;
    std::printf("clips: %d x %.0f s, 1280x720, two at a time; best of %d rounds, sides in turn\n", kClips,
                kClipSeconds, kRounds);
    std::printf("velmo-batch:     %.2f s wall, %.2f s CPU (with its ffmpeg children)\n", viaBatch.wall, viaBatch.cpu);
    std::printf("ffmpeg directly: %.2f s wall, %.2f s CPU\n", viaDirect.wall, viaDirect.cpu);
    std::printf("ratio (velmo-batch / direct): %.3f wall, %.3f CPU\n", viaBatch.wall / viaDirect.wall,
                viaDirect.cpu > 0 ? viaBatch.cpu / viaDirect.cpu : 0.0);
    std::printf("velmo-batch's own CPU: %.3f s, %.3f s per minute of media\n", ownCpu, ownCpu / minutes);
    return 0;
}
