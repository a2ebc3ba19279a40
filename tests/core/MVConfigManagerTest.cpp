/*
 * Tests how MVConfigManager fetches its online config from a loopback HTTP server. Each fixture
 * test points the stored server address at the local server and lets the manager send through the
 * fixture's QNetworkAccessManager. It then waits for that manager's finished signal and reads the
 * experimental flag back from a fresh store on the same settings file. Parameterised cases map a
 * reply's status, body, size and timing to the stored flag, the number of change notifications and
 * the logged error. Other tests cover the sixty-second request gate, the request line and cache
 * bypass, refused addresses and the text helpers.
 */
#include "GlobalFun.h"
#include "HttpsPolicy.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "MVConfigManager.h"
#include "UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::LogCapture;
using testsupport::LoopbackHttpServer;

namespace {

// How long a test waits for a reply that should come: moments here, far
// longer on a busy machine; the wait ends when the reply is there.
constexpr int kWaitMs = 60000;

class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.isListening());
        // The server's base URL is plain http, so without this switch the manager refuses to send
        // at all, as the loopback test below shows.
        HttpsPolicy::setAllowLoopbackHttpForTesting(true);
        // Each test gets its own settings file inside its own temporary directory, so a flag
        // stored by one test is never seen by the next.
        UserDefaults::useStoreFile(dir.filePath("settings.ini"));
        defaults().setObject(MVConfigManager::kServerKey, QString::fromLatin1(server.baseUrl()));
        // Ten times what a reply here needs on a quiet machine.
        manager.setTimeoutMs(20000);
    }
    void TearDown() override
    {
        HttpsPolicy::setAllowLoopbackHttpForTesting(false);
        // TearDown runs before the members are destroyed, so the shared store is pointed away from
        // settings.ini while the directory still exists.
        UserDefaults::useStoreFile(dir.filePath("other.ini"));
    }

    static UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }
    QVariant stored() const
    {
        // A separate store on the same file, so the check sees only what the manager wrote there;
        // the result is an invalid QVariant when no flag was written.
        UserDefaults fresh(dir.filePath("settings.ini"));
        return fresh.objectForKey(MVConfigManager::kExperimentalKey);
    }
    // Sends one request and waits until its reply has been handled.
    bool fetch()
    {
        // The spy is made before the request so that a reply finishing at once is still counted.
        QSignalSpy done(&network, &QNetworkAccessManager::finished);
        // False when the manager sent nothing, for example with no address or a refused scheme;
        // then nothing is awaited.
        if (!manager.doGetOnlineConfig())
            return false;
        // True on the first finished signal, whether the reply succeeded or failed.
        return done.wait(kWaitMs);
    }

    QTemporaryDir dir;
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    // Members are built in declaration order, so network exists before manager takes its address
    // and outlives it on destruction.
    MVConfigManager manager{&network};
};

struct ReplyCase {
    const char* name;
    LoopbackHttpServer::Reply reply;
    int stored;      // -1: nothing stored, else 0/1
    // How many change notifications the manager should emit for this reply.
    int broadcasts;
    // Whether the log should contain the manager's "get configure error : " prefix.
    bool logsError;
    const char* reason = nullptr; // a part of the logged error, when it matters
    int deadlineMs = 0;           // 0: the default deadline
};

// Status defaults to 200, so most cases give only a body.
LoopbackHttpServer::Reply body(const QByteArray& b, int status = 200)
{
    LoopbackHttpServer::Reply r;
    r.status = status;
    r.body = b;
    return r;
}

