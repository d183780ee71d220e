/*
 * Gathers the bytes of each connection until the blank line that ends the request headers, asks
 * the answer callback for a reply and writes it after its delay. The counters and the path list
 * are updated before the callback runs, so it already sees the current request in them. A request
 * counts as running until its socket disconnects, so a hanging one counts as long as the client
 * waits. All of this is driven by Qt signals and timers, so the server's thread needs a running
 * event loop.
 */
#pragma once

// A small HTTP server on 127.0.0.1 for the update check: answers by path, each after a delay,
// with "Connection: close", and counts how many requests it serves at once.

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <mutex>

namespace drovenkel::testing {

class FakeHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        bool hang = false; // never answers
        QByteArray contentType = "application/json";
    };

    // Answers for a path ("/lookup" matches any query); unknown paths get a 404.
    std::function<Answer(const QUrl& url)> answer;

    FakeHttpServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                accept(socket);
        });
        // No port is given, so the system picks a free one, which port() and base() report from
        // here on.
        m_server.listen(QHostAddress::LocalHost);
    }

    int port() const { return m_server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    int maxConcurrent() const { return m_max.load(); }
    int requests() const { return m_count.load(); }
    QList<QUrl> paths() const
    {
        std::lock_guard guard(m_lock);
        return m_paths;
    }

private:
    void accept(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            const QUrl url(QString::fromLatin1(line.value(1)));
            {
                std::lock_guard guard(m_lock);
                m_paths << url;
            }
            ++m_count;
            const int now = ++m_current;
            int seen = m_max.load();
            // Raises the maximum without overwriting a higher one: a failed exchange reloads seen,
            // and the loop ends once now is no longer above it.
            while (now > seen && !m_max.compare_exchange_weak(seen, now)) {
            }
            const Answer a = answer ? answer(url) : Answer{404, {}, 0, false, "text/plain"};
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                --m_current;
                socket->deleteLater();
            });
            // The disconnect handler is already connected, so a hanging request still leaves the
            // running count when the client gives up.
            if (a.hang)
                return;
            // The socket is the timer's context object: if it is deleted during the delay, the
            // reply is dropped and the captured pointer is never used.
            QTimer::singleShot(a.delayMs, socket, [socket, a] {
                QByteArray response = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: " + a.contentType
                                      + "\r\nContent-Length: " + QByteArray::number(a.body.size())
                                      + "\r\nConnection: close\r\n\r\n" + a.body;
                socket->write(response);
                socket->disconnectFromHost();
            });
        });
    }

    QTcpServer m_server;
    std::atomic<int> m_current{0};
    std::atomic<int> m_max{0};
    std::atomic<int> m_count{0};
    mutable std::mutex m_lock;
    QList<QUrl> m_paths;
};

} // namespace drovenkel::testing
