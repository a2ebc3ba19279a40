#include "InstanceChannel.h"
#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <csignal>
#include <future>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::LogCapture;

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// The refused entries of a pathsReceived signal as "path: why".
QStringList refusedOf(const QList<QVariant>& arguments)
{
    QStringList lines;
    for (const KTMediaAddFailure& f : arguments.at(2).value<QList<KTMediaAddFailure>>())
        lines << f.path + ": " + f.reason;
    return lines;
}

class InstanceChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        media = dir.filePath("clip one.mp4");
        QFile file(media);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        folder = dir.filePath("more");
        ASSERT_TRUE(QDir().mkpath(folder));
        sockets = dir.filePath("run");
        ASSERT_TRUE(QDir().mkpath(sockets));
        ::chmod(native(sockets).constData(), 0700);
    }

    // The second launch sends from a thread of its own, as it would from its
    // own process, while this thread serves.
    bool sendFromSecondLaunch(const QStringList& paths)
    {
        auto sent = std::async(std::launch::async, [&] { return InstanceChannel::sendToRunningInstance(paths, 10000, sockets); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000));
        return sent.get();
    }

    // Sends raw bytes on a connection of this thread; true when the running
    // side answered, false when it hung up without an answer.
    static bool sendRaw(const QString& socketPath, const QByteArray& bytes)
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write(bytes);
        socket.flush();
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 10000));
        return !socket.readAll().isEmpty();
    }

    QTemporaryDir dir;
    QString media, folder, sockets;
};

TEST_F(InstanceChannelTest, PathsOfASecondLaunchArriveMadeAbsoluteAndInOrder)
{
    InstanceChannel channel(sockets);
    ASSERT_TRUE(channel.listen());
    QSignalSpy paths(&channel, &InstanceChannel::pathsReceived);
    QSignalSpy shown(&channel, &InstanceChannel::showRequested);

    // A relative path is made absolute in the sender's working folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const bool sent = sendFromSecondLaunch({folder, "clip one.mp4"});
    QDir::setCurrent(previous);

    ASSERT_TRUE(sent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return paths.count() == 1; }, 5000));
    EXPECT_EQ(paths.at(0).at(0).toStringList(), QStringList({folder, media}));
    EXPECT_EQ(shown.count(), 0);

    // The next launch is served as well.
    ASSERT_TRUE(sendFromSecondLaunch({media}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paths.count() == 2; }, 5000));
    EXPECT_EQ(paths.at(1).at(0).toStringList(), QStringList({media}));
}

TEST_F(InstanceChannelTest, ALaunchWithoutPathsAsksToShow)
{
    InstanceChannel channel(sockets);
    ASSERT_TRUE(channel.listen());
    QSignalSpy paths(&channel, &InstanceChannel::pathsReceived);
    QSignalSpy shown(&channel, &InstanceChannel::showRequested);
    ASSERT_TRUE(sendFromSecondLaunch({}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() == 1; }, 5000));
    EXPECT_EQ(paths.count(), 0);
}

// Every absolute path is handed on, whether or not it exists and whatever it
// is: the window loads it or names it as for the first launch. Only entries
// that name no path here come back refused, with why.
TEST_F(InstanceChannelTest, EveryAbsolutePathIsHandedOnAndTheRestIsRefusedWithWhy)
{
    const QString fifo = dir.filePath("pipe.mp4");
    ASSERT_EQ(::mkfifo(native(fifo).constData(), 0600), 0);
    const QString link = dir.filePath("link.mkv");
    ASSERT_TRUE(QFile::link(media, link));
    const QString missing = dir.filePath("gone.mp4");

    const struct {
        const char* what;
        QStringList sent;
        QStringList taken;
        QStringList refused; // "path: why"
    } cases[] = {
        {"missing and relative paths among good ones",
         {missing, media, "clip one.mp4", folder},
         {missing, media, folder},
         {"clip one.mp4: is not absolute"}},
        {"a FIFO and a device", {fifo, "/dev/null", media}, {fifo, "/dev/null", media}, {}},
        {"a symlink to a file", {link}, {link}, {}},
        {"a path with a NUL", {media + QChar(0) + "x"}, {}, {media + "\\x00x: holds a NUL character"}},
        {"only a relative path", {"relative.mp4"}, {}, {"relative.mp4: is not absolute"}},
    };
    InstanceChannel channel(sockets);
    ASSERT_TRUE(channel.listen());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QSignalSpy paths(&channel, &InstanceChannel::pathsReceived);
        QSignalSpy shown(&channel, &InstanceChannel::showRequested);
        // Raw, so that the relative paths reach the running side as they are.
        EXPECT_TRUE(sendRaw(channel.socketPath(), InstanceChannel::encodeMessage(c.sent)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return paths.count() + shown.count() == 1; }, 5000));
        ASSERT_EQ(paths.count(), 1);
        EXPECT_EQ(paths.at(0).at(0).toStringList(), c.taken);
        EXPECT_TRUE(paths.at(0).at(1).value<QList<QByteArray>>().isEmpty());
        EXPECT_EQ(refusedOf(paths.at(0)), c.refused);
    }
}

