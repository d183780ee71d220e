/*
 * Elects one running copy through a local socket. A copy first acts as a client, sending its
 * request as one line and waiting for the answer; only if no connection comes about does it clear
 * the path and listen itself. The listening side gathers each line, answers it and then emits it,
 * which needs a running event loop.
 */
#include "app/SingleInstance.h"

#include "platform/AppPaths.h"
#include "platform/DiagnosticLog.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <unistd.h>

namespace drovenkel {

namespace {

const QByteArray kAnswer = QByteArrayLiteral("ok\n");
const QString kInstanceComponent = QStringLiteral("SingleInstance");

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), m_path(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    const QString runtime = AppPaths::runtimeDirectory();
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/drovenkel.socket");
    // The temporary folder is shared between users, so the id keeps their sockets apart: user 1000
    // gets drovenkel-1000.socket.
    return QDir::tempPath() + QStringLiteral("/drovenkel-%1.socket").arg(::getuid());
}

SingleInstance::Role SingleInstance::claim(const QByteArray& request)
{
    // The lock keeps the check and the listen together; QLockFile takes over a lock whose
    // owner is gone.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    // Held until this function returns, when a winner is already listening, so a copy waiting here
    // then finds it. If the wait fails, the election goes on without the lock.
    const bool locked = lock.tryLock(kAnswerTimeoutMs);
    if (!locked)
        DiagnosticLog::shared().warning(QStringLiteral("Sperrdatei für den Einzelstart nicht verfügbar"), kInstanceComponent);
    switch (handTo(request)) {
    case Handed::taken:
        return Role::secondary;
    case Handed::noAnswer:
        return Role::unanswered;
    case Handed::nobodyListens:
        break;
    }
    return listen() ? Role::primary : Role::unguarded;
}

SingleInstance::Handed SingleInstance::handTo(const QByteArray& request) const
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kAnswerTimeoutMs))
        return Handed::nobodyListens; // no file, or a file nobody listens on (left by a killed copy)
    // Leaves room for the newline within the receiver's limit: 20000 bytes are cut to 16383 plus
    // the newline, 16384 in all.
    socket.write(request.left(kMaxRequestBytes - 1) + '\n');
    if (!socket.waitForBytesWritten(kAnswerTimeoutMs))
        return Handed::noAnswer;
    QByteArray answer;
    // The answer may come in pieces; the timeout applies to each wait, not to the whole loop.
    while (answer.size() < kAnswer.size() && socket.waitForReadyRead(kAnswerTimeoutMs))
        answer += socket.readAll();
    return answer.startsWith(kAnswer) ? Handed::taken : Handed::noAnswer;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    // Has to precede listen(), which creates the socket with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered on the path: whatever is there is left over.
    QLocalServer::removeServer(m_path);
    if (!m_server->listen(m_path)) {
        DiagnosticLog::shared().warning(QStringLiteral("Einzelstart nicht möglich: Socket kann nicht geöffnet werden"),
                                        kInstanceComponent, {{QStringLiteral("error"), m_server->errorString()}});
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Shared with the lambda below, so that a partial line survives from one read to the next.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->read(kMaxRequestBytes - buffer->size());
            const qsizetype end = buffer->indexOf('\n');
            if (end < 0) {
                if (buffer->size() >= kMaxRequestBytes)
                    socket->abort(); // no line within the limit: not one of ours
                return;
            }
            const QByteArray request = buffer->left(end);
            buffer->clear();
            // The answer leaves before the request is emitted, so the other copy need not wait for
            // the receivers' work.
            socket->write(kAnswer);
            socket->flush();
            Q_EMIT requestReceived(request);
        });
    }
}

} // namespace drovenkel
