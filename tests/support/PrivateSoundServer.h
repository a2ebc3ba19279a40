#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A PulseAudio daemon of the test's own: one null sink (a sink that plays
// nothing, on the clock of the real rate), listening on a socket in a
// private folder that also holds the daemon's home, runtime and
// configuration folders, so nothing reaches the user's sound server or home.
// Stopped with the object.
//
// The null sink, left idle, works ahead in blocks of two seconds: a stream
// that joins then waits for the end of the block. A silent stream with a
// short latency keeps the sink working in short blocks, and start() returns
// once it does.
class PrivateSoundServer {
public:
    PrivateSoundServer() = default;
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // The daemon's program, or empty when it is not installed.
    static QString daemonProgram();

    // Starts the daemon and the silent stream; on failure adds a test
    // failure and answers false.
    bool start();
    // For PULSE_SERVER: "unix:" and the socket's path.
    QString address() const;
    // The streams playing to the server at the address (the silent one
    // included), as `pactl` lists them; -1 when it cannot tell.
    static int streamCount(const QString& address);

private:
    QProcessEnvironment environment() const;
    static QString pactl(const QString& address, const QStringList& args, bool* ok);
    static void stopChild(QProcess& child);

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_keeper;
};

} // namespace testsupport
