/*
 * The socket pair is made once and never closed, so a later watcher reuses it. Signal handlers are
 * installed only after the pair and its notifier exist, which gives onSignal a valid descriptor to
 * write to.
 */
#include "system/SignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sonavell {
namespace {

// One pair for the process: a signal handler can only reach globals.
int g_pipe[2] = {-1, -1};

void onSignal(int signalNumber)
{
    // write may change errno, and the interrupted code must find its own value again.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // A full pipe loses the signal, but one already waiting in it has the same effect.
    [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

} // namespace

SignalWatcher::SignalWatcher(QObject* parent, Hangup hangup)
    : QObject(parent)
    , m_watchesHangup(hangup == Hangup::reload)
{
    // Non-blocking at both ends: the handler cannot hang on a full buffer, and the read loop ends
    // when the buffer is empty instead of stopping the event loop.
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatcher::onReadable);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &m_oldTerm);
    sigaction(SIGINT, &action, &m_oldInt);
    if (m_watchesHangup)
        sigaction(SIGHUP, &action, &m_oldHup);
}

SignalWatcher::~SignalWatcher()
{
    // Without a notifier the constructor replaced no handlers, so there are none to restore.
    if (!m_notifier)
        return;
    sigaction(SIGTERM, &m_oldTerm, nullptr);
    sigaction(SIGINT, &m_oldInt, nullptr);
    if (m_watchesHangup)
        sigaction(SIGHUP, &m_oldHup, nullptr);
}

void SignalWatcher::onReadable()
{
    unsigned char number = 0;
    // Drains every waiting byte, as one activation may stand for several signals.
    while (::read(g_pipe[0], &number, 1) == 1) {
        if (number == SIGHUP)
            emit reloadRequested();
        else
            emit terminationRequested(number);
    }
}

} // namespace sonavell