std::vector<ReplyCase> replyCases()
{
    // About 200000 bytes, well past the 65536-byte cap the logged reason names.
    LoopbackHttpServer::Reply big = body("{\"ExperimentalKey\":false," + QByteArray(200000, ' ') + "}");
    LoopbackHttpServer::Reply bigNoLength = big;
    // Without a Content-Length the size can only be found while the body arrives.
    bigNoLength.sendContentLength = false;
    LoopbackHttpServer::Reply never;
    // Paired with the 300 ms time-out the test sets for this case.
    never.never = true;
    LoopbackHttpServer::Reply redirect = body(R"({"ExperimentalKey": false})", 302);
    // The reply points elsewhere, but only its 302 status is reported and no second request is
    // made.
    redirect.extraHeaders = {"Location: /common_task/elsewhere.php"};
    // Without a length and without end: only the size cap can stop it.
    LoopbackHttpServer::Reply endless = body(QByteArray(4096, ' '));
    endless.endlessChunks = true;
    // A byte now and then: never idle long enough for the transfer time-out.
    LoopbackHttpServer::Reply trickle = body(" ");
    trickle.endlessChunks = true;
    // One space every 20 ms keeps the transfer alive, so only the 300 ms deadline set for this
    // case ends it.
    trickle.chunkIntervalMs = 20;
    // Only a readable false (false, 0, "no", or JSON inside markup) stores 0 and broadcasts. Every
    // other 2xx reply, including broken JSON, a missing or null key, an array, an empty body and
    // 204, stores 1 with no broadcast. Error statuses, oversized, silent, redirected or endless
    // replies store nothing and log an error.
    return {
        {"ValidOff", body(R"({"ExperimentalKey": false})"), 0, 1, false},
        {"ValidOn", body(R"({"ExperimentalKey": true, "Other": 3})"), 1, 0, false},
        {"NumberOff", body(R"({"ExperimentalKey": 0})"), 0, 1, false},
        {"NumberOn", body(R"({"ExperimentalKey": 2})"), 1, 0, false},
        {"TextNo", body(R"({"ExperimentalKey": "no"})"), 0, 1, false},
        {"TextYes", body(R"({"ExperimentalKey": " +0yes"})"), 1, 0, false},
        {"WrappedInMarkup", body(R"(<html><body><p>{"ExperimentalKey": false}</p></body></html>)"), 0, 1, false},
        {"InvalidJson", body(R"({"ExperimentalKey": fal)"), 1, 0, false},
        {"KeyAbsent", body("{}"), 1, 0, false},
        {"NullValue", body(R"({"ExperimentalKey": null})"), 1, 0, false},
        {"JsonArray", body("[false]"), 1, 0, false},
        {"EmptyReply", body(""), 1, 0, false},
        {"NotUtf8", body("{\"ExperimentalKey\": false, \"x\": \"\xff\xfe\"}"), 1, 0, false},
        {"ErrorStatus", body(R"({"ExperimentalKey": false})", 500), -1, 0, true},
        {"NotFoundStatus", body(R"({"ExperimentalKey": false})", 404), -1, 0, true},
        {"NoContentStatus", body("", 204), 1, 0, false},
        {"Oversized", big, -1, 0, true, "reply larger than 65536 bytes"},
        {"OversizedWithoutLength", bigNoLength, -1, 0, true, "reply larger than 65536 bytes"},
        {"NeverAnswers", never, -1, 0, true},
        {"RedirectNotFollowed", redirect, -1, 0, true, "HTTP status 302"},
        {"EndlessWithoutLength", endless, -1, 0, true, "reply larger than 65536 bytes"},
        {"TricklesPastTheDeadline", trickle, -1, 0, true, "no complete reply within 300 ms", 300},
    };
}

// Lets gtest name a failing case by its name rather than dumping the struct's bytes.
void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConfigReplyTest : public ConfigFixture, public ::testing::WithParamInterface<ReplyCase> {};

} // namespace

TEST_P(ConfigReplyTest, ReplyDecidesStoredFlagAndBroadcast)
{
    const ReplyCase& c = GetParam();
    // Shortens the idle time-out from 20000 to 300 ms, so a silent server fails the case quickly.
    if (c.reply.never)
        manager.setTimeoutMs(300);
    // A bound on the whole transfer, distinct from the idle time-out set in SetUp.
    if (c.deadlineMs > 0)
        manager.setDeadlineMs(c.deadlineMs);
    server.setReply(c.reply);
    QSignalSpy changed(&manager, &MVConfigManager::MVExperimentalConfigDidChangeNotificatin);
    LogCapture log;
    // Failed replies still emit finished, so this holds for every case.
    ASSERT_TRUE(fetch());

    // Exactly one request: no failure is retried and no redirect is followed.
    ASSERT_EQ(server.requests().size(), 1);
    if (c.stored < 0)
        EXPECT_FALSE(stored().isValid()) << stored().toString().toStdString();
    else
        EXPECT_EQ(stored().toBool(), c.stored == 1);
    EXPECT_EQ(changed.size(), c.broadcasts);
    EXPECT_EQ(log.contains("get configure error : "), c.logsError);
    if (c.reason) {
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.reason))) << c.reason;
    }
    // Whatever the reply, experimental() stays true.
    EXPECT_TRUE(manager.experimental());
}

