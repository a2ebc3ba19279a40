#include "QuitSignalWatcher.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcQuitSignals, "velmo.signals", QtWarningMsg)

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Process-wide, as signal dispositions are: written before the handlers are
// installed and after they are removed, only read by the handler.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};
std::atomic<bool> g_taken {false};

extern "C" void onQuitSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request: losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitSignalWatcher::QuitSignalWatcher(QObject* parent)
    : QObject(parent)
{
    if (g_taken.exchange(true)) {
        qCWarning(lcQuitSignals) << "a quit signal watcher is already active";
        return;
    }
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcQuitSignals) << "cannot make the quit signal pipe:" << strerror(errno);
        g_pipe[0] = g_pipe[1] = -1;
        g_taken = false;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignalWatcher::readPipe);

    for (int i = 0; i < kSignalCount; ++i) {
        g_installed[i] = false;
        if (::sigaction(kSignals[i], nullptr, &g_previous[i]) != 0)
            continue;
        // Whoever started us in the background or under nohup asked for these
        // to be ignored.
        if (kSignals[i] != SIGTERM && !(g_previous[i].sa_flags & SA_SIGINFO)
            && g_previous[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        g_installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
    m_active = true;
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    if (!m_active)
        return;
    // The handlers go before the pipe, so that none writes to a closed descriptor.
    for (int i = 0; i < kSignalCount; ++i)
        if (g_installed[i])
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_taken = false;
}

void QuitSignalWatcher::readPipe()
{
    unsigned char buffer[64];
    int last = 0;
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], buffer, sizeof buffer);
        if (n > 0) {
            last = buffer[n - 1];
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (last == 0)
        return;
    // Several signals in a row are one request.
    m_lastSignal = last;
    Q_EMIT quitRequested();
}
