#include "LogindPowerControl.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// These tests run logind's side on a private message bus started for the
// test: the machine's own login manager is never called.

namespace {

// Stands in for org.freedesktop.login1.Manager and writes down each call.
class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

public Q_SLOTS:
    void Suspend(bool interactive) { record(QStringLiteral("Suspend(%1)").arg(interactive ? "true" : "false")); }
    void PowerOff(bool interactive) { record(QStringLiteral("PowerOff(%1)").arg(interactive ? "true" : "false")); }

private:
    void record(const QString& call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append(call);
    }
    mutable QMutex m_mutex;
    QStringList m_calls;
};

class PrivateBus : public testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // Not a skip: scripts/setup.sh installs it, so a missing one is a set-up fault.
        ASSERT_FALSE(daemon.isEmpty()) << "dbus-daemon is not installed (scripts/setup.sh installs it)";
        ASSERT_TRUE(m_dir.isValid());
        m_daemon.setStandardInputFile(QProcess::nullDevice());
        // The session configuration, listening in a folder of the test's own.
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--address=unix:dir=") + m_dir.path(),
                                QStringLiteral("--print-address")});
        ASSERT_TRUE(m_daemon.waitForStarted(10000));
        while (!m_daemon.canReadLine())
            ASSERT_TRUE(m_daemon.waitForReadyRead(10000)) << "the bus did not print its address";
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();

        m_serviceName = QStringLiteral("login-service-%1").arg(reinterpret_cast<quintptr>(this));
        m_clientName = QStringLiteral("login-client-%1").arg(reinterpret_cast<quintptr>(this));
    }

    void TearDown() override
    {
        if (m_serverThread.isRunning()) {
            m_serverThread.quit();
            m_serverThread.wait();
        }
        QDBusConnection::disconnectFromBus(m_serviceName);
        QDBusConnection::disconnectFromBus(m_clientName);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(5000);
            }
        }
    }

    // Serves the fake manager on its own thread, so that a blocking call from
    // the test's thread gets its answer.
    void serveLoginManager()
    {
        QDBusConnection service = QDBusConnection::connectToBus(m_address, m_serviceName);
        ASSERT_TRUE(service.isConnected()) << qPrintable(service.lastError().message());
        m_manager.moveToThread(&m_serverThread);
        m_serverThread.start();
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/login1"), &m_manager,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));
    }

    QDBusConnection client() { return QDBusConnection::connectToBus(m_address, m_clientName); }

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_serviceName;
    QString m_clientName;
    QThread m_serverThread;
    FakeLoginManager m_manager;
};

} // namespace

TEST_F(PrivateBus, SuspendAndPowerOffAskTheLoginManagerWithoutPrompting)
{
    serveLoginManager();
    LogindPowerControl power(client());
    QString error;
    EXPECT_TRUE(power.suspend(&error)) << qPrintable(error);
    EXPECT_TRUE(power.powerOff(&error)) << qPrintable(error);
    EXPECT_EQ(m_manager.calls(), (QStringList{"Suspend(false)", "PowerOff(false)"}));
}

TEST_F(PrivateBus, AMissingLoginManagerIsAFailureWithAReason)
{
    LogindPowerControl power(client());
    QString error;
    EXPECT_FALSE(power.suspend(&error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(power.powerOff(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(LogindPowerControl, AnUnconnectedBusIsAFailureWithAReason)
{
    LogindPowerControl power(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                           QStringLiteral("login-nowhere")));
    QString error;
    EXPECT_FALSE(power.powerOff(&error));
    EXPECT_FALSE(error.isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("login-nowhere"));
}

#include "LogindPowerControlTest.moc"
