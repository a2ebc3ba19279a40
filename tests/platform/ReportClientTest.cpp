/*
 * Tests the reporting client against a loopback HTTP server inside a reporting sandbox. Kept crash
 * reports are posted as JSON and deleted only when the endpoint accepts them. With no endpoint, or
 * when the server refuses, reports stay on disk. The tests also cover usage events kept locally,
 * endpoint URL rules and feedback form completeness. The fixture sets the sandbox endpoint to the
 * server only when a test calls useServer, so tests that never call it run with no endpoint.
 */
#include "LoopbackHttpServer.h"
#include "ReportClient.h"
#include "ReportingSandbox.h"
#include "ReportFeedbackManager.h"
#include "ReportMetricsManager.h"
#include "ReportSender.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::LoopbackHttpServer;
using testsupport::ReportingSandbox;

namespace {

class ReportClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sandbox.isValid()); }
    void useServer() { sandbox.setEndpoint(server.baseUrl() + "/report"); }
    // Writes a fake crash report into the client's crash folder. The counter makes each name
    // unique within a test, e.g. crash-1-1.txt, then crash-1-2.txt.
    QString keepReport(const QByteArray& text)
    {
        QDir().mkpath(client.crashReportFolder());
        const QString path = QDir(client.crashReportFolder()).filePath("crash-1-" + QString::number(++count) + ".txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    ReportingSandbox sandbox;
    // The reference is bound after sandbox is built, because members are initialised in
    // declaration order; moving it above sandbox would bind to an unbuilt object.
    ReportClient& client = sandbox.client;
    LoopbackHttpServer server;
    int count = 0;
};

} // namespace

TEST(ReportSenderRules, OnlyHttpsOrLoopbackHttpUnderTheTestSwitch)
{
    struct Case {
        const char* url;
        bool withSwitch;
        bool allowed;
    };
    // Plain HTTP is allowed only for a loopback host with the test switch on. Credentials in the
    // URL, other schemes and an empty URL are refused whatever the switch.
    const Case cases[] = {
        {"https://reports.example.org/in", false, true},  {"http://reports.example.org/in", false, false},
        {"http://reports.example.org/in", true, false},   {"http://127.0.0.1:8080/in", false, false},
        {"http://127.0.0.1:8080/in", true, true},         {"ftp://reports.example.org/", true, false},
        {"https://user:pw@reports.example.org/", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        ReportSender::setAllowLoopbackHttpForTesting(c.withSwitch);
        EXPECT_EQ(ReportSender::isAllowedEndpoint(QUrl(c.url)), c.allowed) << c.url << " switch " << c.withSwitch;
    }
    // The switch is process-wide, so it is reset to keep later tests from seeing loopback HTTP
    // allowed.
    ReportSender::setAllowLoopbackHttpForTesting(false);
}

TEST_F(ReportClientTest, KeptCrashReportsAreSentAndRemovedWhenTheEndpointTakesThem)
{
    const QString report = keepReport("signal: 11 (SIGSEGV)\n");
    useServer();
    QSignalSpy handled(&client, &ReportClient::pendingCrashReportsHandled);
    client.start();
    // Turning on auto-send after start triggers the send of the one kept report. The test then
    // waits for the handled signal, whose first argument counts reports the endpoint took.
    client.setAutoSendCrashReports(true);
    ASSERT_TRUE(handled.wait(testsupport::kLongWaitMs));
    EXPECT_EQ(handled.first().at(0).toInt(), 1);
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().first();
    EXPECT_EQ(request.requestLine, "POST /report HTTP/1.1");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.value("type").toString(), "crash");
    EXPECT_EQ(body.value("appIdentifier").toString(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(body.value("report").toString(), "signal: 11 (SIGSEGV)\n");
    // Deleted only because the server accepted it.
    EXPECT_FALSE(QFile::exists(report));
}

TEST_F(ReportClientTest, ReportsStayWithoutEndpointOrWhenRefused)
{
    const QString report = keepReport("signal: 6 (SIGABRT)\n");
    client.start();
    // The short wait gives the event loop a chance to send; with no endpoint no request may appear
    // and the file must remain.
    client.setAutoSendCrashReports(true); // no endpoint: nothing is sent
    QTest::qWait(100);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(QFile::exists(report));

    useServer();
    LoopbackHttpServer::Reply refused;
    refused.status = 500;
    server.setReply(refused);
    QSignalSpy handled(&client, &ReportClient::pendingCrashReportsHandled);
    client.sendPendingCrashReports();
    ASSERT_TRUE(handled.wait(testsupport::kLongWaitMs));
    // The second signal argument counts the one report the 500 reply left in place, and the file
    // stays for a later try.
    EXPECT_EQ(handled.first().at(1).toInt(), 1);
    EXPECT_TRUE(QFile::exists(report));
}

TEST_F(ReportClientTest, UsageEventIsKeptWithoutEndpoint)
{
    // With no endpoint the event is appended as one JSON line to the kept-events file instead of
    // being sent.
    client.metricsManager()->trackEvent("Converted", {{"format", "mp4"}}, {});
    QFile kept(client.metricsManager()->keptEventsPath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QJsonObject event = QJsonDocument::fromJson(kept.readLine()).object();
    EXPECT_EQ(event.value("name").toString(), "Converted");
    EXPECT_EQ(event.value("properties").toObject().value("format").toString(), "mp4");
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ReportClientTest, FeedbackFormRequirements)
{
    ReportFeedbackManager* feedback = client.feedbackManager();
    feedback->setRequireUserName(ReportFeedbackManager::RequirementRequired);
    feedback->setRequireUserEmail(ReportFeedbackManager::RequirementRequired);
    struct Case {
        const char* name;
        const char* email;
        const char* message;
        bool complete;
    };
    // Whitespace-only names or messages count as empty. An address without the usual form is
    // rejected even when a name and message are present.
    const Case cases[] = {
        {"Ann", "ann@example.org", "Hello", true}, {"", "ann@example.org", "Hello", false},
        {"Ann", "", "Hello", false},               {"Ann", "not-an-address", "Hello", false},
        {"Ann", "ann@example.org", "  \n", false}, {"  ", "ann@example.org", "Hello", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feedback->isComplete({c.name, c.email, c.message}), c.complete) << c.name << "|" << c.email;
    // With the name optional, an empty name no longer blocks completion.
    feedback->setRequireUserName(ReportFeedbackManager::RequirementOptional);
    EXPECT_TRUE(feedback->isComplete({"", "ann@example.org", "Hello"}));
}
