/*
 * Keeps the login sessions and the counts of failed logins. open() makes a session under a random
 * token, and use() finds it again and renews its idle time. The throttle counts failures per
 * address and over all, so callers ask secondsToWait() before checking a password and report the
 * outcome afterwards.
 */
#include "Sessions.h"

#include <sodium.h>

#include <algorithm>

namespace sonavell::web {

QByteArray randomToken()
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // 32 random bytes become 64 hex digits, which fit a cookie or an attribute unescaped.
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex();
}

// Compares in constant time for equal lengths. Two empty tokens do not match, so a missing token
// is never accepted.
bool sameToken(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && !a.isEmpty() && sodium_memcmp(a.constData(), b.constData(), std::size_t(a.size())) == 0;
}

QByteArray SessionStore::open()
{
    dropExpired();
    // Makes room for the new session by dropping the one unused the longest.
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
    session.lastUse.start();
    session.created.start();
    return token;
}

// The pointer leads into the table, so use it before the next call that changes the sessions.
const Session* SessionStore::use(const QByteArray& token)
{
    dropExpired();
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return nullptr;
    // Only the idle time restarts; the lifetime still runs from the creation.
    it->lastUse.start();
    return &*it;
}

void SessionStore::close(const QByteArray& token)
{
    m_sessions.remove(token);
}

void SessionStore::dropExpired()
{
    m_sessions.removeIf([this](const auto& entry) {
        return entry.value().lastUse.elapsed() > m_idleTimeoutMs || entry.value().created.elapsed() > kMaxLifetimeMs;
    });
}

void LoginThrottle::refresh(Window& window)
{
    if (!window.started.isValid() || window.started.elapsed() > kWindowMs) {
        window.started.start();
        window.failures = 0;
    }
}

int LoginThrottle::secondsToWait(const QString& address)
{
    refresh(m_all);
    // Rounds up to at least 1: with 2500 ms left it gives 3.
    const auto wait = [](const Window& window) { return int((kWindowMs - window.started.elapsed()) / 1000) + 1; };
    if (m_all.failures >= kMaxFailuresOfAll)
        return wait(m_all);
    const auto it = m_byAddress.find(address);
    if (it == m_byAddress.end())
        return 0;
    refresh(*it);
    return it->failures >= kMaxFailures ? wait(*it) : 0;
}

void LoginThrottle::failed(const QString& address)
{
    // Windows that have run out are dropped first, so that the table stays small.
    m_byAddress.removeIf([](const auto& entry) { return entry.value().started.elapsed() > kWindowMs; });
    Window& window = m_byAddress[address];
    refresh(window);
    ++window.failures;
    refresh(m_all);
    ++m_all.failures;
}

void LoginThrottle::succeeded(const QString& address)
{
    // The count over all addresses stays.
    m_byAddress.remove(address);
}

} // namespace sonavell::web