INSTANTIATE_TEST_SUITE_P(Replies, ConfigReplyTest, ::testing::ValuesIn(replyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigFixture, FailedRequestKeepsThePreviouslyStoredFlag)
{
    server.setReply(body(R"({"ExperimentalKey": false})"));
    ASSERT_TRUE(fetch());
    ASSERT_EQ(stored().toBool(), false);
    // A failed status must leave the earlier stored false in place rather than erase it.
    server.setReply(body("{}", 503));
    ASSERT_TRUE(fetch());
    ASSERT_TRUE(stored().isValid());
    EXPECT_FALSE(stored().toBool());
}

TEST_F(ConfigFixture, EveryStoredOffIsBroadcastAgain)
{
    server.setReply(body(R"({"ExperimentalKey": false})"));
    QSignalSpy changed(&manager, &MVConfigManager::MVExperimentalConfigDidChangeNotificatin);
    ASSERT_TRUE(fetch());
    // The same off value fetched twice broadcasts twice; nothing suppresses a repeat.
    ASSERT_TRUE(fetch());
    EXPECT_EQ(changed.size(), 2);
    EXPECT_FALSE(stored().toBool());
    EXPECT_TRUE(manager.experimental());
}

TEST_F(ConfigFixture, RequestLineAndNoCache)
{
    auto* cache = new QNetworkDiskCache(&network);
    cache->setCacheDirectory(dir.filePath("cache"));
    network.setCache(cache);
    LoopbackHttpServer::Reply cacheable = body(R"({"ExperimentalKey": true})");
    // Headers that would let a normal cache serve the second request locally.
    cacheable.extraHeaders = {"Cache-Control: public, max-age=3600", "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT"};
    server.setReply(cacheable);

    ASSERT_TRUE(fetch());
    ASSERT_TRUE(fetch());
    ASSERT_EQ(server.requests().size(), 2); // the second was not answered from a cache
    // sysver and appstore are fixed at 0.0.0 and 0 in this build.
    const QByteArray expected = "GET /common_task/getconfig.php?appver=" VELMO_VERSION "&appid="
        + GlobalFun::bundleID().toLatin1() + "&sysver=0.0.0&appstore=0 HTTP/1.1";
    EXPECT_EQ(server.requests().at(0).requestLine.toStdString(), expected.toStdString());
    EXPECT_EQ(server.requests().at(1).requestLine.toStdString(), expected.toStdString());
    // The request itself asks not to be served from a cache, and nothing is written into the disk
    // cache.
    EXPECT_EQ(server.requests().at(0).header("Cache-Control"), "no-cache");
    EXPECT_EQ(cache->cacheSize(), 0);
    EXPECT_FALSE(cache->metaData(MVConfigManager::requestUrl(QString::fromLatin1(server.baseUrl()))).isValid());
}

TEST_F(ConfigFixture, GateAllowsOneRequestPerSixtySeconds)
{
    server.setReply(body("{}"));
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    QDateTime now = t0;
    // The gate reads this injected clock, so the test moves time without waiting.
    manager.setClock([&now] { return now; });
    // Asks at a moment of the clock; waits (as long as a busy machine needs)
    // for a request the gate should let through, else a second for one it
    // should have held back, then a little more for one too many.
    qsizetype sent = 0;
    auto requestsAt = [&](qint64 seconds, bool letThrough) {
        now = t0.addSecs(seconds);
        manager.getOnlineConfig();
        (void)QTest::qWaitFor([&] { return server.requests().size() > sent; }, letThrough ? kWaitMs : 1000);
        // A short extra wait so that a request the gate should have held back would also be
        // counted.
        QTest::qWait(20);
        sent = server.requests().size();
        return sent;
    };

    QSignalSpy done(&network, &QNetworkAccessManager::finished);
    EXPECT_EQ(requestsAt(0, true), 1);
    {
        LogCapture log;
        EXPECT_EQ(requestsAt(30, false), 1);
        // A refused request is logged with the gate's own message.
        EXPECT_TRUE(log.contains(QStringLiteral("重复上报，直接返回")));
    }
    EXPECT_EQ(requestsAt(59, false), 1);
    EXPECT_EQ(requestsAt(61, true), 2);  // counted from the request sent at 0, not the refusals
    EXPECT_EQ(requestsAt(100, false), 2);
    EXPECT_EQ(requestsAt(-10, false), 2); // clock set back: too soon as well
    EXPECT_EQ(requestsAt(122, true), 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.size() == 3; }, kWaitMs));
}

