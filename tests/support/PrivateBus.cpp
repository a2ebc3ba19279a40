/*
 * Runs a private dbus-daemon for one test. start() writes a bus configuration into the object's
 * temporary folder, launches the daemon in the foreground with that file, and reads the address it
 * prints as its first line of output. connect() opens named connections to that address, and the
 * destructor closes them before it stops the daemon. The address stays empty until start()
 * succeeds, so connect() needs start() first.
 */
#include "PrivateBus.h"
#include "TestSupport.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>

namespace testsupport {

namespace {
// Everyone may own and call anything; no service folders, so nothing is
// started on demand.
const char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
} // namespace

PrivateBus::~PrivateBus()
{
    // Each name came from connect(); they are closed while the daemon still runs.
    for (const QString& name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    // Polite stop first; kill only after five seconds without an exit, then wait once more.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

bool PrivateBus::start()
{
    // findExecutable searches PATH; an empty result means no daemon was found.
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    // Not a skip: scripts/setup.sh installs it, so a missing one is a set-up fault.
    if (daemon.isEmpty()) {
        ADD_FAILURE() << "dbus-daemon is not installed (scripts/setup.sh installs it)";
        return false;
    }
    if (!m_dir.isValid()) {
        ADD_FAILURE() << "no temporary folder for the bus";
        return false;
    }
    // The listen entry names this temporary folder, so the daemon makes its socket in there; the
    // path is HTML-escaped because the configuration is XML.
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)
        || config.write(QString::fromLatin1(kConfig).arg(m_dir.path().toHtmlEscaped()).toUtf8()) < 0) {
        ADD_FAILURE() << "cannot write " << qPrintable(configPath);
        return false;
    }
    config.close();

    // Standard input is the null device, so the daemon never waits on the test's input.
    m_daemon.setStandardInputFile(QProcess::nullDevice());
    // --nofork keeps the daemon as this QProcess's own child, so terminate() reaches it;
    // --print-address writes the bus address as one line on standard output.
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(kLongWaitMs)) {
        ADD_FAILURE() << "dbus-daemon did not start: " << qPrintable(m_daemon.errorString());
        return false;
    }
    // Waits until a whole line is available; each wait is bounded by kLongWaitMs, and a timeout
    // puts the daemon's stderr into the failure.
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(kLongWaitMs)) {
            ADD_FAILURE() << "the bus did not print its address: "
                          << m_daemon.readAllStandardError().toStdString();
            return false;
        }
    }
    // Trimmed of its newline, this is the address that connect() and address() hand out.
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return true;
}

QDBusConnection PrivateBus::connect()
{
    // The counter is shared by every PrivateBus in the process, so each connection gets a unique
    // name such as private-bus-1 or private-bus-2. QDBusConnection keys connections by name, so a
    // repeated name would return the earlier connection.
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("private-bus-%1").arg(++serial);
    // The name is noted before connecting, so the destructor closes it even when connectToBus
    // fails.
    m_connections.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}

} // namespace testsupport
