// A small HTTP server on 127.0.0.1 for the update tests: answers every GET with one canned
// response (or never), and records the requests it received. Runs on the test's thread, so
// the test must let the event loop run while the program waits for it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace quarn::test {

class FeedServer {
public:
    FeedServer() {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_sockets << socket;
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                    QByteArray& request = m_pending[socket];
                    request += socket->readAll();
                    if (request.contains("\r\n\r\n")) {
                        requests << request;
                        m_pending.remove(socket);
                        if (answer) {
                            reply(socket);
                        }
                    }
                });
            }
        });
    }

    // The feed's address on this server.
    QString address() const {
        return QStringLiteral("http://127.0.0.1:%1/update/quarnnet.xml").arg(m_server.serverPort());
    }

    // What to answer; `answer` false: accept the request and never respond.
    void respond(int status, const QByteArray& body,
                 const QByteArray& type = QByteArrayLiteral("text/xml")) {
        m_status = status;
        m_body = body;
        m_type = type;
        answer = true;
    }
    // Answers every request still waiting (after `answer` was false).
    void answerWaiting() {
        answer = true;
        for (const QPointer<QTcpSocket>& socket : m_sockets) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState) {
                reply(socket);
            }
        }
    }
    // A feed announcing `version`.
    static QByteArray feed(const QByteArray& version) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XMLPackage>\n  <ads/>\n"
               "  <videoversion number=\"" +
               version + "\"/>\n</XMLPackage>\n";
    }

    bool answer = false;
    QList<QByteArray> requests;

private:
    void reply(QTcpSocket* socket) {
        const QByteArray reason = m_status == 200 ? "OK" : "Error";
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " " + reason +
                      "\r\nContent-Type: " + m_type + "\r\nContent-Length: " +
                      QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    QHash<QTcpSocket*, QByteArray> m_pending;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_type;
};

} // namespace quarn::test
