#pragma once

// What the benches share: the files to take, CPU clocks, the machine's load,
// and the stall sampler on the window's thread (with, for benches with
// widgets, an application that times the events the main thread handles).
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>
#include <QTimer>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// The files below a folder, sorted. With `extensions` (lower case, the
// application's accepted ones), only the files a user would probe: those
// with such an extension, or named as sound or video (the MIME type their
// name gives), not the notes, scripts and tables beside them. Without, every
// file but the collection's manifest.
inline QStringList benchMediaFiles(const QString& root, const QStringList& extensions = {})
{
    QStringList files;
    const QMimeDatabase mime;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString suffix = QFileInfo(path).suffix().toLower();
        bool take = suffix != QLatin1String("tsv");
        if (!extensions.isEmpty() && !extensions.contains(suffix)) {
            const QString type = mime.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
            take = type.startsWith(QLatin1String("video/")) || type.startsWith(QLatin1String("audio/"));
        }
        if (take)
            files << path;
    }
    files.sort();
    return files;
}

// CPU seconds (user and system) of this process (RUSAGE_SELF) or of its
// waited-for children and their descendants (RUSAGE_CHILDREN) so far.
inline double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds the calling thread has used so far.
inline double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The calling thread's time on a CPU and waiting in the run queue for one
// (runnable, not running) so far, in ms, from the kernel's schedstat: a
// stretch spent waiting for a CPU was the machine's load, not the program.
struct ThreadSched {
    double cpuMs = 0;
    double waitMs = 0;
};

inline ThreadSched threadSched()
{
    // Opened once per thread: opening a file under /proc costs more than
    // the rest of a sample. Read again from the start, it is current.
    thread_local const int fd =
        ::open(QByteArray("/proc/self/task/" + QByteArray::number(int(gettid())) + "/schedstat").constData(),
               O_RDONLY | O_CLOEXEC);
    ThreadSched sched;
    char text[128] = {};
    const ssize_t n = fd >= 0 ? ::pread(fd, text, sizeof text - 1, 0) : -1;
    unsigned long long cpu = 0, wait = 0;
    if (n > 0 && std::sscanf(text, "%llu %llu", &cpu, &wait) == 2)
        sched = {double(cpu) / 1e6, double(wait) / 1e6};
    return sched;
}

// The machine's load averages (1, 5 and 15 minutes), to print beside figures.
inline QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

// A real view needs a platform: the screen when there is one (X when a
// DISPLAY is set), else the offscreen one. Before the application object is
// made.
inline void useOffscreenWithoutScreen()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A stall sampler on the calling (window's) thread: a 1 ms timer whose gaps
// are the stretches the thread spent away from its event loop, as they
// happened (wall time, whatever kept the thread: its own work, a lock, I/O,
// the wait for a CPU). Each gap keeps the thread's time on a CPU and its wait
// for one beside it.
class StallWatch {
public:
    static constexpr double kGoalMs = 16.0;
    // The longest watch whose every gap is kept for the percentile.
    static constexpr size_t kRoomSeconds = 3600;

    struct Gap {
        double ms = 0;     // wall
        double cpuMs = 0;  // the thread on a CPU
        double waitMs = 0; // the thread waiting for a CPU
        double at = 0;     // seconds from the start, at the gap's end
    };

    void start()
    {
        // Room for every gap up front: growing the list inside a tick would
        // copy it on the thread being watched. Untouched room costs no memory.
        m_gaps.clear();
        m_gaps.reserve(kRoomSeconds * 1000);
        m_longest = m_longestOwn = Gap{};
        m_over = 0;
        m_clock.start();
        m_last = 0;
        m_lastSched = threadSched();
        m_processCpu = cpuSeconds();
        m_threadCpu = m_lastSched.cpuMs;
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const ThreadSched sched = threadSched();
            const Gap gap{(now - m_last) / 1e6, sched.cpuMs - m_lastSched.cpuMs, sched.waitMs - m_lastSched.waitMs,
                          now / 1e9};
            m_last = now;
            m_lastSched = sched;
            if (gap.ms > m_longest.ms)
                m_longest = gap;
            if (gap.ms - gap.waitMs > m_longestOwn.ms - m_longestOwn.waitMs)
                m_longestOwn = gap;
            if (gap.ms > kGoalMs)
                ++m_over;
            // Past the room, only the percentile loses the later gaps.
            if (m_gaps.size() < m_gaps.capacity())
                m_gaps.push_back(gap);
        });
        m_timer.start();
    }

    void stop()
    {
        m_timer.stop();
        m_seconds = m_clock.nsecsElapsed() / 1e9;
        m_processCpu = cpuSeconds() - m_processCpu;
        m_threadCpu = (threadSched().cpuMs - m_threadCpu) / 1e3;
    }

    // The longest gap (wall), and the gap whose wall less its wait for a CPU
    // is the longest (on a busy machine the steadier figure: what is left is
    // the program's own work and waits).
    Gap longest() const { return m_longest; }
    Gap longestOwn() const { return m_longestOwn; }
    // Gaps over the goal.
    int countOver() const { return m_over; }
    double percentile(double p) const
    {
        std::vector<double> ms;
        ms.reserve(m_gaps.size());
        for (const Gap& g : m_gaps)
            ms.push_back(g.ms);
        if (ms.empty())
            return 0;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, size_t(p * double(ms.size() - 1) + 0.5))];
    }
    bool withinGoal() const { return longest().ms <= kGoalMs; }
    double seconds() const { return m_seconds; }
    // CPU seconds over the whole watch: the process's, and the watched
    // thread's.
    double processCpu() const { return m_processCpu; }
    double threadCpu() const { return m_threadCpu; }

    // One line for the longest stretch with its verdict, and one for the
    // longest less its wait for a CPU.
    void print(const char* label) const
    {
        const Gap worst = longest(), own = longestOwn();
        std::printf("  %-34s longest stretch %.1f ms (the thread on a CPU %.1f, waiting for one %.1f, at %.2f s); "
                    "%d over %.0f ms in %.1f s, 99th %.1f ms: %s\n",
                    label, worst.ms, worst.cpuMs, worst.waitMs, worst.at, m_over, kGoalMs, m_seconds,
                    percentile(0.99), withinGoal() ? "PASS" : "FAIL");
        std::printf("  %-34s longest stretch less its wait for a CPU %.1f ms (on a CPU %.1f, neither %.1f: blocked"
                    " or sleeping)\n",
                    "", own.ms - own.waitMs, own.cpuMs, std::max(0.0, own.ms - own.waitMs - own.cpuMs));
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    ThreadSched m_lastSched;
    double m_processCpu = 0, m_threadCpu = 0, m_seconds = 0;
    Gap m_longest, m_longestOwn;
    int m_over = 0;
    std::vector<Gap> m_gaps;
};

