/*
 * Lets a second launch hand its paths to the instance already running, over a local socket in the
 * user's runtime folder. The first instance calls listen, which checks the folder, takes a lock
 * file, clears a socket left by a dead instance and serves the socket. acceptConnections admits
 * only connections from the same user, up to a count, each with a time limit, and readFrom reads
 * one framed message, acknowledges it and sorts its paths. A later launch calls
 * sendToRunningInstance or sendNativeToRunningInstance, which make the paths absolute, encode them
 * as a JSON array behind a four-byte big-endian length, check that the listener is this user's and
 * wait for a one-byte acknowledgement; an empty list asks the running instance to show itself.
 */
#include "InstanceChannel.h"

#include "FileHelper.h"
#include "GlobalFun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "velmo.instance", QtWarningMsg)

namespace {

// The receiver writes this byte back once a message has parsed as a JSON array; the sender reports
// success only when it reads exactly this byte.
constexpr char kAck = '\x01';
// Size of the length prefix in front of every message: the payload length as a big-endian 32-bit
// unsigned number.
constexpr int kHeaderBytes = 4;
// Launches come one at a time; more connections than this at once are not
// launches.
constexpr int kMaxOpenConnections = 16;

// Converts with QFile's file name encoding, the same that decodeName reverses.
QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// What a second launch sends is always absolute (it makes its arguments so in
// its own working folder); anything else cannot name a file here. Whether the
// path exists and what it is, the window finds out as for the first launch.
bool isPathFromALaunch(const QByteArray& native, QString* why)
{
    // A NUL would cut the path short in any system call that takes a C string.
    if (native.contains('\0')) {
        *why = QStringLiteral("holds a NUL character");
        return false;
    }
    if (!native.startsWith('/')) {
        *why = QStringLiteral("is not absolute");
        return false;
    }
    return true;
}

// The user of the process at the other end of a connected local socket, as
// the kernel recorded it when that end connected or began to listen; false
// with why when it cannot be told.
bool peerUid(qintptr connected, uid_t* uid, QString* why)
{
    // SO_PEERCRED fills in the peer's pid, uid and gid; only the uid is used.
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(static_cast<int>(connected), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    *uid = cred.uid;
    return true;
}

// Paths go only to an instance of this user: the socket file must be ours
// and so must the process that listens on it (its credentials as the kernel
// recorded them when it began to listen). Someone else's socket at our path
// (root may place one even in our own folder) hears nothing from us.
bool listenerIsOurs(qintptr connected, const QString& socketPath, QString* why)
{
    // lstat judges a symbolic link at the socket path by the link itself, not by where it points.
    struct stat st {};
    if (::lstat(nativePath(socketPath).constData(), &st) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *why = QStringLiteral("the socket file belongs to uid %1").arg(st.st_uid);
        return false;
    }
    uid_t uid = 0;
    // why first receives peerUid's error text and is then wrapped with the reason.
    if (!peerUid(connected, &uid, why)) {
        *why = QStringLiteral("its listener is unknown: %1").arg(*why);
        return false;
    }
    if (uid != ::geteuid()) {
        *why = QStringLiteral("its listener runs as uid %1").arg(uid);
        return false;
    }
    return true;
}

} // namespace

QString InstanceChannel::defaultSocketFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// With an empty folder the socket path stays empty. By default a connecting peer is accepted only
// when its uid equals this process's effective uid.
InstanceChannel::InstanceChannel(const QString& socketFolder, QObject* parent)
    : QObject(parent)
    , m_folder(socketFolder)
    , m_socketPath(socketFolder.isEmpty() ? QString() : QDir(socketFolder).filePath(QLatin1String(kSocketName)))
    , m_uidCheck([](uid_t uid) { return uid == ::geteuid(); })
{
}

InstanceChannel::~InstanceChannel()
{
    // The open connections go with the server while this object is whole.
    delete m_server;
}

bool InstanceChannel::isListening() const
{
    return m_server && m_server->isListening();
}

// Four checks, each of which logs and returns false: a runtime folder exists, the path itself is a
// directory (not a link), it belongs to the effective user, and neither group nor others may write
// to it. For example mode 0700 passes, while 0770 fails on the group write bit.
bool InstanceChannel::socketFolderIsSafe() const
{
    if (m_folder.isEmpty()) {
        qCWarning(lcInstance) << "no runtime folder for the instance socket";
        return false;
    }
    struct stat st {};
    if (::lstat(nativePath(m_folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        qCWarning(lcInstance) << "the instance socket folder is not a folder:" << m_folder;
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        qCWarning(lcInstance) << "the instance socket folder belongs to another user:" << m_folder;
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        qCWarning(lcInstance) << "others may write to the instance socket folder:" << m_folder;
        return false;
    }
    return true;
}

// Returns true only when the socket path is free: nothing was there, or a dead instance's socket
// was removed. It returns false when the path cannot be examined, holds something other than a
// socket, belongs to someone else, or has a live or busy listener; only those last two set
// m_otherInstance.
bool InstanceChannel::replaceStaleSocket()
{
    struct stat st {};
    if (::lstat(nativePath(m_socketPath).constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        qCWarning(lcInstance) << "cannot look at the instance socket" << m_socketPath << std::strerror(errno);
        return false;
    }
    if (!S_ISSOCK(st.st_mode)) {
        qCWarning(lcInstance) << "something that is not a socket sits at" << m_socketPath << "- left alone";
        return false;
    }
    // Someone else's socket is left where it is, and this launch goes on as
    // the first one, without the channel.
    const auto notOurs = [this](const QString& why) {
        qCWarning(lcInstance).noquote() << QStringLiteral("the instance socket %1 is not this user's (%2): not used; "
                                                          "this launch opens a window of its own")
                                               .arg(m_socketPath, why);
        return false;
    };
    if (st.st_uid != ::geteuid())
        return notOurs(QStringLiteral("the socket file belongs to uid %1").arg(st.st_uid));
    // A probe connection with a one-second wait tells a live listener from a socket file nobody
    // serves.
    QLocalSocket probe;
    probe.connectToServer(m_socketPath);
    if (probe.waitForConnected(1000)) {
        QString why;
        const bool ours = listenerIsOurs(probe.socketDescriptor(), m_socketPath, &why);
        // Closes the probe at once without flushing; it only served the check.
        probe.abort();
        if (!ours)
            return notOurs(why);
        m_otherInstance = true;
        return false;
    }
    if (probe.error() == QLocalSocket::SocketTimeoutError) {
        // Someone is too busy to answer: an instance runs; whose it is, the
        // launch that sends to it checks.
        probe.abort();
        m_otherInstance = true;
        return false;
    }
    // Nobody listens: the instance that made it died without removing it.
    if (::unlink(nativePath(m_socketPath).constData()) != 0 && errno != ENOENT) {
        qCWarning(lcInstance) << "cannot remove the stale instance socket" << m_socketPath << std::strerror(errno);
        return false;
    }
    qCWarning(lcInstance) << "replaced the instance socket left by an instance that is gone";
    return true;
}

// m_otherInstance is cleared first so that after the call it reports only what this call found. A
// channel that already listens returns true without repeating any step.
bool InstanceChannel::listen()
{
    m_otherInstance = false;
    if (isListening())
        return true;
    if (!socketFolderIsSafe())
        return false;
    // Two launches at once must not both decide the socket is stale and take it.
    const QString lockPath = QDir(m_folder).filePath(QStringLiteral("org.velmo.VelmoConverter.lock"));
    // The lock's reader would wait on a FIFO there, or read a device.
    struct stat st {};
    if (::lstat(nativePath(lockPath).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        qCWarning(lcInstance) << "something that is not a regular file sits at" << lockPath << "- left alone";
        return false;
    }
    // tryLock waits up to five seconds. The lock is released when this object goes out of scope at
    // return, so it covers the stale check and the server's listen together.
    QLockFile lock(lockPath);
    if (!lock.tryLock(5000)) {
        qCWarning(lcInstance) << "cannot take the instance lock in" << m_folder;
        return false;
    }
    if (!replaceStaleSocket())
        return false;
    auto* server = new QLocalServer(this);
    // Restricts the socket file's permissions to the owning user.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // On failure the new server is deleted and m_server keeps its earlier value.
    if (!server->listen(m_socketPath)) {
        qCWarning(lcInstance) << "cannot serve the instance socket" << m_socketPath << server->errorString();
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnections);
    return true;
}

// Takes every pending connection in turn. The peer's uid is checked before the connection count,
// so a refused peer never takes a slot.
void InstanceChannel::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        uid_t uid = 0;
        QString why;
        const bool known = peerUid(socket->socketDescriptor(), &uid, &why);
        if (!known || !m_uidCheck(uid)) {
            if (known)
                qCWarning(lcInstance) << "refused a connection from uid" << uid;
            else
                qCWarning(lcInstance).noquote() << "refused a connection whose peer is unknown:" << why;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_openConnections >= kMaxOpenConnections) {
            qCWarning(lcInstance) << "refused a connection: too many open at once";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_openConnections;
        // Every way a socket ends (abort with deleteLater, disconnect, timeout) destroys it, so
        // each accepted connection gives its slot back exactly once.
        connect(socket, &QObject::destroyed, this, [this] { --m_openConnections; });
        // What the socket buffers stays bounded by the largest message.
        socket->setReadBufferSize(kHeaderBytes + kMaxMessageBytes);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the timer's context object, so a socket already destroyed cancels its
        // timer.
        QTimer::singleShot(m_peerTimeoutMs, socket, [socket] {
            qCWarning(lcInstance) << "dropped a connection that did not finish its message in time";
            socket->abort();
            socket->deleteLater();
        });
        // Bytes may have arrived before readyRead was connected; reading once now makes sure they
        // are not left waiting.
        readFrom(socket);
    }
}

// Reads at most one message per connection; the velmoAnswered property makes later calls return at
// once. The header is peeked, not consumed, so a partial message stays in the buffer for the next
// readyRead. For example a header 00 00 00 0A means 10 payload bytes, and nothing is taken until
// 14 bytes are available.
void InstanceChannel::readFrom(QLocalSocket* socket)
{
    if (socket->property("velmoAnswered").toBool() || socket->bytesAvailable() < kHeaderBytes)
        return;
    const QByteArray header = socket->peek(kHeaderBytes);
    const quint32 length = qFromBigEndian<quint32>(header.constData());
    // Checked before waiting for the payload, so an oversized length never waits for its bytes.
    if (length > kMaxMessageBytes) {
        qCWarning(lcInstance) << "dropped a message of" << length << "bytes, above the limit of" << kMaxMessageBytes;
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (socket->bytesAvailable() < kHeaderBytes + qint64(length))
        return;
    socket->skip(kHeaderBytes);
    const QByteArray payload = socket->read(length);

    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    // A payload that is not valid JSON or not an array ends the connection with no
    // acknowledgement, so the sender gets false.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        qCWarning(lcInstance) << "dropped a message that is not a list of paths";
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The acknowledgement goes out before the paths are sorted: the sender learns that the message
    // arrived, not whether its paths were accepted.
    socket->setProperty("velmoAnswered", true);
    socket->write(&kAck, 1);
    socket->flush();
    socket->disconnectFromServer();

    QStringList taken;
    QList<QByteArray> uncarried;
    QList<KTMediaAddFailure> refused;
    // A string entry is encoded as a native path; an object's "native" field must be strict base64
    // of the raw bytes; any other entry is refused and shown as its own JSON, for example the
    // number 5 gives "[5]", trimmed to "5".
    for (const QJsonValue& value : document.array()) {
        QString why;
        QByteArray native;
        if (value.isString()) {
            native = nativePath(value.toString());
        } else if (value.isObject() && value.toObject().value(QLatin1String("native")).isString()) {
            const QString encoded = value.toObject().value(QLatin1String("native")).toString();
            const auto decoded =
                QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                refused.append({GlobalFun::printablePath(encoded), QStringLiteral("is not a path in base64")});
                continue;
            }
            native = decoded.decoded;
        } else {
            const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
            refused.append({GlobalFun::printablePath(QString::fromUtf8(json.mid(1).chopped(1))),
                            QStringLiteral("is neither a text nor a native path")});
            continue;
        }
        // Refused paths are not absolute or hold a NUL; the rest go to taken when
        // FileHelper::isCarriedPath accepts the bytes and to uncarried otherwise.
        if (!isPathFromALaunch(native, &why))
            refused.append({GlobalFun::printableNativePath(native), why});
        else if (FileHelper::isCarriedPath(native))
            taken << QFile::decodeName(native);
        else
            uncarried << native;
    }
    // An empty array is how a launch without paths asks the running instance to show itself.
    if (taken.isEmpty() && uncarried.isEmpty() && refused.isEmpty())
        Q_EMIT showRequested();
    else
        Q_EMIT pathsReceived(taken, uncarried, refused);
}

// Compact JSON, framed with its length.
QByteArray InstanceChannel::encodeMessage(const QStringList& paths)
{
    return frame(QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact));
}

// Entries that readFrom can turn back into the same bytes go as text; anything else, including
// bytes with a NUL, goes as a base64 "native" object, which readFrom decodes to the original
// bytes.
QByteArray InstanceChannel::encodeNativeMessage(const QList<QByteArray>& nativePaths)
{
    QJsonArray entries;
    for (const QByteArray& native : nativePaths) {
        if (FileHelper::isCarriedPath(native) && !native.contains('\0'))
            entries.append(QFile::decodeName(native));
        else
            entries.append(QJsonObject{{QStringLiteral("native"), QString::fromLatin1(native.toBase64())}});
    }
    return frame(QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

// Absolute paths are returned as they are. Otherwise the working folder is read with getcwd into a
// buffer that starts at 4096 bytes and doubles on ERANGE, the last try being 2 MiB. When it still
// fails, the relative path is returned unchanged and the receiver later refuses it as not
// absolute. For example in /home/u, "./a.mp4" becomes "/home/u/a.mp4"; leading "./" pieces are
// removed, "../" is kept.
QByteArray InstanceChannel::absoluteNativePath(const QByteArray& nativePath)
{
    if (nativePath.startsWith('/'))
        return nativePath;
    QByteArray folder(4096, Qt::Uninitialized);
    while (!::getcwd(folder.data(), size_t(folder.size()))) {
        if (errno != ERANGE || folder.size() > 1024 * 1024)
            return nativePath;
        folder.resize(folder.size() * 2);
    }
    // getcwd writes a C string into a larger buffer; the bytes after its NUL are cut off.
    folder.truncate(qsizetype(std::strlen(folder.constData())));
    if (!folder.endsWith('/'))
        folder += '/';
    QByteArray relative = nativePath;
    while (relative.startsWith("./"))
        relative.remove(0, 2);
    return folder + relative;
}

// For example a 10-byte payload gets the prefix 00 00 00 0A.
QByteArray InstanceChannel::frame(const QByteArray& payload)
{
    QByteArray message(kHeaderBytes, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), message.data());
    return message + payload;
}

bool InstanceChannel::sendToRunningInstance(const QStringList& paths, int timeoutMs, const QString& socketFolder,
                                            bool* listenerNotOurs)
{
    QStringList absolute;
    absolute.reserve(paths.size());
    // QFileInfo resolves relative paths against this process's current working folder.
    for (const QString& path : paths)
        absolute << QFileInfo(path).absoluteFilePath();
    return sendMessage(encodeMessage(absolute), timeoutMs, socketFolder, listenerNotOurs);
}

bool InstanceChannel::sendNativeToRunningInstance(const QList<QByteArray>& nativePaths, int timeoutMs,
                                                  const QString& socketFolder, bool* listenerNotOurs)
{
    QList<QByteArray> absolute;
    absolute.reserve(nativePaths.size());
    for (const QByteArray& path : nativePaths)
        absolute << absoluteNativePath(path);
    return sendMessage(encodeNativeMessage(absolute), timeoutMs, socketFolder, listenerNotOurs);
}

// listenerNotOurs is set to true only when a listener answered and failed the ownership check, so
// a caller can tell that case from no instance at all. One deadline covers connecting, writing and
// waiting for the reply, and any step that runs out of time returns false. The size limit is
// checked on the payload alone, without its header.
bool InstanceChannel::sendMessage(const QByteArray& message, int timeoutMs, const QString& socketFolder,
                                  bool* listenerNotOurs)
{
    if (listenerNotOurs)
        *listenerNotOurs = false;
    if (socketFolder.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    if (message.size() - kHeaderBytes > kMaxMessageBytes) {
        qCWarning(lcInstance) << "too many paths to hand to the running instance";
        return false;
    }
    const QString socketPath = QDir(socketFolder).filePath(QLatin1String(kSocketName));
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(deadline.remainingTime()))
        return false;
    QString why;
    if (!listenerIsOurs(socket.socketDescriptor(), socketPath, &why)) {
        qCWarning(lcInstance).noquote()
            << QStringLiteral("the instance socket %1 is not this user's (%2): nothing sent").arg(socketPath, why);
        socket.abort();
        if (listenerNotOurs)
            *listenerNotOurs = true;
        return false;
    }
    socket.write(message);
    // Loops while bytes remain, since one wait may write only part of the message.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(deadline.remainingTime()))
            return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(deadline.remainingTime()))
            return false;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAck;
}
