#pragma once

#include <QObject>

class QSocketNotifier;

namespace drovenkel {

// SIGTERM and SIGINT, the way a session ends a program, turned into a signal on the main
// thread. Set up right after the application object, so a signal that arrives while the
// program is still starting waits for the event loop instead of killing the process. One per
// process; its end gives the signals their default action back.
class SessionSignals : public QObject {
    Q_OBJECT
public:
    explicit SessionSignals(QObject* parent = nullptr);
    ~SessionSignals() override;

    bool isActive() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void sessionEnding();

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace drovenkel
