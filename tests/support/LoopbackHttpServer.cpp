#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

// Names match case-insensitively and the first match wins; a missing header gives an empty array.
QByteArray LoopbackHttpServer::Request::header(const QByteArray& name) const
{
    for (const QByteArray& line : headerLines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

QByteArray LoopbackHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + QByteArray::number(port());
}

void LoopbackHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // Sockets are children of the server and are deleted after they disconnect.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    request.requestLine = lines.value(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i)
        request.headerLines << lines.at(i).trimmed();
    // A missing Content-Length reads as 0. With the head ending at 100 and a length of 10, the
    // body is complete once the buffer holds 114 bytes.
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (buffer.size() - headerEnd - 4 < length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    // Bytes after this request stay in the buffer for the next one.
    socket->setProperty("buffer", buffer.mid(headerEnd + 4 + length));
    m_requests << request;

    // This is a copy, so a later change to m_reply does not touch a stream that is already
    // running.
    const Reply reply = m_reply;
    if (reply.endlessChunks) {
        streamChunks(socket, reply);
    } else if (!reply.never) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
        if (reply.sendContentLength)
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        for (const QByteArray& h : reply.extraHeaders)
            out += h + "\r\n";
        out += "Connection: close\r\n\r\n" + reply.body;
        socket->write(out);
        socket->disconnectFromHost();
    }
    Q_EMIT requestReceived();
}

void LoopbackHttpServer::streamChunks(QTcpSocket* socket, const Reply& reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\nTransfer-Encoding: chunked\r\n";
    for (const QByteArray& h : reply.extraHeaders)
        head += h + "\r\n";
    socket->write(head + "\r\n");
    // The size is written in hex, so a 26-byte body gives "1a"; no closing zero-size chunk is ever
    // sent.
    const QByteArray chunk = QByteArray::number(reply.body.size(), 16) + "\r\n" + reply.body + "\r\n";
    if (reply.chunkIntervalMs > 0) {
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket, chunk] { socket->write(chunk); });
        timer->start(reply.chunkIntervalMs);
        return;
    }
    // Keeps a little queued, so that the server's own buffer stays small too.
    auto topUp = [socket, chunk] {
        // bytesWritten fires as data drains, so writing resumes whenever less than 64 KiB is
        // queued.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 64 * 1024)
            socket->write(chunk);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}

} // namespace testsupport
