#include "CrashHandler.h"
#include "ReportClient.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <sys/resource.h>

namespace {

constexpr char kChildFolderVar[] = "VELMO_TEST_CRASH_DATA_FOLDER";
constexpr char kChildKindVar[] = "VELMO_TEST_CRASH_KIND";
constexpr char kMarkerVar[] = "VELMO_TEST_ENV_MARKER";
constexpr char kMarkerValue[] = "marker-7f3a9c-do-not-report";

[[gnu::noinline]] void writeThroughNull(volatile int* p)
{
    *p = 42;
}

struct CrashCase {
    const char* kind;
    int signal;
    const char* name;
};

} // namespace

// Run only as a child of CrashHandler.CrashingChildLeavesOneReport: sets up the
// reporting client in the given data folder, then crashes on purpose.
// Recurses until the stack runs out.
int overflow(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    if (depth > (1 << 30)) // never: the stack runs out long before
        return 0;
    return overflow(depth + 1) + frame[0];
}

TEST(CrashHandlerChild, DISABLED_CrashOnPurpose)
{
    const QByteArray folder = qgetenv(kChildFolderVar);
    if (folder.isEmpty())
        GTEST_SKIP() << "only run as a child";
    ReportClient client;
    client.setDataFolder(QString::fromLocal8Bit(folder));
    client.configure(QStringLiteral("0123456789abcdef0123456789abcdef"));
    client.start();
    const QByteArray kind = qgetenv(kChildKindVar);
    if (kind == "segv")
        writeThroughNull(nullptr);
    else if (kind == "abort")
        std::abort();
    else if (kind == "fpe")
        raise(SIGFPE);
    else if (kind == "threads") {
        // Several threads crash at the same moment.
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([] { writeThroughNull(nullptr); });
        for (auto& t : threads)
            t.join();
    } else if (kind == "overflow") {
        // A stack overflow on a worker thread that asked for its own stack.
        std::thread([] {
            CrashHandler::prepareThread();
            overflow(0);
        }).join();
    }
    FAIL() << "still alive";
}

class CrashHandlerTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashHandlerTest, CrashingChildLeavesOneReport)
{
    const CrashCase c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dataFolder = dir.filePath("data");

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildFolderVar, dataFolder);
    env.insert(kChildKindVar, c.kind);
    env.insert(kMarkerVar, kMarkerValue);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setStandardInputFile(QProcess::nullDevice());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([] {
        struct rlimit none {0, 0};
        setrlimit(RLIMIT_CORE, &none); // no core file from the planned crash
    });
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=CrashHandlerChild.DISABLED_CrashOnPurpose"});
    ASSERT_TRUE(child.waitForFinished(30000));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

    const QDir reports(QDir(dataFolder).filePath("CrashReports"));
    const QStringList names = reports.entryList(QDir::Files);
    ASSERT_EQ(names.size(), 1) << names.join(' ').toStdString();
    EXPECT_TRUE(names.first().startsWith("crash-") && names.first().endsWith(".txt"));
    QFile file(reports.filePath(names.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    const QString report = QString::fromUtf8(file.readAll());

    EXPECT_TRUE(report.contains(QStringLiteral("signal: %1 (%2)\n").arg(c.signal).arg(c.name))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("version: " VELMO_VERSION "\n")));
    const QRegularExpressionMatch time =
        QRegularExpression(R"(time: (\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)\n)").match(report);
    ASSERT_TRUE(time.hasMatch()) << report.toStdString();
    const qint64 at = QDateTime::fromString(time.captured(1), Qt::ISODate).toSecsSinceEpoch();
    EXPECT_GE(at, before);
    EXPECT_LE(at, after);
    const qsizetype stackAt = report.indexOf("stack:\n");
    ASSERT_GE(stackAt, 0);
    EXPECT_GE(report.mid(stackAt).count(QRegularExpression(R"(\n  0x[0-9a-f]+)")), 3);

    // Nothing from the environment: neither the marker nor any NAME=value entry.
    EXPECT_FALSE(report.contains(kMarkerValue));
    for (const QString& entry : env.toStringList())
        EXPECT_FALSE(report.contains(entry)) << entry.toStdString();
    EXPECT_FALSE(report.contains(QDir::homePath() + "/"));
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashHandlerTest,
                         ::testing::Values(CrashCase{"segv", SIGSEGV, "SIGSEGV"}, CrashCase{"abort", SIGABRT, "SIGABRT"},
                                           CrashCase{"fpe", SIGFPE, "SIGFPE"},
                                           CrashCase{"threads", SIGSEGV, "SIGSEGV"},
                                           CrashCase{"overflow", SIGSEGV, "SIGSEGV"}),
                         [](const auto& info) { return std::string(info.param.kind); });

namespace {

// Filled in by a thread-key destructor, which runs after the thread's C++
// thread_local objects are gone: what the alternate stack was at that point.
struct AltStackAtExit {
    stack_t before{}; // the one in place before the test installed its own
    void* seen = nullptr;
    bool disabled = false;
};

void recordAltStackAtExit(void* arg)
{
    auto* state = static_cast<AltStackAtExit*>(arg);
    stack_t now{};
    sigaltstack(nullptr, &now);
    state->seen = now.ss_sp;
    state->disabled = now.ss_flags & SS_DISABLE;
    stack_t restore = state->before; // hand back whatever the runtime had installed
    restore.ss_flags &= ~SS_ONSTACK;
    sigaltstack(&restore, nullptr);
}

} // namespace

TEST(CrashHandlerThread, EndingThreadPutsBackTheEarlierSignalStack)
{
    // A thread that already has an alternate stack gets ours; when it ends, the
    // earlier one must be back in place before ours is freed.
    static std::vector<char> earlier(64 * 1024);
    AltStackAtExit state;
    pthread_key_t key;
    ASSERT_EQ(pthread_key_create(&key, &recordAltStackAtExit), 0);
    void* oursDuringLife = nullptr;
    std::thread([&] {
        stack_t mine{};
        mine.ss_sp = earlier.data();
        mine.ss_size = earlier.size();
        sigaltstack(&mine, &state.before);
        pthread_setspecific(key, &state);
        CrashHandler::prepareThread();
        stack_t now{};
        sigaltstack(nullptr, &now);
        oursDuringLife = now.ss_sp;
    }).join();
    pthread_key_delete(key);

    EXPECT_NE(oursDuringLife, static_cast<void*>(earlier.data())); // the handler installed its own
    EXPECT_FALSE(state.disabled);
    EXPECT_EQ(state.seen, static_cast<void*>(earlier.data()));
}

TEST(CrashHandlerThread, EndingThreadLeavesNoSignalStackBehind)
{
    AltStackAtExit state;
    pthread_key_t key;
    ASSERT_EQ(pthread_key_create(&key, &recordAltStackAtExit), 0);
    std::thread([&] {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, &state.before);
        pthread_setspecific(key, &state);
        CrashHandler::prepareThread();
    }).join();
    pthread_key_delete(key);

    EXPECT_TRUE(state.disabled) << state.seen;
}
