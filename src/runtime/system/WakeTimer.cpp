#include "system/WakeTimer.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#ifdef __linux__
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

namespace sonavell {
namespace {

#ifdef __linux__
// Far enough ahead never to be reached, near enough that no faked clock (libfaketime moves
// absolute timers by its offset) carries it past what the kernel holds.
constexpr std::int64_t kClockWatchYearsAhead = 100;

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
#endif

} // namespace

WakeTimer::WakeTimer(QObject* parent)
    : QObject(parent)
{
    m_fallback.setSingleShot(true);
    m_fallback.setTimerType(Qt::PreciseTimer);
    connect(&m_fallback, &QTimer::timeout, this, [this] {
        m_active = false;
        emit timeout();
    });
#ifdef __linux__
    m_waitFd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    m_clockFd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    // Without the watch a long wait would miss a set clock: then it is the plain timer.
    if (m_waitFd < 0 || m_clockFd < 0 || (!armClockWatch() && errno != ECANCELED)) {
        closeTimers();
        return;
    }
    m_waitNotifier = new QSocketNotifier(m_waitFd, QSocketNotifier::Read, this);
    connect(m_waitNotifier, &QSocketNotifier::activated, this, &WakeTimer::onWaitReadable);
    m_clockNotifier = new QSocketNotifier(m_clockFd, QSocketNotifier::Read, this);
    connect(m_clockNotifier, &QSocketNotifier::activated, this, &WakeTimer::onClockWatchReadable);
#endif
}

WakeTimer::~WakeTimer()
{
    delete m_waitNotifier;
    delete m_clockNotifier;
    closeTimers();
}

void WakeTimer::closeTimers()
{
#ifdef __linux__
    closeFd(m_waitFd);
    closeFd(m_clockFd);
#endif
}

void WakeTimer::start(int ms)
{
    m_active = true;
#ifdef __linux__
    if (m_waitFd >= 0) {
        itimerspec wait {};
        // A zero value would disarm the timer: "now" is one nanosecond.
        const std::int64_t ns = ms > 0 ? std::int64_t(ms) * 1'000'000 : 1;
        wait.it_value.tv_sec = time_t(ns / 1'000'000'000);
        wait.it_value.tv_nsec = long(ns % 1'000'000'000);
        if (::timerfd_settime(m_waitFd, 0, &wait, nullptr) == 0)
            return;
    }
#endif
    m_fallback.start(ms < 0 ? 0 : ms);
}

void WakeTimer::stop()
{
    m_active = false;
    m_fallback.stop();
#ifdef __linux__
    if (m_waitFd >= 0) {
        const itimerspec disarmed {};
        ::timerfd_settime(m_waitFd, 0, &disarmed, nullptr);
    }
#endif
}

void WakeTimer::onWaitReadable()
{
#ifdef __linux__
    std::uint64_t expirations = 0;
    if (::read(m_waitFd, &expirations, sizeof expirations) != ssize_t(sizeof expirations))
        return; // re-armed or stopped since it became readable
    if (!m_active)
        return;
    m_active = false;
    emit timeout();
#endif
}

void WakeTimer::onClockWatchReadable()
{
#ifdef __linux__
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(m_clockFd, &expirations, sizeof expirations);
    if (got < 0 && errno == EAGAIN)
        return;
    // ECANCELED: the clock was set, or the machine resumed. Either way the watch is armed
    // again and a running wait ends now, to be measured anew on the clock as it is.
    armClockWatch();
    if (!m_active)
        return;
    stop();
    emit timeout();
#endif
}

bool WakeTimer::armClockWatch()
{
#ifdef __linux__
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    itimerspec watch {};
    const std::int64_t ahead = std::int64_t(now.tv_sec) + kClockWatchYearsAhead * 365 * 24 * 3600;
    watch.it_value.tv_sec = time_t(std::min<std::int64_t>(ahead, std::numeric_limits<time_t>::max()));
    // ECANCELED here: the clock changed since the last read; the watch is armed all the same.
    return ::timerfd_settime(m_clockFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &watch, nullptr) == 0;
#else
    return false;
#endif
}

} // namespace sonavell
