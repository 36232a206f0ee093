#pragma once
// A single-shot wait for a player that sleeps long while nothing is due, and must still see
// at once when the wall clock is set (settimeofday, an NTP step) or the machine resumes from
// suspend. On Linux the wait runs on CLOCK_BOOTTIME, which counts the time in suspend, so a
// wait that ended during a suspend ends on resume; a CLOCK_REALTIME timer far in the future,
// armed with TFD_TIMER_CANCEL_ON_SET, is cancelled by the kernel at every step of the clock
// and ends the wait then. Elsewhere, or where the kernel refuses those timers, it is a plain
// precise timer, and seesClockChanges() tells the caller to keep its waits short.

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace sonavell {

class WakeTimer final : public QObject {
    Q_OBJECT
public:
    explicit WakeTimer(QObject* parent = nullptr);
    ~WakeTimer() override;

    // True when a set clock or a resume ends the wait at once.
    bool seesClockChanges() const { return m_waitFd >= 0; }

    // Ends after `ms` milliseconds, or earlier at a change of the clock; a running wait is
    // replaced.
    void start(int ms);
    void stop();
    bool isActive() const { return m_active; }

signals:
    // The wait is over, or the wall clock was set, or the machine has resumed.
    void timeout();

private:
    void onWaitReadable();
    void onClockWatchReadable();
    // Arms the clock watch anew, as it must be after each change it reported.
    bool armClockWatch();
    void closeTimers();

    int m_waitFd = -1;
    int m_clockFd = -1;
    QSocketNotifier* m_waitNotifier = nullptr;
    QSocketNotifier* m_clockNotifier = nullptr;
    QTimer m_fallback;
    bool m_active = false;
};

} // namespace sonavell