TEST_F(InstanceChannelTest, MalformedAndOversizedMessagesAreRefused)
{
    InstanceChannel channel(sockets);
    ASSERT_TRUE(channel.listen());
    QSignalSpy paths(&channel, &InstanceChannel::pathsReceived);
    QSignalSpy shown(&channel, &InstanceChannel::showRequested);

    auto frame = [](quint32 length, const QByteArray& body) {
        const char header[4] = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
        return QByteArray(header, 4) + body;
    };
    const QByteArray over(64 * 1024, 'x');
    const QByteArray list = InstanceChannel::encodeMessage({media}).mid(4);
    const struct {
        const char* what;
        QByteArray bytes;
        const char* logged;
    } cases[] = {
        {"a length above the limit", frame(InstanceChannel::kMaxMessageBytes + 1, over), "above the limit"},
        {"the largest length a header holds", frame(0xffffffffu, list), "above the limit"},
        {"not JSON", frame(7, "[\"/tmp\""), "not a list of paths"},
        {"a JSON object", frame(9, "{\"a\":\"b\"}"), "not a list of paths"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(sendRaw(channel.socketPath(), c.bytes)) << "the running side answered";
        EXPECT_TRUE(log.contains(c.logged)) << log.lines().join('\n').toStdString();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(paths.count(), 0);
    EXPECT_EQ(shown.count(), 0);

    // The sender does not try what the running side would refuse.
    QStringList many;
    for (int i = 0; i < 20000; ++i)
        many << media + QString(200, 'y');
    EXPECT_FALSE(InstanceChannel::sendToRunningInstance(many, 1000, sockets));
}

TEST_F(InstanceChannelTest, APeerThatStallsIsDropped)
{
    InstanceChannel channel(sockets);
    channel.setPeerTimeout(100);
    ASSERT_TRUE(channel.listen());
    QSignalSpy paths(&channel, &InstanceChannel::pathsReceived);
    LogCapture log;
    // Half a header, then silence.
    EXPECT_FALSE(sendRaw(channel.socketPath(), QByteArray(2, '\0')));
    EXPECT_TRUE(log.contains("did not finish its message in time"));
    EXPECT_EQ(paths.count(), 0);
}

TEST_F(InstanceChannelTest, ASecondChannelFindsTheFirstAndAStaleSocketIsReplaced)
{
    {
        InstanceChannel first(sockets);
        ASSERT_TRUE(first.listen());
        InstanceChannel second(sockets);
        EXPECT_FALSE(second.listen());
        EXPECT_TRUE(second.otherInstanceRunning());
    }

    // An instance that died left its socket file behind: nobody listens on it.
    const QString path = QDir(sockets).filePath(InstanceChannel::kSocketName);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, native(path).constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));

    InstanceChannel next(sockets);
    ASSERT_TRUE(next.listen());
    EXPECT_FALSE(next.otherInstanceRunning());
    QSignalSpy paths(&next, &InstanceChannel::pathsReceived);
    ASSERT_TRUE(sendFromSecondLaunch({media}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paths.count() == 1; }, 5000));

    // Something else at the socket's name is not taken for a stale socket.
    InstanceChannel other(dir.path());
    QFile squatter(QDir(dir.path()).filePath(InstanceChannel::kSocketName));
    ASSERT_TRUE(squatter.open(QIODevice::WriteOnly));
    squatter.close();
    EXPECT_FALSE(other.listen());
    EXPECT_FALSE(other.otherInstanceRunning());
    EXPECT_TRUE(squatter.exists());
}

TEST_F(InstanceChannelTest, AFolderOthersMayWriteToOrThatIsNotOursIsRefused)
{
    const struct {
        const char* what;
        mode_t mode;
        uid_t owner;
    } cases[] = {
        {"writable by all", 0777, ::geteuid()},
        {"writable by the group", 0770, ::geteuid()},
        {"another user's", 0700, 65534},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString unsafe = dir.filePath(QString("unsafe-%1-%2").arg(c.mode, 0, 8).arg(c.owner));
        ASSERT_TRUE(QDir().mkpath(unsafe));
        ASSERT_EQ(::chmod(native(unsafe).constData(), c.mode), 0);
        if (c.owner != ::geteuid() && ::chown(native(unsafe).constData(), c.owner, -1) != 0) {
            ADD_FAILURE() << "cannot give the folder away: " << std::strerror(errno);
            continue;
        }
        InstanceChannel channel(unsafe);
        EXPECT_FALSE(channel.listen());
        EXPECT_FALSE(channel.otherInstanceRunning());
        EXPECT_FALSE(QFileInfo::exists(channel.socketPath()));
    }
}

