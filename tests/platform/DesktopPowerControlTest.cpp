#include "DesktopPowerControl.h"
#include "PrivateBus.h"
#include "RecordingPowerControl.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// The session managers here are fakes on a private message bus started for
// the test, and the fallback is a recording power layer: nothing reaches the
// machine's buses or its power state.

namespace {

enum class Answer { Reply, Refuse, Silent };

// What the fake managers were asked, in order, whichever thread served them.
class CallLog {
public:
    void append(const QString& call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append(call);
    }
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_calls;
};

QString argumentText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

// One object of a fake manager: writes down each call as
// "<its bus name> <path> <interface>.<method>(<arguments>)" and answers as told.
class FakeManagerObject : public QDBusVirtualObject {
public:
    FakeManagerObject(QString service, Answer answer, CallLog& log)
        : m_service(std::move(service))
        , m_answer(answer)
        , m_log(log)
    {
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        QStringList arguments;
        for (const QVariant& value : message.arguments())
            arguments.append(argumentText(value));
        m_log.append(QStringLiteral("%1 %2 %3.%4(%5)")
                         .arg(m_service, message.path(), message.interface(), message.member(),
                              arguments.join(QStringLiteral(", "))));
        if (m_answer == Answer::Reply)
            connection.send(message.createReply());
        else if (m_answer == Answer::Refuse)
            connection.send(message.createErrorReply(QStringLiteral("org.example.Refused"),
                                                     QStringLiteral("an application objected")));
        return true; // Silent: the caller waits for an answer that never comes
    }

private:
    QString m_service;
    Answer m_answer;
    CallLog& m_log;
};

// A fake manager: a bus name of its own, serving one object.
struct Fake {
    const char* service;
    const char* path;
    Answer answer;
};

const Fake gnome{"org.gnome.SessionManager", "/org/gnome/SessionManager", Answer::Reply};
const Fake plasma{"org.kde.ksmserver", "/KSMServer", Answer::Reply};
const Fake plasmaPrompt{"org.kde.LogoutPrompt", "/LogoutPrompt", Answer::Reply};
const Fake xfce{"org.xfce.SessionManager", "/org/xfce/SessionManager", Answer::Reply};

Fake refusing(Fake fake)
{
    fake.answer = Answer::Refuse;
    return fake;
}

const QString gnomeShutdown =
    QStringLiteral("org.gnome.SessionManager /org/gnome/SessionManager org.gnome.SessionManager.Shutdown()");
const QString plasmaPromptShutdown =
    QStringLiteral("org.kde.LogoutPrompt /LogoutPrompt org.kde.LogoutPrompt.promptShutDown()");
const QString plasmaLogout = QStringLiteral("org.kde.ksmserver /KSMServer org.kde.KSMServerInterface.logout(1, 2, -1)");
const QString xfceShutdown =
    QStringLiteral("org.xfce.SessionManager /org/xfce/SessionManager org.xfce.Session.Manager.Shutdown(true)");

// The fake managers that run in a test's session, each on a connection of
// its own, served on a thread of their own so that a blocking call from the
// test's thread gets its answer; and the layer under test over that bus.
class Session {
public:
    ~Session()
    {
        m_serverThread.quit();
        m_serverThread.wait();
    }

    void start(const std::vector<Fake>& fakes)
    {
        ASSERT_TRUE(m_bus.start());
        m_serverThread.start();
        for (const Fake& fake : fakes) {
            QDBusConnection connection = m_bus.connect();
            ASSERT_TRUE(connection.isConnected()) << qPrintable(connection.lastError().message());
            auto object = std::make_unique<FakeManagerObject>(QString::fromLatin1(fake.service), fake.answer, m_log);
            object->moveToThread(&m_serverThread);
            ASSERT_TRUE(connection.registerVirtualObject(QString::fromLatin1(fake.path), object.get()));
            ASSERT_TRUE(connection.registerService(QString::fromLatin1(fake.service))) << fake.service;
            m_objects.push_back(std::move(object));
        }
    }

