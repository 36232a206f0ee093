/*
 * Holds the console's logins in memory and paces password checks. A session is found by its random
 * token; opening or using one first drops those that have expired. For the throttle, the caller
 * asks admit before checking a password and reports the outcome through failed or succeeded, since
 * admit itself counts no failures.
 */
#include "Sessions.h"

#include <sodium.h>

#include <algorithm>

namespace sonavell::web {

QByteArray randomToken()
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex();
}

bool sameToken(const QByteArray& a, const QByteArray& b)
{
    // sodium_memcmp needs equal lengths. Two empty tokens do not match, so a missing token never
    // equals another missing one.
    return a.size() == b.size() && !a.isEmpty() && sodium_memcmp(a.constData(), b.constData(), std::size_t(a.size())) == 0;
}

QByteArray SessionStore::open(const QString& user)
{
    dropExpired();
    // Makes room before inserting, so the new session is at most the 32nd.
    while (m_sessions.size() >= kMaxSessions) {
        auto oldest = m_sessions.begin();
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
            if (it->lastUse.elapsed() > oldest->lastUse.elapsed())
                oldest = it;
        }
        m_sessions.erase(oldest);
    }
    const QByteArray token = randomToken();
    Session& session = m_sessions[token];
    session.csrfToken = randomToken();
    session.user = user;
    session.lastUse.start();
    session.created.start();
    return token;
}

const Session* SessionStore::use(const QByteArray& token)
{
    dropExpired();
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return nullptr;
    // Only the idle time starts again; `created` stays, so constant use cannot outlast
    // kMaxLifetimeMs.
    it->lastUse.start();
    return &*it;
}

void SessionStore::close(const QByteArray& token)
{
    m_sessions.remove(token);
}

void SessionStore::closeAllOf(const QString& user)
{
    m_sessions.removeIf([&user](const auto& entry) { return entry.value().user == user; });
}

void SessionStore::dropExpired()
{
    m_sessions.removeIf([this](const auto& entry) {
        return entry.value().lastUse.elapsed() > m_idleTimeoutMs || entry.value().created.elapsed() > kMaxLifetimeMs;
    });
}

LoginThrottle::LoginThrottle(Clock clock)
    : m_clock(std::move(clock))
{
}

qint64 LoginThrottle::steadyMilliseconds()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

void LoginThrottle::refresh(Window& window, qint64 now) const
{
    if (window.started < 0 || now - window.started > kWindowMs) {
        window.started = now;
        window.failures = 0;
    }
}

int LoginThrottle::admit(const QString& address)
{
    const qint64 now = m_clock();
    if (const auto it = m_byAddress.find(address); it != m_byAddress.end()) {
        refresh(*it, now);
        // A full address is turned away before it can take a place in the common pace. At the
        // window's last millisecond the division gives 0, which would mean "admitted", hence at
        // least 1.
        if (it->failures >= kMaxFailures)
            return std::max(1, secondsUntil(it->started + kWindowMs, now));
    }
    refresh(m_all, now);
    const int beyond = m_all.failures - kFailuresOfAllBeforeBackoff;
    if (beyond < 0)
        return 0;
    if (now < m_nextCheckAt)
        return std::max(1, secondsUntil(m_nextCheckAt, now));
    // 30 failures give a pause of 1 s, 60 give 2 s, 90 give 4 s, and 120 would give 8 s but are
    // capped at 4 s.
    const int doublings = std::min(beyond / kFailuresOfAllBeforeBackoff, 8);
    m_nextCheckAt = now + std::min(kBackoffMs << doublings, kMaxBackoffMs);
    return 0;
}

void LoginThrottle::failed(const QString& address)
{
    const qint64 now = m_clock();
    // Windows that have run out are dropped first, so that the table stays small.
    m_byAddress.removeIf([now](const auto& entry) { return now - entry.value().started > kWindowMs; });
    Window& window = m_byAddress[address];
    refresh(window, now);
    ++window.failures;
    refresh(m_all, now);
    ++m_all.failures;
}

void LoginThrottle::succeeded(const QString& address)
{
    // The common count stays, so one successful login does not lift the pace for all.
    m_byAddress.remove(address);
}

} // namespace sonavell::web
