#include "IsolatedEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {
std::string g_root;

void removeRoot()
{
    if (!g_root.empty())
        QDir(QString::fromStdString(g_root)).removeRecursively();
}
} // namespace

void isolateEnvironment()
{
    // A test program that runs itself as a child keeps its parent's folders;
    // the parent removes them.
    if (!qEnvironmentVariableIsEmpty("VELMO_TEST_ROOT"))
        return;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmo-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return;
    g_root = pattern;
    std::atexit(removeRoot);
    const QString root = QString::fromStdString(g_root);
    qputenv("VELMO_TEST_ROOT", QFile::encodeName(root));
    const struct {
        const char* var;
        const char* sub;
    } dirs[] = {{"HOME", "home"},           {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& d : dirs) {
        const QString path = root + QLatin1Char('/') + QLatin1String(d.sub);
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), 0700);
        qputenv(d.var, QFile::encodeName(path));
    }
    // No sound server is started behind a test's back: a machine configured
    // to spawn one on demand would otherwise give the tests a device.
    QDir().mkpath(root + QStringLiteral("/config/pulse"));
    QFile clientConf(root + QStringLiteral("/config/pulse/client.conf"));
    if (clientConf.open(QIODevice::WriteOnly))
        clientConf.write("autospawn = no\n");
}

} // namespace testsupport