#ifdef QT_WIDGETS_LIB
#include <QApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <map>

// Times every event the main thread handles (the outermost only, so a
// handler that spins the loop counts once) while recording, and keeps those
// that took kSlowMs or more of wall time, to tell where a stretch came from;
// and per window, the main thread's CPU for each paint of it (an exposure,
// or an update it gathered). With VELMO_BENCH_PAINTS set, each widget paint
// of 1 ms or more of CPU is written out. What it does for each event costs
// next to nothing (no text is made, nothing allocated): an event is only
// described when printed.
class BenchTimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    static constexpr double kSlowMs = 16.0;

    // What an event was, kept as it came (the receiver may be gone by the
    // time it is told), and made text only when printed.
    struct Slow {
        double ms = 0;
        double cpuMs = 0;
        QEvent::Type type = QEvent::None;
        const QMetaObject* receiver = nullptr;
        const QMetaObject* parent = nullptr;
        QString objectName; // shared with the receiver's, not copied
    };
    struct Paints {
        int count = 0;
        double first = -1;
        double slowest = 0;
    };

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!recording || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (m_depth > 0) {
            static const bool tell = qEnvironmentVariableIsSet("VELMO_BENCH_PAINTS");
            if (!tell || event->type() != QEvent::Paint)
                return QApplication::notify(receiver, event);
            const double before = threadCpuSeconds();
            const bool result = QApplication::notify(receiver, event);
            const double ms = (threadCpuSeconds() - before) * 1e3;
            if (ms >= 1.0)
                std::fprintf(stderr, "  widget paint %s \"%s\" %.1f ms\n", receiver->metaObject()->className(),
                             qPrintable(receiver->objectName()), ms);
            return result;
        }
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const QEvent::Type type = event->type();
        const QMetaObject* meta = receiver->metaObject();
        const QMetaObject* parentMeta = receiver->parent() ? receiver->parent()->metaObject() : nullptr;
        QString objectName = receiver->objectName();
        // Before the event: it may delete its receiver.
        const char* window = paintedWindow(receiver, type);
        const double cpuBefore = threadCpuSeconds();
        const bool result = QApplication::notify(receiver, event);
        const double cpu = (threadCpuSeconds() - cpuBefore) * 1e3;
        --m_depth;
        const double ms = timer.nsecsElapsed() / 1e6;
        if (window)
            notePaint(window, cpu);
        if (ms >= kSlowMs)
            slow.push_back({ms, cpu, type, meta, parentMeta, std::move(objectName)});
        return result;
    }

    void startRecording()
    {
        slow.clear();
        slow.reserve(1 << 14);
        recording = true;
    }
    void stopRecording() { recording = false; }

    // The slowest events recorded, up to `count`, one line each.
    void printSlowest(size_t count)
    {
        std::sort(slow.begin(), slow.end(), [](const Slow& a, const Slow& b) { return a.ms > b.ms; });
        for (size_t i = 0; i < std::min(count, slow.size()); ++i)
            std::printf("    slow event %.1f ms (%.1f on the CPU): %s\n", slow[i].ms, slow[i].cpuMs,
                        qPrintable(describe(slow[i])));
    }

    std::vector<Slow> slow;
    // Per window class name.
    std::map<QByteArray, Paints> paints;
    bool recording = false;

private:
    static QString describe(const Slow& event)
    {
        const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(event.type);
        QString what = QStringLiteral("%1 to %2")
                           .arg(name ? QString::fromLatin1(name) : QString::number(int(event.type)),
                                QString::fromLatin1(event.receiver->className()));
        if (!event.objectName.isEmpty())
            what += QStringLiteral(" \"%1\"").arg(event.objectName);
        if (event.parent)
            what += QStringLiteral(" (in %1)").arg(QLatin1String(event.parent->className()));
        return what;
    }

    // The class name of the window an exposure or a gathered update paints,
    // or none.
    static const char* paintedWindow(QObject* receiver, QEvent::Type type)
    {
        if (type == QEvent::UpdateRequest) {
            if (auto* widget = qobject_cast<QWidget*>(receiver); widget && widget->isWindow())
                return widget->metaObject()->className();
        } else if (type == QEvent::Expose) {
            if (auto* handle = qobject_cast<QWindow*>(receiver)) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->windowHandle() == handle)
                        return w->metaObject()->className();
            }
        }
        return nullptr;
    }

    void notePaint(const char* window, double cpuMs)
    {
        Paints& p = paints[QByteArray::fromRawData(window, qsizetype(std::strlen(window)))];
        ++p.count;
        if (p.first < 0)
            p.first = cpuMs;
        p.slowest = std::max(p.slowest, cpuMs);
    }

    int m_depth = 0;
};
#endif
