#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// A message bus of the test's own: a dbus-daemon listening in a private
// folder, with no services to start on demand (so a call to a name nobody
// owns never starts a program of the machine). Stopped with the object.
class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Starts the daemon; on failure adds a test failure and answers false.
    bool start();
    QString address() const { return m_address; }

    // A new connection to the bus, closed when the bus stops.
    QDBusConnection connect();

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

} // namespace testsupport
