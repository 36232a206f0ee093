#pragma once
// Turns SIGTERM and SIGINT into a Qt signal on the user-interface thread. The handler only
// writes the signal's number to a pipe; a socket notifier reads it in the event loop.

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace sonavell {

class SignalWatcher final : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(QObject* parent = nullptr);
    // Puts the previous handlers back.
    ~SignalWatcher() override;

    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_oldTerm {};
    struct sigaction m_oldInt {};
};

} // namespace sonavell
