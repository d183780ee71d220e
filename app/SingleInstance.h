#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;

namespace drovenkel {

// One running copy per user: the first copy listens on a local socket in the user's runtime
// folder; a later copy hands its request to the first and ends. The election runs under a
// lock file, so two copies started together cannot both win, and a socket left behind by a
// copy that was killed is cleared instead of blocking the next start.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary,   // this copy runs; requests of later copies arrive as `requestReceived`
        secondary, // another copy runs and took the request: end this one
        unguarded, // no socket could be set up: run without the single-instance rule
        unanswered // another copy holds the socket but did not take the request
    };

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/drovenkel.socket; without a runtime folder one in the temporary folder
    // that carries the user id.
    static QString defaultSocketPath();

    // Hands `request` (one line, at most a few KiB) to a running copy, or becomes the running copy.
    Role claim(const QByteArray& request);
    QString socketPath() const { return m_path; }

    static constexpr int kAnswerTimeoutMs = 5000;
    static constexpr qint64 kMaxRequestBytes = 16 * 1024;

Q_SIGNALS:
    void requestReceived(const QByteArray& request);

private:
    enum class Handed { taken, nobodyListens, noAnswer };
    Handed handTo(const QByteArray& request) const;
    bool listen();
    void acceptConnection();

    QString m_path;
    QLocalServer* m_server = nullptr;
};

} // namespace drovenkel
