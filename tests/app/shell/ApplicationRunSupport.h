#pragma once

// Runs the built application as a user would, in a temporary home of its own.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>
#include <vector>

namespace appruntest {

inline const QString kVelmo = QStringLiteral(VELMO_BIN_DIR "/velmo");

// How long a test waits for the application to start, load, hand over or
// end: a second or two here, and far longer on a busy machine. A wait ends
// as soon as what it waits for is there.
inline constexpr int kAppWaitMs = 300000;

// home, config, data, cache and a private run folder below dir.
inline bool makeHome(const QTemporaryDir& dir)
{
    for (const char* sub : {"home", "config", "data", "cache", "run"})
        if (!QDir().mkpath(dir.filePath(sub)))
            return false;
    return QFile::setPermissions(dir.filePath("run"),
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

inline QProcessEnvironment isolated(const QTemporaryDir& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
    env.insert("QT_LOGGING_RULES", "velmo.app.debug=true;velmo.mainwindow.debug=true");
    return env;
}

// Starts the application with arguments in the file system's own bytes (a
// QProcess argument list can only carry valid UTF-8): the child replaces
// itself with the application before QProcess would.
class RawArgumentsStart {
public:
    RawArgumentsStart(QProcess* process, const QProcessEnvironment& env, const QList<QByteArray>& arguments)
    {
        m_strings << QFile::encodeName(kVelmo) << arguments;
        for (const QString& entry : env.toStringList())
            m_env << entry.toUtf8();
        for (QByteArray& s : m_strings)
            m_argv.push_back(s.data());
        m_argv.push_back(nullptr);
        for (QByteArray& s : m_env)
            m_envp.push_back(s.data());
        m_envp.push_back(nullptr);
        process->setChildProcessModifier([this] { ::execve(m_argv[0], m_argv.data(), m_envp.data()); });
        process->start(kVelmo, {});
    }

private:
    QList<QByteArray> m_strings, m_env;
    std::vector<char*> m_argv, m_envp;
};

} // namespace appruntest