// A child process connects and sends one message, as another user or as us.
// Its exit status: 0 hung up on without an answer, 1 answered, 2 could not
// connect, 3 could not change user.
int connectFromChild(const QString& socketPath, const QByteArray& message, uid_t uid)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, native(socketPath).constData(), sizeof address.sun_path - 1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only plain system calls between fork and _exit.
        if (uid != ::geteuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(2);
        if (::write(fd, message.constData(), message.size()) != message.size())
            ::_exit(0);
        char answer = 0;
        ::_exit(::read(fd, &answer, 1) == 1 ? 1 : 0);
    }
    int status = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10000));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(InstanceChannelTest, APeerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing user needs root; the injected check below still runs";
    InstanceChannel channel(sockets);
    ASSERT_TRUE(channel.listen());
    // Let the other user reach the socket, so that only the uid check stands
    // in its way.
    ASSERT_EQ(::chmod(native(dir.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(native(sockets).constData(), 0711), 0);
    ASSERT_EQ(::chmod(native(channel.socketPath()).constData(), 0777), 0);
    QSignalSpy paths(&channel, &InstanceChannel::pathsReceived);
    QSignalSpy shown(&channel, &InstanceChannel::showRequested);
    const QByteArray message = InstanceChannel::encodeMessage({media});

    LogCapture log;
    EXPECT_EQ(connectFromChild(channel.socketPath(), message, 65534), 0);
    EXPECT_TRUE(log.contains("refused a connection from uid 65534")) << log.lines().join('\n').toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(paths.count() + shown.count(), 0);

    // The same message from our own user is taken.
    EXPECT_EQ(connectFromChild(channel.socketPath(), message, ::geteuid()), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return paths.count() == 1; }, 5000));
}

// A listener in a child process at the channel's socket path, bound as us;
// then, as asked, its socket file is given to another user, or the child
// becomes that user before it listens (the kernel keeps the listener's
// credentials from that moment). It acknowledges a message as the running
// instance would and then exits with 1; it receives nothing, it stays until
// killed. Answers its pid once it listens, or -1.
pid_t listenInChild(const QString& socketPath, bool fileOfOther, bool listenerOther, uid_t other)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, native(socketPath).constData(), sizeof address.sun_path - 1);
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only plain system calls between fork and _exit.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(2);
        if (fileOfOther && ::chown(address.sun_path, other, other) != 0)
            ::_exit(3);
        if (listenerOther && (::setgid(other) != 0 || ::setuid(other) != 0))
            ::_exit(3);
        if (::listen(fd, 8) != 0 || ::write(ready[1], "r", 1) != 1)
            ::_exit(2);
        for (;;) {
            const int peer = ::accept(fd, nullptr, nullptr);
            char bytes[256];
            if (peer >= 0 && ::read(peer, bytes, sizeof bytes) > 0) {
                const char ack = '\x01';
                ::write(peer, &ack, 1);
                ::_exit(1);
            }
            ::close(peer);
        }
    }
    ::close(ready[1]);
    char answer = 0;
    const bool listening = pid > 0 && ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    if (pid > 0 && !listening) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return listening ? pid : -1;
}