    // fallback() sees what would have gone to logind.
    std::unique_ptr<DesktopPowerControl> power(int replyTimeoutMs = DesktopPowerControl::kDefaultReplyTimeoutMs)
    {
        auto fallback = std::make_unique<RecordingPowerControl>();
        m_fallback = fallback.get();
        return std::make_unique<DesktopPowerControl>(m_bus.connect(), std::move(fallback), replyTimeoutMs);
    }
    RecordingPowerControl& fallback() const { return *m_fallback; }
    QStringList managerCalls() const { return m_log.calls(); }

private:
    // Declared first, gone last: the objects and the thread go before the bus.
    testsupport::PrivateBus m_bus;
    CallLog m_log;
    std::vector<std::unique_ptr<FakeManagerObject>> m_objects;
    QThread m_serverThread;
    RecordingPowerControl* m_fallback = nullptr;
};

} // namespace

TEST(DesktopPowerControl, ShutDownAsksTheFirstSessionManagerThatAnswersElsePowersOff)
{
    const struct {
        const char* label;
        std::vector<Fake> running;
        QStringList managerCalls;
        QStringList fallbackRequests;
    } cases[] = {
        {"GNOME comes first", {xfce, gnome}, {gnomeShutdown}, {}},
        {"Plasma with its prompt", {plasma, plasmaPrompt, xfce}, {plasmaPromptShutdown}, {}},
        {"Plasma without its prompt", {plasma}, {plasmaLogout}, {}},
        {"Xfce alone", {xfce}, {xfceShutdown}, {}},
        {"a refusing manager passes on", {refusing(gnome), xfce}, {gnomeShutdown, xfceShutdown}, {}},
        {"every manager refuses",
         {refusing(gnome), refusing(plasma), refusing(xfce)},
         {gnomeShutdown, plasmaLogout, xfceShutdown},
         {"powerOff"}},
        // Plasma's prompt may be installed where Plasma does not run the session.
        {"a prompt without Plasma", {plasmaPrompt}, {}, {"powerOff"}},
        {"no manager", {}, {}, {"powerOff"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Session session;
        session.start(c.running);
        const auto power = session.power();
        QString error;
        EXPECT_TRUE(power->powerOff(&error)) << qPrintable(error);
        EXPECT_EQ(session.managerCalls(), c.managerCalls);
        EXPECT_EQ(session.fallback().requests(), c.fallbackRequests);
    }
}

TEST(DesktopPowerControl, SuspendGoesToTheFallbackOnlyAndItsRefusalIsReported)
{
    Session session;
    session.start({gnome, plasma, plasmaPrompt, xfce});
    const auto power = session.power();
    QString error;
    EXPECT_TRUE(power->suspend(&error)) << qPrintable(error);
    EXPECT_EQ(session.fallback().requests(), QStringList{"suspend"});
    EXPECT_EQ(session.managerCalls(), QStringList{});

    session.fallback().setRefuses(true);
    EXPECT_FALSE(power->suspend(&error));
    EXPECT_EQ(error, QStringLiteral("refused by the test"));
}

TEST(DesktopPowerControl, WhenEveryoneRefusesTheFailureNamesEachReason)
{
    Session session;
    session.start({refusing(xfce)});
    const auto power = session.power();
    session.fallback().setRefuses(true);
    QString error;
    EXPECT_FALSE(power->powerOff(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("org.xfce.Session.Manager.Shutdown"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QStringLiteral("an application objected"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QStringLiteral("refused by the test"))) << qPrintable(error);
}

TEST(DesktopPowerControl, AManagerThatDoesNotAnswerIsNotOverruledByAPowerOff)
{
    Session session;
    session.start({Fake{gnome.service, gnome.path, Answer::Silent}, xfce});
    // The fake never answers, so a short wait changes only how long the call takes.
    const auto power = session.power(300);
    QString error;
    EXPECT_FALSE(power->powerOff(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(session.managerCalls(), QStringList{gnomeShutdown});
    EXPECT_EQ(session.fallback().requests(), QStringList{});
}

TEST(DesktopPowerControl, WithoutASessionBusTheFallbackPowersOff)
{
    const QString name = QStringLiteral("desktop-power-nowhere");
    DesktopPowerControl power(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), name),
                              std::make_unique<RecordingPowerControl>());
    QString error;
    EXPECT_TRUE(power.powerOff(&error)) << qPrintable(error);
    QDBusConnection::disconnectFromBus(name);
}
