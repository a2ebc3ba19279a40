/*
 * Drives the feedback window end to end through a sandboxed report client and a loopback HTTP
 * server. Each test opens the window through the manager, types into its named child widgets as a
 * user would and clicks Send, then checks either what the server received or what was saved in the
 * feedback folder. The same fixture also checks that registering an app identifier starts the
 * client and that events are kept only after registration.
 */
#include "LoopbackHttpServer.h"
#include "MVFeedbackDialog.h"
#include "MVReportCtlMgr.h"
#include "ReportClient.h"
#include "ReportFeedbackManager.h"
#include "ReportMetricsManager.h"
#include "ReportingSandbox.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::LoopbackHttpServer;
using testsupport::ReportingSandbox;

namespace {

class FeedbackDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sandbox.isValid()); }
    void TearDown() override { delete mgr.feedbackWindow(); }

    MVFeedbackDialog* openWindow()
    {
        mgr.showFeedBackWindow();
        MVFeedbackDialog* dialog = mgr.feedbackWindow();
        // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
        // returning void; callers then ASSERT_TRUE the returned pointer themselves.
        EXPECT_TRUE(dialog && QTest::qWaitForWindowExposed(dialog));
        return dialog;
    }
    template <typename T> static T* child(QWidget* w, const char* name) { return w->findChild<T*>(name); }

    // Types the form as a user would, checking that Send waits for the required fields.
    static void fillIn(QWidget* dialog, const QString& message)
    {
        QPushButton* send = child<QPushButton>(dialog, "sendButton");
        QTest::keyClicks(child<QPlainTextEdit>(dialog, "messageEdit"), message);
        QTest::keyClicks(child<QLineEdit>(dialog, "nameEdit"), "Ann <b>Lee</b>");
        // A message and a name alone leave Send disabled, because name and e-mail are both
        // required, as the last test confirms.
        EXPECT_FALSE(send->isEnabled()); // e-mail still missing
        QTest::keyClicks(child<QLineEdit>(dialog, "emailEdit"), "ann@example");
        EXPECT_TRUE(send->isEnabled());
    }
    static QString status(QWidget* dialog) { return child<QLabel>(dialog, "statusLabel")->text(); }

    ReportingSandbox sandbox;
    ReportClient& client = sandbox.client;
    LoopbackHttpServer server;
    // Declared after sandbox and client because members are built in declaration order, so the
    // client reference the manager takes is already bound.
    MVReportCtlMgr mgr{client};
};

} // namespace

TEST_F(FeedbackDialogTest, SentToTheEndpoint)
{
    sandbox.setEndpoint(server.baseUrl() + "/feedback");
    MVFeedbackDialog* dialog = openWindow();
    ASSERT_TRUE(dialog);
    fillIn(dialog, "The preview stutters.");
    QTest::mouseClick(child<QPushButton>(dialog, "sendButton"), Qt::LeftButton);

    // Sending is asynchronous, so the status label is polled; on timeout its last text is printed
    // to show where the send stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status(dialog).contains("sent"); }, 10000)) << status(dialog).toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().requestLine, "POST /feedback HTTP/1.1");
    const QJsonObject body = QJsonDocument::fromJson(server.requests().first().body).object();
    EXPECT_EQ(body.value("type").toString(), "feedback");
    EXPECT_EQ(body.value("name").toString(), "Ann <b>Lee</b>");
    EXPECT_EQ(body.value("email").toString(), "ann@example");
    EXPECT_EQ(body.value("message").toString(), "The preview stutters.");
    // After a successful send the feedback folder does not even exist, so nothing was kept on
    // disk.
    EXPECT_FALSE(QDir(client.feedbackManager()->feedbackFolder()).exists());
    EXPECT_FALSE(child<QPushButton>(dialog, "sendButton")->isEnabled());
}

TEST_F(FeedbackDialogTest, SavedWhenNotSentAndThePlaceShown)
{
    struct Case {
        const char* label;
        bool endpoint;     // an endpoint that refuses the message
    };
    // Both cases must end with the message saved: one has an empty endpoint, so nothing is sent;
    // the other posts to the server, which answers 503 in every iteration.
    for (const Case c : {Case{"no endpoint", false}, Case{"endpoint refuses", true}}) {
        SCOPED_TRACE(c.label);
        LoopbackHttpServer::Reply refuse;
        refuse.status = 503;
        server.setReply(refuse);
        sandbox.setEndpoint(c.endpoint ? server.baseUrl() + "/feedback" : QByteArray());
        MVFeedbackDialog* dialog = openWindow();
        ASSERT_TRUE(dialog);
        const QString message = QStringLiteral("Crashes on %1 files.").arg(c.label);
        fillIn(dialog, message);
        QTest::mouseClick(child<QPushButton>(dialog, "sendButton"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return status(dialog).contains("saved to"); }, 10000))
            << status(dialog).toStdString();

        QLabel* label = child<QLabel>(dialog, "statusLabel");
        // Plain text, so the name's "<b>" markup is shown as typed and not rendered.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // The saved file's path is the last line of the status text.
        const QString shown = status(dialog).section('\n', -1);
        EXPECT_TRUE(shown.startsWith(client.feedbackManager()->feedbackFolder() + "/")) << shown.toStdString();
        QFile saved(shown);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll());
        EXPECT_TRUE(text.contains(message));
        EXPECT_TRUE(text.contains("ann@example"));
        // The saved copy holds the e-mail address, so neither group nor others may read it.
        EXPECT_EQ(saved.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
        delete dialog;
    }
    // One saved file per case gives 2, and only the refusing case reached the server, giving the
    // single request.
    EXPECT_EQ(QDir(client.feedbackManager()->feedbackFolder()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(FeedbackDialogTest, RegistrationStartsTheClientAndKeepsItsMetricsManager)
{
    // Before registration the event is dropped: the kept-events file is not created.
    mgr.reportEventID("Early", {}); // before registration: no effect
    EXPECT_FALSE(QFile::exists(client.metricsManager()->keptEventsPath()));

    mgr.registWithAppIdentitifier("fedcba9876543210fedcba9876543210");
    EXPECT_EQ(client.appIdentifier(), "fedcba9876543210fedcba9876543210");
    EXPECT_TRUE(client.isStarted());
    EXPECT_TRUE(client.autoSendCrashReports());
    EXPECT_EQ(mgr.metricsManager(), client.metricsManager());
    EXPECT_TRUE(QDir(client.crashReportFolder()).exists());

    mgr.reportEventID("Converted", {{"count", 3}});
    QFile kept(client.metricsManager()->keptEventsPath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The first line of the kept-events file holds this event as one JSON object.
    const QJsonObject event = QJsonDocument::fromJson(kept.readLine()).object();
    EXPECT_EQ(event.value("name").toString(), "Converted");
    EXPECT_EQ(event.value("properties").toObject().value("count").toInt(), 3);
    EXPECT_TRUE(event.value("measurements").toObject().isEmpty());
}

TEST_F(FeedbackDialogTest, ShowingTwiceKeepsOneWindowAndRequiresNameAndEmail)
{
    MVFeedbackDialog* first = openWindow();
    MVFeedbackDialog* second = openWindow();
    // A second show returns the same window instead of opening another.
    EXPECT_EQ(first, second);
    EXPECT_EQ(client.feedbackManager()->requireUserName(), ReportFeedbackManager::RequirementRequired);
    EXPECT_EQ(client.feedbackManager()->requireUserEmail(), ReportFeedbackManager::RequirementRequired);
}
