#pragma once

#include "KTMediaAdder.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

// Lets a second launch of the application hand its paths to the instance that
// is already running, over a local socket in the user's runtime folder.
//
// The running instance calls listen(); when it fails because another instance
// answers on the socket, the caller is the second launch and sends its paths
// with sendToRunningInstance(), then exits.
//
// On the wire each connection carries one message: a 4-byte big-endian
// length, then that many bytes of UTF-8 JSON: an array with one entry per
// path, a string for a path that is valid UTF-8, else an object whose
// "native" member holds the path's own bytes in base64 (so that a name the
// running side cannot use arrives as it is and is reported, not mistaken for
// another). The running side answers with one byte once it has taken the
// message.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kSocketName = "org.velmo.VelmoConverter.sock";
    // A second launch may carry a full command line (about 2 MiB on Linux) of
    // paths made absolute; anything much larger is not a launch.
    static constexpr qint64 kMaxMessageBytes = 4 * 1024 * 1024;
    static constexpr int kDefaultPeerTimeoutMs = 5000;

    // The user's runtime folder (XDG_RUNTIME_DIR).
    static QString defaultSocketFolder();

    explicit InstanceChannel(const QString& socketFolder = defaultSocketFolder(), QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Starts serving the socket. False when another instance already serves
    // it (then otherInstanceRunning() is true) or when the socket cannot be
    // made safely (the folder is not ours or others may write to it, or the
    // socket at the path is another user's: its file or the process that
    // listens on it; the reason is logged). A socket file left by an
    // instance that died is replaced.
    bool listen();
    bool isListening() const;
    bool otherInstanceRunning() const { return m_otherInstance; }
    QString socketPath() const { return m_socketPath; }

    // How long a peer may take to send its whole message.
    void setPeerTimeout(int ms) { m_peerTimeoutMs = ms; }
    // Decides whether a peer with this uid may talk to us; the default takes
    // only our own effective uid.
    void setPeerUidCheck(std::function<bool(uid_t)> check) { m_uidCheck = std::move(check); }

    // The second launch: hands `paths` (made absolute in this process's
    // working folder) to the running instance; an empty list asks it to show
    // itself. True when the running instance took the message within
    // timeoutMs. Nothing is sent unless the socket file and its listener are
    // this user's; when they are not (also when they became another user's
    // after listen() found them ours), *listenerNotOurs says so, and the
    // launch goes on as the first one.
    static bool sendToRunningInstance(const QStringList& paths, int timeoutMs,
                                      const QString& socketFolder = defaultSocketFolder(),
                                      bool* listenerNotOurs = nullptr);
    // The same for paths as the file system spells them; a relative one is
    // made absolute here in the same bytes.
    static bool sendNativeToRunningInstance(const QList<QByteArray>& nativePaths, int timeoutMs,
                                            const QString& socketFolder = defaultSocketFolder(),
                                            bool* listenerNotOurs = nullptr);

    // The message for `paths` as it goes on the wire.
    static QByteArray encodeMessage(const QStringList& paths);
    static QByteArray encodeNativeMessage(const QList<QByteArray>& nativePaths);
    // A path as the file system spells it, made absolute in this process's
    // working folder without passing through a QString.
    static QByteArray absoluteNativePath(const QByteArray& nativePath);

Q_SIGNALS:
    // The paths of a second launch, in its order: those a QString carries in
    // paths; those whose names it cannot carry (not valid UTF-8) apart, in the
    // file system's bytes; entries that name no path here (not absolute, or
    // not a path at all) in refused, each with why. Whether a path exists and
    // can be loaded is left to the receiver, which reports it as it would for
    // the first launch.
    void pathsReceived(const QStringList& paths, const QList<QByteArray>& uncarried,
                       const QList<KTMediaAddFailure>& refused);
    // A second launch without paths: the window should come forward.
    void showRequested();

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);
    void deliver(const QByteArray& payload);
    bool socketFolderIsSafe() const;
    bool replaceStaleSocket();
    static QByteArray frame(const QByteArray& payload);
    static bool sendMessage(const QByteArray& message, int timeoutMs, const QString& socketFolder,
                            bool* listenerNotOurs);

    QString m_folder;
    QString m_socketPath;
    QLocalServer* m_server = nullptr;
    bool m_otherInstance = false;
    int m_peerTimeoutMs = kDefaultPeerTimeoutMs;
    int m_openConnections = 0;
    std::function<bool(uid_t)> m_uidCheck;
};