// Someone else's listener at our socket path (root may place one even in our
// own 0700 folder): a second launch sends it nothing and goes on as a first
// launch, saying why; our own listener still gets the paths.
TEST_F(InstanceChannelTest, ALaunchSendsNothingToAListenerOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a listener of another user needs root";
    const uid_t nobody = 65534;
    const struct {
        const char* what;
        bool fileOfOther;
        bool listenerOther;
        const char* logged; // empty: ours, the paths are sent
    } cases[] = {
        {"the socket file is another user's", true, false, "the socket file belongs to uid 65534"},
        {"the listener runs as another user", false, true, "its listener runs as uid 65534"},
        {"both are ours", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString socketPath = QDir(sockets).filePath(InstanceChannel::kSocketName);
        QFile::remove(socketPath);
        const pid_t listener = listenInChild(socketPath, c.fileOfOther, c.listenerOther, nobody);
        ASSERT_GT(listener, 0);
        const bool ours = *c.logged == '\0';

        LogCapture log;
        InstanceChannel channel(sockets);
        EXPECT_FALSE(channel.listen());
        EXPECT_EQ(channel.otherInstanceRunning(), ours);
        EXPECT_EQ(InstanceChannel::sendToRunningInstance({media}, 5000, sockets), ours);
        if (!ours) {
            EXPECT_TRUE(log.contains(QString("is not this user's (%1): not used; this launch opens a window of its own")
                                         .arg(c.logged)))
                << log.lines().join('\n').toStdString();
            EXPECT_TRUE(log.contains(QString("is not this user's (%1): nothing sent").arg(c.logged)))
                << log.lines().join('\n').toStdString();
            ::kill(listener, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(listener, &status, 0), listener);
        // Exit 1: the listener received a message.
        EXPECT_EQ(WIFEXITED(status) && WEXITSTATUS(status) == 1, ours) << "status " << status;
    }
}

// The listener a launch found to be ours is replaced by another user's before
// the launch sends: it hears nothing, and the launch is told the listener is
// not ours (it then opens its own window rather than ending), unlike a
// listener of ours that does not answer.
TEST_F(InstanceChannelTest, AListenerThatTurnsForeignAfterTheCheckHearsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a listener of another user needs root";
    const uid_t nobody = 65534;
    const QString socketPath = QDir(sockets).filePath(InstanceChannel::kSocketName);
    const pid_t ours = listenInChild(socketPath, false, false, nobody);
    ASSERT_GT(ours, 0);
    InstanceChannel channel(sockets);
    EXPECT_FALSE(channel.listen());
    ASSERT_TRUE(channel.otherInstanceRunning());
    ::kill(ours, SIGKILL);
    ASSERT_EQ(::waitpid(ours, nullptr, 0), ours);
    QFile::remove(socketPath);
    const pid_t foreign = listenInChild(socketPath, false, true, nobody);
    ASSERT_GT(foreign, 0);

    LogCapture log;
    bool notOurs = false;
    EXPECT_FALSE(InstanceChannel::sendToRunningInstance({media}, 5000, sockets, &notOurs));
    EXPECT_TRUE(notOurs);
    EXPECT_TRUE(log.contains("is not this user's (its listener runs as uid 65534): nothing sent"))
        << log.lines().join('\n').toStdString();
    ::kill(foreign, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(foreign, &status, 0), foreign);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the foreign listener received a message";

    // A stuck listener of ours is no foreign one: the launch ends.
    QFile::remove(socketPath);
    QLocalServer stuck;
    ASSERT_TRUE(stuck.listen(socketPath));
    notOurs = true;
    EXPECT_FALSE(InstanceChannel::sendToRunningInstance({media}, 500, sockets, &notOurs));
    EXPECT_FALSE(notOurs);
}

TEST_F(InstanceChannelTest, TheUidCheckDecidesWhoIsHeard)
{
    InstanceChannel channel(sockets);
    ASSERT_TRUE(channel.listen());
    QSignalSpy paths(&channel, &InstanceChannel::pathsReceived);
    QList<uid_t> asked;
    channel.setPeerUidCheck([&](uid_t uid) {
        asked << uid;
        return false;
    });
    LogCapture log;
    EXPECT_FALSE(sendRaw(channel.socketPath(), InstanceChannel::encodeMessage({media})));
    EXPECT_EQ(asked, QList<uid_t>({::geteuid()}));
    EXPECT_EQ(paths.count(), 0);
}

} // namespace

// Paths travel in the file system's own bytes: a name that is not valid
// UTF-8 arrives apart, unchanged, for the receiver to report; a relative one
// is made absolute in the same bytes; a bad encoding is refused with why.
TEST_F(InstanceChannelTest, NamesThatAreNotUtf8ArriveAsTheirBytes)
{
    const QByteArray odd = native(dir.path()) + "/caf\xe9.mp4";
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    InstanceChannel channel(sockets);
    ASSERT_TRUE(channel.listen());
    QSignalSpy paths(&channel, &InstanceChannel::pathsReceived);

    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    auto sent = std::async(std::launch::async, [&] {
        return InstanceChannel::sendNativeToRunningInstance(
            {native(media), QByteArray("caf\xe9.mp4"), native(dir.path()) + "/gone\xff.mp4"}, 10000, sockets);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000));
    QDir::setCurrent(previous);
    ASSERT_TRUE(sent.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return paths.count() == 1; }, 5000));
    EXPECT_EQ(paths.at(0).at(0).toStringList(), QStringList{media});
    // The missing one as well: the window names it with its reason.
    EXPECT_EQ(paths.at(0).at(1).value<QList<QByteArray>>(),
              QList<QByteArray>({odd, native(dir.path()) + "/gone\xff.mp4"}));

    auto entry = [](const QByteArray& json) {
        QByteArray header(4, 0);
        header[3] = char(json.size());
        return header + json;
    };
    EXPECT_TRUE(sendRaw(channel.socketPath(), entry(R"([{"native": "not base64!"}, {"bytes": "eA=="}, 7])")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paths.count() == 2; }, 5000));
    EXPECT_TRUE(paths.at(1).at(0).toStringList().isEmpty());
    EXPECT_EQ(refusedOf(paths.at(1)), QStringList({"not base64!: is not a path in base64",
                                                   R"({"bytes":"eA=="}: is neither a text nor a native path)",
                                                   "7: is neither a text nor a native path"}));
}
