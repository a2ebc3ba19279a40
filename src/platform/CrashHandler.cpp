#include "CrashHandler.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <memory>
#include <sys/syscall.h>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kMaxFrames = 64;
constexpr size_t kAltStackSize = 64 * 1024;

// Everything below is prepared before a signal can arrive and only read by the handler.
std::atomic<int> g_dirFd{-1};
char g_version[64] = {};
uintptr_t g_coreBase = 0;
QString g_folder;
bool g_installed = false;

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "?";
    }
}

// --- async-signal-safe text helpers: fixed buffers, no allocation ---

struct Line {
    char text[256];
    size_t len = 0;
    void add(const char* s)
    {
        while (*s && len < sizeof(text))
            text[len++] = *s++;
    }
    void addUnsigned(uint64_t v, unsigned base = 10, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v % base];
            v /= base;
        } while (v && n < 24);
        while (n < minDigits && n < 24)
            digits[n++] = '0';
        while (n > 0 && len < sizeof(text))
            text[len++] = digits[--n];
    }
    void addHex(uint64_t v)
    {
        add("0x");
        addUnsigned(v, 16);
    }
};

void writeAll(int fd, const char* data, size_t len)
{
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
}

void writeLine(int fd, Line& line)
{
    line.add("\n");
    writeAll(fd, line.text, line.len);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

void addUtcTime(Line& line, int64_t secs)
{
    int64_t days = secs / 86400;
    int64_t rest = secs % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t y;
    unsigned m, d;
    civilFromDays(days, &y, &m, &d);
    line.addUnsigned(static_cast<uint64_t>(y), 10, 4);
    line.add("-");
    line.addUnsigned(m, 10, 2);
    line.add("-");
    line.addUnsigned(d, 10, 2);
    line.add("T");
    line.addUnsigned(static_cast<uint64_t>(rest / 3600), 10, 2);
    line.add(":");
    line.addUnsigned(static_cast<uint64_t>(rest / 60 % 60), 10, 2);
    line.add(":");
    line.addUnsigned(static_cast<uint64_t>(rest % 60), 10, 2);
    line.add("Z");
}

void writeReport(int sig)
{
    const int dirFd = g_dirFd.load(std::memory_order_acquire);
    if (dirFd < 0)
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);

    Line name;
    name.add(CrashHandler::kReportPrefix);
    name.addUnsigned(static_cast<uint64_t>(now.tv_sec));
    name.add("-");
    name.addUnsigned(static_cast<uint64_t>(getpid()));
    name.add(CrashHandler::kReportSuffix);
    name.text[name.len < sizeof(name.text) ? name.len : sizeof(name.text) - 1] = '\0';
    const int fd = openat(dirFd, name.text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;

    Line line;
    line.add("Velmo Converter crash report");
    writeLine(fd, line);
    line = Line();
    line.add("signal: ");
    line.addUnsigned(static_cast<uint64_t>(sig));
    line.add(" (");
    line.add(signalName(sig));
    line.add(")");
    writeLine(fd, line);
    line = Line();
    line.add("time: ");
    addUtcTime(line, now.tv_sec);
    writeLine(fd, line);
    line = Line();
    line.add("version: ");
    line.add(g_version);
    writeLine(fd, line);
    line = Line();
    line.add("core library base: ");
    line.addHex(g_coreBase);
    writeLine(fd, line);
    line = Line();
    line.add("stack:");
    writeLine(fd, line);

    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    for (int i = 0; i < count; ++i) {
        line = Line();
        line.add("  ");
        line.addHex(reinterpret_cast<uintptr_t>(frames[i]));
        writeLine(fd, line);
    }
    fsync(fd);
    close(fd);
}

void onFatalSignal(int sig, siginfo_t*, void*)
{
    // One thread writes the report. Another thread that crashes meanwhile
    // waits for it (the writer ends the process when it is done); only a
    // crash inside the writer itself goes straight on.
    static std::atomic<pid_t> writer{0};
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    pid_t expected = 0;
    if (writer.compare_exchange_strong(expected, self)) {
        writeReport(sig);
    } else if (expected != self) {
        const timespec pause{0, 100 * 1000 * 1000};
        for (int i = 0; i < 100; ++i) // at most ten seconds
            nanosleep(&pause, nullptr);
    }
    // Go on with the crash: the default action takes over once the handler returns
    // (a fault re-executes and faults again; a raised signal is pending).
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

} // namespace

bool CrashHandler::install(const QString& reportFolder, const QByteArray& version)
{
    if (reportFolder.isEmpty() || !QDir().mkpath(reportFolder))
        return false;
    QFile::setPermissions(reportFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const int fd = open(QFile::encodeName(reportFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;

    // Prepared once: the texts, the library base and the stack walker (its first
    // call loads the unwinder, which must not happen inside the handler).
    const QByteArray v = version.left(sizeof(g_version) - 1);
    std::memcpy(g_version, v.constData(), static_cast<size_t>(v.size()));
    g_version[v.size()] = '\0';
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&CrashHandler::install), &info))
        g_coreBase = reinterpret_cast<uintptr_t>(info.dli_fbase);
    void* warmUp[2];
    backtrace(warmUp, 2);

    const int old = g_dirFd.exchange(fd, std::memory_order_acq_rel);
    if (old >= 0)
        close(old);
    g_folder = QDir(reportFolder).absolutePath();

    if (!g_installed) {
        prepareThread();

        struct sigaction sa {};
        sa.sa_sigaction = &onFatalSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        for (int sig : kSignals)
            sigaction(sig, &sa, nullptr);
        g_installed = true;
    }
    return true;
}

namespace {

// A thread's alternate signal stack, put back to what was there before when the
// thread ends. Freeing the memory while the kernel still points at it would let
// a late signal write into freed memory, and whoever installed the earlier stack
// (the sanitizers' runtime, for one) releases the stack installed at thread end,
// so it must find its own there again, not ours.
class ThreadAltStack {
public:
    ThreadAltStack()
        : m_memory(std::make_unique<char[]>(kAltStackSize))
    {
        stack_t ss{};
        ss.ss_sp = m_memory.get();
        ss.ss_size = kAltStackSize;
        if (sigaltstack(&ss, &m_previous) != 0)
            m_memory.reset();
    }
    ~ThreadAltStack()
    {
        if (!m_memory)
            return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0) {
            (void)m_memory.release(); // can't tell whether it is still in use: keep it
            return;
        }
        // Only undo our own stack; one installed since belongs to someone else.
        if (current.ss_sp == m_memory.get() && !(current.ss_flags & SS_DISABLE)) {
            stack_t restore = m_previous;
            restore.ss_flags &= ~SS_ONSTACK;
            if (sigaltstack(&restore, nullptr) != 0) {
                (void)m_memory.release(); // never free a stack the kernel may still use
                return;
            }
        }
        m_memory.reset();
    }
    ThreadAltStack(const ThreadAltStack&) = delete;
    ThreadAltStack& operator=(const ThreadAltStack&) = delete;

private:
    std::unique_ptr<char[]> m_memory;
    stack_t m_previous{};
};

} // namespace

void CrashHandler::prepareThread()
{
    // An alternate stack lets the handler run after a stack overflow; each
    // thread needs its own, kept for the thread's life. The first call makes it.
    thread_local ThreadAltStack altStack;
    (void)altStack;
}

bool CrashHandler::isInstalled()
{
    return g_installed;
}

QString CrashHandler::reportFolder()
{
    return g_folder;
}