TEST_F(ConfigFixture, NoServerAddressSendsNothing)
{
    defaults().removeObjectForKey(MVConfigManager::kServerKey);
    QSignalSpy changed(&manager, &MVConfigManager::MVExperimentalConfigDidChangeNotificatin);
    // With no address, doGetOnlineConfig reports false and getOnlineConfig sends nothing.
    EXPECT_FALSE(manager.doGetOnlineConfig());
    manager.getOnlineConfig();
    // A file URL is refused just like a missing address.
    defaults().setObject(MVConfigManager::kServerKey, QStringLiteral("file:///etc"));
    EXPECT_FALSE(manager.doGetOnlineConfig());
    QTest::qWait(100);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(stored().isValid());
    EXPECT_EQ(changed.size(), 0);
}

TEST_F(ConfigFixture, PlainHttpOnlyToALoopbackAddressUnderTheTestSwitch)
{
    // "localhost" leads to the test server too, but a name is no proof of loopback.
    const QByteArray port = QByteArray::number(server.port());
    // Upper and lower case host names are refused alike, with or without a path.
    for (const QByteArray& address : {"http://localhost:" + port, "http://LOCALHOST:" + port + "/x"}) {
        defaults().setObject(MVConfigManager::kServerKey, QString::fromLatin1(address));
        EXPECT_FALSE(manager.doGetOnlineConfig()) << address.toStdString();
    }
    // With the switch off, even the loopback IP address the server listens on is refused.
    HttpsPolicy::setAllowLoopbackHttpForTesting(false);
    defaults().setObject(MVConfigManager::kServerKey, QString::fromLatin1(server.baseUrl()));
    EXPECT_FALSE(manager.doGetOnlineConfig());
    QTest::qWait(100);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(stored().isValid());
}

TEST_F(ConfigFixture, ExperimentalIsOnWhateverIsStored)
{
    EXPECT_TRUE(manager.experimental());
    // Connected by the notification's name, as observers elsewhere would.
    const QByteArray byName = "2" + QByteArray(MVConfigManager::kExperimentalConfigDidChangeNotification) + "()";
    QSignalSpy changed(&manager, byName.constData());
    ASSERT_TRUE(changed.isValid());
    // Storing false emits once; storing true below writes the file but emits nothing, and
    // experimental() stays true either way.
    manager.setExperimental(false);
    EXPECT_FALSE(stored().toBool());
    EXPECT_TRUE(manager.experimental());
    EXPECT_EQ(changed.size(), 1);
    manager.setExperimental(true);
    EXPECT_TRUE(stored().toBool());
    EXPECT_EQ(changed.size(), 1);
}

TEST(MVConfigManagerText, StripMarkupAndTruthValues)
{
    // Tags and their attributes are removed; the text between them and the trailing newline are
    // kept.
    EXPECT_EQ(MVConfigManager::stripMarkup("<pre class=\"x\">{\"a\":1}</pre>\n"), "{\"a\":1}\n");
    EXPECT_EQ(MVConfigManager::stripMarkup("no markup"), "no markup");
    // From this table: leading spaces are skipped, any nonzero number, including signed ones, is
    // true, all zeros are false, and only words starting with y or t count as true, so "on" is
    // false.
    const std::vector<std::pair<const char*, bool>> texts = {
        {"YES", true}, {"yes", true}, {"true", true}, {"T", true}, {"1", true}, {"  007", true},
        {"-3", true}, {"NO", false}, {"false", false}, {"0", false}, {"", false}, {"000", false},
        {"on", false}, {" x1", false}};
    for (const auto& [text, value] : texts)
        EXPECT_EQ(MVConfigManager::textTruthValue(QString::fromLatin1(text)), value) << text;
}

TEST(MVConfigManagerShared, OneInstance)
{
    EXPECT_EQ(MVConfigManager::sharedInstance(), MVConfigManager::sharedInstance());
}

TEST(MVConfigManagerUrl, ServerWithPathAndQueryEncoding)
{
    // The fixed path is appended after the server's own path, and the query keeps the same fixed
    // fields.
    const QUrl url = MVConfigManager::requestUrl("https://conf.example.org:8443/base/");
    EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(),
              "https://conf.example.org:8443/base/common_task/getconfig.php?appver=" VELMO_VERSION "&appid="
                  + GlobalFun::bundleID().toStdString() + "&sysver=0.0.0&appstore=0");
    // An empty URL comes back for non-https schemes, plain http to a non-loopback host, and
    // unparsable text.
    EXPECT_TRUE(MVConfigManager::requestUrl("ftp://x.org").isEmpty());
    EXPECT_TRUE(MVConfigManager::requestUrl("http://conf.example.org/base/").isEmpty());
    EXPECT_TRUE(MVConfigManager::requestUrl("not a url").isEmpty());
}
