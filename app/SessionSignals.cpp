/*
 * Carries a process signal into the Qt event loop. The handler writes one byte into a socket pair,
 * and a notifier on the other end wakes the loop, which empties the socket and emits the Qt
 * signal. The descriptors are global because a signal handler receives no object.
 */
#include "app/SessionSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace drovenkel {

namespace {

// Written by the signal handler, read on the main thread.
int g_pipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

SessionSignals::SessionSignals(QObject* parent) : QObject(parent)
{
    if (g_pipe[0] >= 0)
        return; // another instance has them
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SessionSignals::drain);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

SessionSignals::~SessionSignals()
{
    if (!m_notifier)
        return;
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    // The notifier goes before the descriptor it watches is closed.
    delete m_notifier;
    for (int& fd : g_pipe) {
        ::close(fd);
        fd = -1;
    }
}

void SessionSignals::drain()
{
    char buffer[16];
    // Signals that pile up before the loop runs are read together and announced once.
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    Q_EMIT sessionEnding();
}

} // namespace drovenkel
