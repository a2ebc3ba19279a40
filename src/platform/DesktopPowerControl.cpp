#include "DesktopPowerControl.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDebug>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <utility>

namespace {

// One way of asking a session manager to shut down.
struct ShutdownRequest {
    QString presentAs; // the bus name that is owned while that manager runs the session
    QString service;
    QString path;
    QString interface;
    QString method;
    QVariantList arguments;
};

// In the order they are tried. Each asks the manager to end the session the
// way its own menu does, so that applications may save or object.
const QList<ShutdownRequest>& shutdownRequests()
{
    static const QList<ShutdownRequest> requests = {
        // GNOME: shows the end-session dialog, where inhibiting applications are listed.
        {QStringLiteral("org.gnome.SessionManager"), QStringLiteral("org.gnome.SessionManager"),
         QStringLiteral("/org/gnome/SessionManager"), QStringLiteral("org.gnome.SessionManager"),
         QStringLiteral("Shutdown"), {}},
        // Plasma: its logout prompt is started on demand, so the session is
        // recognised by ksmserver's name and the call may start the prompt.
        {QStringLiteral("org.kde.ksmserver"), QStringLiteral("org.kde.LogoutPrompt"), QStringLiteral("/LogoutPrompt"),
         QStringLiteral("org.kde.LogoutPrompt"), QStringLiteral("promptShutDown"), {}},
        // Plasma 5 before that prompt: ksmserver's own logout with confirmation
        // (1), then halt (2), in the user's default mode (-1).
        {QStringLiteral("org.kde.ksmserver"), QStringLiteral("org.kde.ksmserver"), QStringLiteral("/KSMServer"),
         QStringLiteral("org.kde.KSMServerInterface"), QStringLiteral("logout"), {1, 2, -1}},
        // Xfce: saves the session (allow_save) and asks the clients before halting.
        {QStringLiteral("org.xfce.SessionManager"), QStringLiteral("org.xfce.SessionManager"),
         QStringLiteral("/org/xfce/SessionManager"), QStringLiteral("org.xfce.Session.Manager"),
         QStringLiteral("Shutdown"), {true}},
    };
    return requests;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

DesktopPowerControl::DesktopPowerControl(const QDBusConnection& sessionBus, std::unique_ptr<PowerControl> fallback,
                                         int replyTimeoutMs)
    : m_bus(sessionBus)
    , m_fallback(std::move(fallback))
    , m_replyTimeoutMs(replyTimeoutMs)
{
}

bool DesktopPowerControl::suspend(QString* error)
{
    return m_fallback->suspend(error);
}

bool DesktopPowerControl::powerOff(QString* error)
{
    QStringList refusals;
    QDBusConnectionInterface* names = m_bus.isConnected() ? m_bus.interface() : nullptr;
    for (const ShutdownRequest& request : shutdownRequests()) {
        if (!names || !names->isServiceRegistered(request.presentAs).value())
            continue;
        QDBusMessage call =
            QDBusMessage::createMethodCall(request.service, request.path, request.interface, request.method);
        call.setArguments(request.arguments);
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_replyTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        const QString what = QStringLiteral("%1.%2").arg(request.interface, request.method);
        if (QDBusError(reply).type() == QDBusError::NoReply) {
            setError(error, QStringLiteral("%1 did not answer: %2").arg(what, reply.errorMessage()));
            return false;
        }
        refusals.append(QStringLiteral("%1 refused: %2").arg(what, reply.errorMessage()));
        qWarning().noquote() << "session manager did not take the shutdown:" << refusals.last();
    }

    QString failure;
    if (m_fallback->powerOff(&failure))
        return true;
    refusals.append(failure);
    setError(error, refusals.join(QStringLiteral("; ")));
    return false;
}
