/*
 * Runs LogindPowerControl against a fake login manager on a private bus, so the machine's own
 * login manager is never called. The PrivateBus fixture starts the bus in SetUp; serveLoginManager
 * then registers the fake under the login manager's name and path and serves it on a thread of its
 * own. Tests check which calls arrive, in what order and with what argument, and that a missing
 * manager or an unconnected bus fails with a reason.
 */
#include "LogindPowerControl.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>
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
        // The slots record on the server thread while the test reads from its own thread, so both
        // sides take the lock.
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
    void SetUp() override { ASSERT_TRUE(m_bus.start()); }

    void TearDown() override
    {
        // Only tests that called serveLoginManager started the thread; the others skip the quit
        // and wait.
        if (m_serverThread.isRunning()) {
            m_serverThread.quit();
            m_serverThread.wait();
        }
    }

    // Serves the fake manager on its own thread, so that a blocking call from
    // the test's thread gets its answer.
    void serveLoginManager()
    {
        QDBusConnection service = m_bus.connect();
        ASSERT_TRUE(service.isConnected()) << qPrintable(service.lastError().message());
        // The manager is moved to the thread before it starts serving, so its slots run there
        // while the test's thread waits for the reply.
        m_manager.moveToThread(&m_serverThread);
        m_serverThread.start();
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/login1"), &m_manager,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));
    }

    QDBusConnection client() { return m_bus.connect(); }

    testsupport::PrivateBus m_bus;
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
    // Each call's argument is false, meaning no prompt, and the calls arrive in the order they
    // were made.
    EXPECT_EQ(m_manager.calls(), (QStringList{"Suspend(false)", "PowerOff(false)"}));
}

TEST_F(PrivateBus, AMissingLoginManagerIsAFailureWithAReason)
{
    // Nothing owns the login manager's name on this bus, so each call has no one to answer it.
    LogindPowerControl power(client());
    QString error;
    EXPECT_FALSE(power.suspend(&error));
    EXPECT_FALSE(error.isEmpty());
    // Cleared so that the next check shows powerOff sets its own reason.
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
    // Drops the named connection so the name can be used again.
    QDBusConnection::disconnectFromBus(QStringLiteral("login-nowhere"));
}

#include "LogindPowerControlTest.moc"
