/*
 * Sends logind's Suspend or PowerOff as a blocking call on the given bus with a ten-second
 * timeout, reporting an unreachable bus or an error reply through the optional error string.
 */
#include "LogindPowerControl.h"

#include <QDBusError>
#include <QDBusMessage>

namespace {
constexpr int kReplyTimeoutMs = 10000;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}
} // namespace

LogindPowerControl::LogindPowerControl(const QDBusConnection& bus)
    : m_bus(bus)
{
}

bool LogindPowerControl::suspend(QString* error)
{
    return callManager(QStringLiteral("Suspend"), error);
}

bool LogindPowerControl::powerOff(QString* error)
{
    return callManager(QStringLiteral("PowerOff"), error);
}

bool LogindPowerControl::callManager(const QString& method, QString* error)
{
    // A disconnected bus is reported with its last error before any call is built.
    if (!m_bus.isConnected()) {
        setError(error, QStringLiteral("login manager unreachable: %1").arg(m_bus.lastError().message()));
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), method);
    call << false; // interactive: never ask for a password
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kReplyTimeoutMs);
    // Only an error reply fails; a call that times out also comes back as an error message, so it
    // is reported as refused.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        setError(error, QStringLiteral("%1 refused: %2").arg(method, reply.errorMessage()));
        return false;
    }
    return true;
}
