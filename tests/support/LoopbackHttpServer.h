#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

namespace testsupport {

// A tiny HTTP/1.1 server on 127.0.0.1 for tests: records every request and
// answers each with the reply that the test set (or none at all).
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray requestLine;          // e.g. "GET /path?x=1 HTTP/1.1"
        QList<QByteArray> headerLines;   // "Name: value", as received
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QByteArray> extraHeaders;  // "Name: value"
        bool sendContentLength = true;   // else the body ends when the connection closes
        bool never = false;              // keep the connection open and answer nothing
        // Answer with "Transfer-Encoding: chunked" and send body as one chunk
        // after another without end: chunkIntervalMs apart, or with 0 as fast
        // as the client takes them.
        bool endlessChunks = false;
        int chunkIntervalMs = 0;

        // A plain answer: a status and a body, with or without its length.
        static Reply answer(int status, const QByteArray& body, bool withLength = true)
        {
            Reply reply;
            reply.status = status;
            reply.body = body;
            reply.sendContentLength = withLength;
            return reply;
        }
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray baseUrl() const; // "http://127.0.0.1:PORT"

    void setReply(const Reply& reply) { m_reply = reply; }
    const QList<Request>& requests() const { return m_requests; }

Q_SIGNALS:
    void requestReceived();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void streamChunks(QTcpSocket* socket, const Reply& reply);

    QTcpServer m_server;
    Reply m_reply;
    QList<Request> m_requests;
};

} // namespace testsupport
