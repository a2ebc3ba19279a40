// Conversion overhead: velmo-batch against the same ffmpeg argument lists run
// directly, as many at a time (the lists velmo-batch's dry run prints, read
// back word by word as a shell would), in three cases:
//  - video: 8 generated 10-second 720p MPEG-4/AAC clips to MP4 H.264/AAC,
//    two at a time;
//  - audio only: 4 one-minute WAV files to MP3, two at a time;
//  - trim and crop: the video clips, 5 s kept from 2 s in, cropped to
//    960x540, two at a time.
// Rounds alternate which side goes first; each round gives a ratio of the
// two sides, and the median of the rounds is judged (goal: at most 1.01 of
// ffmpeg's wall time). Prints both sides' wall time and the CPU of their
// whole process trees (velmo-batch with its ffmpeg children, against the
// ffmpeg runs), and what velmo-batch costs beyond ffmpeg split into the
// program's fixed start (`velmo-batch --version`, median of several runs)
// and what is left per item. The machine's load is printed beside.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QTemporaryDir>

#include "BenchSupport.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <vector>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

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

// Waits for one process, blocked as a shell waits (no polling, which would
// add up to a poll's period to its wall time); the CPU time of its whole
// tree, as the system counts it at its end.
double treeCpuAtExit(pid_t pid)
{
    int status = 0;
    rusage ru{};
    while (wait4(pid, &status, 0, &ru) < 0) {
        if (errno != EINTR)
            return 0;
    }
    return seconds(ru.ru_utime) + seconds(ru.ru_stime);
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

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs velmo-batch with the arguments; its wall time and its whole tree's CPU.
Usage runBatch(const QString& batch, const QStringList& args)
{
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = spawn(QStringList{batch} + args);
    const double cpu = pid > 0 ? treeCpuAtExit(pid) : 0.0;
    return {timer.nsecsElapsed() / 1e9, cpu};
}

struct Case {
    QString name;
    QStringList batchArgs; // before --out
    QString source;        // a folder
    int items = 0;
    int jobs = 2;
};

constexpr int kRounds = 3;
constexpr double kGoalRatio = 1.01;

// Both sides in turn, kRounds rounds; prints the case's figures and answers
// whether the median wall ratio is within the goal.
bool runCase(const Case& c, const QString& batch, const QString& scratch, const Usage& start)
{
    const QString outA = scratch + QStringLiteral("/out a"), outB = scratch + QStringLiteral("/out b");
    const QStringList common = c.batchArgs + QStringList{"--jobs", QString::number(c.jobs)};
    QDir().mkpath(outA);
    QDir().mkpath(outB);
    const QList<QStringList> direct = dryRunLists(batch, common + QStringList{"--out", outB, c.source});
    if (direct.size() != c.items) {
        std::printf("%s: expected %d argument lists, got %lld\n", qPrintable(c.name), c.items,
                    static_cast<long long>(direct.size()));
        return false;
    }
    std::vector<Usage> viaBatch, viaDirect;
    auto runDirect = [&] {
        QDir(outB).removeRecursively();
        QDir().mkpath(outB);
        viaDirect.push_back(runLists(direct, c.jobs));
    };
    auto runOurs = [&] {
        QDir(outA).removeRecursively();
        QDir().mkpath(outA);
        viaBatch.push_back(runBatch(batch, common + QStringList{"--out", outA, c.source}));
    };
    const QByteArray loadBefore = loadAverage();
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2) {
            runOurs();
            runDirect();
        } else {
            runDirect();
            runOurs();
        }
    }
    const int made = int(QDir(outA).entryList(QDir::Files).size());
    std::vector<double> wallRatios, cpuRatios, batchWall, batchCpu, directWall, directCpu;
    for (int i = 0; i < kRounds; ++i) {
        wallRatios.push_back(viaBatch[i].wall / viaDirect[i].wall);
        cpuRatios.push_back(viaDirect[i].cpu > 0 ? viaBatch[i].cpu / viaDirect[i].cpu : 0.0);
        batchWall.push_back(viaBatch[i].wall);
        batchCpu.push_back(viaBatch[i].cpu);
        directWall.push_back(viaDirect[i].wall);
        directCpu.push_back(viaDirect[i].cpu);
    }
    std::printf("%s: %d items, %d at a time, %d rounds, sides in turn (load before %s, after %s)\n",
                qPrintable(c.name), c.items, c.jobs, kRounds, loadBefore.constData(), loadAverage().constData());
    std::printf("  velmo-batch, median:     %.2f s wall, %.2f s CPU (with its ffmpeg children); %d files made\n",
                median(batchWall), median(batchCpu), made);
    std::printf("  ffmpeg directly, median: %.2f s wall, %.2f s CPU\n", median(directWall), median(directCpu));
    std::printf("  ratio (velmo-batch / direct) per round, wall:");
    for (double r : wallRatios)
        std::printf(" %.3f", r);
    std::printf("; CPU:");
    for (double r : cpuRatios)
        std::printf(" %.3f", r);
    std::printf("\n");
    const double extraWall = median(batchWall) - median(directWall), extraCpu = median(batchCpu) - median(directCpu);
    std::printf("  beyond ffmpeg: %+.3f s wall, %+.3f s CPU in all; less the program's start (%.3f s wall, %.3f s "
                "CPU): %+.3f s wall, %+.3f s CPU an item\n",
                extraWall, extraCpu, start.wall, start.cpu, (extraWall - start.wall) / c.items,
                (extraCpu - start.cpu) / c.items);
    const auto [low, high] = std::minmax_element(wallRatios.begin(), wallRatios.end());
    if (*high - *low > 2 * (kGoalRatio - 1))
        std::printf("  the rounds' wall ratios spread %.3f-%.3f, wider than the goal's margin: the machine's noise "
                    "decides this verdict; judge on a quiet machine\n",
                    *low, *high);
    // The start is paid once a run, whatever it converts: most of it is
    // loading FFmpeg's libraries, as each ffmpeg run does too.
    const double startShare = start.wall / median(directWall);
    if (startShare > kGoalRatio - 1)
        std::printf("  the program's start alone (%.3f s) is %.1f%% of this batch's wall: no batch this short can be "
                    "within the goal\n",
                    start.wall, 100 * startShare);
    const bool ok = median(wallRatios) <= kGoalRatio;
    std::printf("  %s: median wall ratio %.3f (goal at most %.2f), median CPU ratio %.3f\n", ok ? "PASS" : "FAIL",
                median(wallRatios), kGoalRatio, median(cpuRatios));
    std::fflush(stdout);
    return ok;
}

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
    const QString clips = dir.filePath("source clips"), sounds = dir.filePath("source sounds");
    for (const QString& d : {clips, sounds})
        QDir().mkpath(d);

    constexpr int kClips = 8, kSounds = 4;
    constexpr double kClipSeconds = 10, kSoundSeconds = 60;
    std::fprintf(stderr, "making %d clips and %d sound files...\n", kClips, kSounds);
    QList<QStringList> makers;
    for (int i = 0; i < kClips; ++i)
        makers << QStringList{ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
                              QString("testsrc2=size=1280x720:rate=25:duration=%1").arg(kClipSeconds), "-f", "lavfi",
                              "-i", QString("sine=frequency=%1:duration=%2").arg(300 + 50 * i).arg(kClipSeconds),
                              "-c:v", "mpeg4", "-q:v", "4", "-c:a", "aac", QString("%1/clip%2.mp4").arg(clips).arg(i)};
    for (int i = 0; i < kSounds; ++i)
        makers << QStringList{ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
                              QString("sine=frequency=%1:duration=%2:sample_rate=44100").arg(330 + 70 * i).arg(kSoundSeconds),
                              "-ac", "2", "-c:a", "pcm_s16le", QString("%1/take%2.wav").arg(sounds).arg(i)};
    runLists(makers, 2);

    // The program's fixed start, paid once per run whatever it converts.
    std::vector<double> startWall, startCpu;
    for (int i = 0; i < 7; ++i) {
        const Usage u = runBatch(batch, {"--version"});
        startWall.push_back(u.wall);
        startCpu.push_back(u.cpu);
    }
    const Usage start{median(startWall), median(startCpu)};
    std::printf("velmo-batch --version (the program's start), median of 7: %.3f s wall, %.3f s CPU; %d cores\n",
                start.wall, start.cpu, QThread::idealThreadCount());

    const QString video = QStringLiteral("MP4 H.264/AAC (mp4)");
    const std::vector<Case> cases{
        {QStringLiteral("video: %1 x %2 s 1280x720 MPEG-4/AAC to %3").arg(kClips).arg(kClipSeconds).arg(video),
         {"--profile", video}, clips, kClips, 2},
        {QStringLiteral("audio only: %1 x %2 s WAV to MP3 Audio (mp3)").arg(kSounds).arg(kSoundSeconds),
         {"--profile", "MP3 Audio (mp3)"}, sounds, kSounds, 2},
        {QStringLiteral("trim and crop: the clips, 5 s from 2 s in, 960x540 from (160,90), to %1").arg(video),
         {"--profile", video, "--trim", "2,5", "--crop", "160,90,960,540"}, clips, kClips, 2},
    };
    bool all = true;
    for (const Case& c : cases)
        all = runCase(c, batch, dir.path(), start) && all;
    return all ? 0 : 1;
}
