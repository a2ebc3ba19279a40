/*
 * Runs a private PulseAudio daemon for tests. start() checks for the programs and makes owner-only
 * home, runtime and config folders in the temporary folder. It starts the daemon with an
 * environment pointing those folders and PULSE_SERVER there, and waits for the socket. It then
 * starts a pacat child playing silence from /dev/zero and polls pactl until the sink reports a
 * short latency. One deadline covers both waits. The destructor stops the silent stream before the
 * daemon. pactl() and streamCount() are static and work on any address.
 */
#include "PrivateSoundServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <utility>

namespace testsupport {

namespace {
// Seconds on a quiet machine; a busy one may take ten times as long.
constexpr int kStartMs = 120000;
// The sink works in short blocks once its latency stays under this.
constexpr qint64 kSettledLatencyUsec = 100000;

// The daemon's own folders, all in the private one.
const std::pair<const char*, const char*> kFolders[] = {
    {"HOME", "home"}, {"XDG_RUNTIME_DIR", "runtime"}, {"XDG_CONFIG_HOME", "config"}};

// The daemon is told to listen on this path and address() points clients to it, so both use the
// same path under runtime.
QString socketPath(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("runtime/native"));
}
} // namespace

// The keeper goes first, so its stream ends while the daemon is still there.
PrivateSoundServer::~PrivateSoundServer()
{
    stopChild(m_keeper);
    stopChild(m_daemon);
}

// Does nothing for a child that never started or has already ended; otherwise it terminates the
// child and kills it only after five seconds with no exit.
void PrivateSoundServer::stopChild(QProcess& child)
{
    if (child.state() == QProcess::NotRunning)
        return;
    child.terminate();
    if (!child.waitForFinished(5000)) {
        child.kill();
        child.waitForFinished(5000);
    }
}

QString PrivateSoundServer::daemonProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
}

QString PrivateSoundServer::address() const
{
    return QStringLiteral("unix:") + socketPath(m_dir);
}

QProcessEnvironment PrivateSoundServer::environment() const
{
    // The machine's environment is the base, so PATH still finds the programs; kFolders then
    // points HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME at subfolders of the private folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, sub] : kFolders)
        env.insert(QString::fromLatin1(name), m_dir.filePath(QString::fromLatin1(sub)));
    // Nothing of the machine's: no session bus, no display, no other server.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    // pacat and the daemon, both run with this environment, use the private socket through
    // PULSE_SERVER.
    env.insert(QStringLiteral("PULSE_SERVER"), address());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return env;
}

QString PrivateSoundServer::pactl(const QString& address, const QStringList& args, bool* ok)
{
    // Runs with LC_ALL=C so the output is in the untranslated form that the callers parse, such as
    // the "Latency:" pattern in start().
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    proc.setProcessEnvironment(env);
    proc.setStandardInputFile(QProcess::nullDevice());
    // ok is true only if pactl ends within ten seconds, normally and with code 0. Standard output
    // is returned either way, so callers must check ok.
    proc.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + address} + args);
    *ok = proc.waitForFinished(10000) && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
    return QString::fromUtf8(proc.readAllStandardOutput());
}

int PrivateSoundServer::streamCount(const QString& address)
{
    bool ok = false;
    const QString out =
        pactl(address, {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}, &ok);
    // The short list has one line per sink input, so three non-empty lines give 3. A failed pactl
    // gives -1 rather than 0.
    return ok ? int(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) : -1;
}

bool PrivateSoundServer::start()
{
    const QString daemon = daemonProgram();
    if (daemon.isEmpty()) {
        ADD_FAILURE() << "pulseaudio is not installed (scripts/setup.sh installs it)";
        return false;
    }
    // Both tools are checked before anything starts: pacat plays the silent stream and pactl polls
    // the sink.
    for (const char* tool : {"pacat", "pactl"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            ADD_FAILURE() << tool << " is not installed (scripts/setup.sh installs it)";
            return false;
        }
    if (!m_dir.isValid()) {
        ADD_FAILURE() << "no temporary folder for the sound server";
        return false;
    }
    // mkpath leaves an existing folder as it is; chmod then limits each folder to its owner,
    // whatever the umask gave it.
    for (const auto& folder : kFolders) {
        const QString path = m_dir.filePath(QString::fromLatin1(folder.second));
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), 0700);
    }

    // -n: no start-up script, only the modules named here.
    m_daemon.setProcessEnvironment(environment());
    m_daemon.setStandardInputFile(QProcess::nullDevice());
    // The channels are merged, so readAll() in the failure messages shows the daemon's stderr log.
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    // --daemonize=no keeps the daemon as this QProcess's child so stopChild() reaches it, and
    // --exit-idle-time=-1 keeps it up with no clients.
    m_daemon.start(daemon, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--use-pid-file=no"),
                            QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--realtime=no"),
                            QStringLiteral("--high-priority=no"), QStringLiteral("--log-target=stderr"),
                            QStringLiteral("--load=module-null-sink"),
                            // Anyone who reaches the socket (in a private folder) may
                            // play: the test process has no cookie of this daemon.
                            QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=\"%1\"")
                                .arg(socketPath(m_dir))});
    if (!m_daemon.waitForStarted(kStartMs)) {
        ADD_FAILURE() << "pulseaudio did not start: " << m_daemon.errorString().toStdString();
        return false;
    }
    // One kStartMs deadline covers both the socket wait and the settling loop, starting once the
    // daemon's process runs.
    QDeadlineTimer deadline(kStartMs);
    // Checked every 20 ms. A daemon that exits early is reported at once instead of after the
    // deadline.
    while (!QFileInfo::exists(socketPath(m_dir))) {
        if (m_daemon.state() == QProcess::NotRunning || deadline.hasExpired()) {
            // A short wait lets a dying daemon finish writing, so readAll() holds its last log
            // lines.
            m_daemon.waitForFinished(1000);
            ADD_FAILURE() << "pulseaudio did not open its socket: " << m_daemon.readAll().toStdString();
            return false;
        }
        QThread::msleep(20);
    }

    m_keeper.setProcessEnvironment(environment());
    m_keeper.setStandardInputFile(QProcess::nullDevice());
    m_keeper.setProcessChannelMode(QProcess::MergedChannels);
    // pacat plays endless raw silence with a 5 ms latency request for the object's life;
    // streamCount() counts it as the silent stream.
    m_keeper.start(QStringLiteral("pacat"),
                   {QStringLiteral("--latency-msec=5"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"), QStringLiteral("/dev/zero")});
    if (!m_keeper.waitForStarted(kStartMs)) {
        ADD_FAILURE() << "pacat did not start: " << m_keeper.errorString().toStdString();
        return false;
    }
    // "Latency: 1974926 usec, configured 5000 usec"
    static const QRegularExpression latency(QStringLiteral("Latency: (\\d+) usec"));
    // Polls every 50 ms. With one sink loaded, the match is that sink's latency: 1974926 usec
    // keeps polling, 4000 usec returns true.
    while (!deadline.hasExpired()) {
        bool ok = false;
        const QRegularExpressionMatch m =
            latency.match(pactl(address(), {QStringLiteral("list"), QStringLiteral("sinks")}, &ok));
        if (ok && m.hasMatch() && m.captured(1).toLongLong() < kSettledLatencyUsec)
            return true;
        // Either child exiting ends the loop early, and the failure then shows both children's
        // output.
        if (m_daemon.state() == QProcess::NotRunning || m_keeper.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    ADD_FAILURE() << "the null sink did not settle: " << m_daemon.readAll().toStdString()
                  << m_keeper.readAll().toStdString();
    return false;
}

} // namespace testsupport
