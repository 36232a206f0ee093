#pragma once
// Turns SIGTERM and SIGINT (and, when asked, SIGHUP) into Qt signals on the main thread. The
// handler only writes the signal's number to a pipe; a socket notifier reads it in the event
// loop.

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace sonavell {

class SignalWatcher final : public QObject {
    Q_OBJECT
public:
    enum class Hangup { ignoreIt, reload };

    // With Hangup::reload, SIGHUP becomes reloadRequested; otherwise it keeps its handler.
    explicit SignalWatcher(QObject* parent = nullptr, Hangup hangup = Hangup::ignoreIt);
    // Puts the previous handlers back.
    ~SignalWatcher() override;

    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);
    void reloadRequested();

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_oldTerm {};
    struct sigaction m_oldInt {};
    struct sigaction m_oldHup {};
    bool m_watchesHangup = false;
};

} // namespace sonavell
