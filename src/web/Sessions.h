#pragma once
// Who is logged in: the console's sessions, each with its own form token, and the count of
// failed logins per address that slows down guessing.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace sonavell::web {

// A random token of 32 bytes as 64 hexadecimal digits.
QByteArray randomToken();
// Compares in a time that does not depend on where the two differ.
bool sameToken(const QByteArray& a, const QByteArray& b);

struct Session {
    QByteArray csrfToken;
    QString user; // empty where nobody logs in
    QElapsedTimer lastUse;
    QElapsedTimer created;
};

class SessionStore {
public:
    static constexpr int kMaxSessions = 32;
    static constexpr qint64 kMaxLifetimeMs = 12LL * 60 * 60 * 1000;

    explicit SessionStore(qint64 idleTimeoutMs)
        : m_idleTimeoutMs(idleTimeoutMs)
    {
    }

    // A new session of the user; the least recently used one goes when there are too many.
    QByteArray open(const QString& user = {});
    // The live session of the cookie's token, its last use now; null when there is none.
    const Session* use(const QByteArray& token);
    void close(const QByteArray& token);
    // Every session of the user ends: removed, or a new password set.
    void closeAllOf(const QString& user);

private:
    void dropExpired();

    qint64 m_idleTimeoutMs;
    QHash<QByteArray, Session> m_sessions;
};

// Failed logins: at most kMaxFailures per address in each window of kWindowMs. Beyond
// kFailuresOfAllBeforeBackoff failures from all addresses together in a window, password checks
// from all addresses are spaced out, the pause doubling with each further kFailuresOfAllBeforeBackoff
// up to kMaxBackoffMs: a guesser with many addresses is slowed down, and the right password
// still gets through.
class LoginThrottle {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr int kFailuresOfAllBeforeBackoff = 30;
    static constexpr qint64 kWindowMs = 5 * 60 * 1000;
    static constexpr qint64 kBackoffMs = 1000;
    static constexpr qint64 kMaxBackoffMs = 4000;

    // Monotonic milliseconds.
    using Clock = std::function<qint64()>;
    explicit LoginThrottle(Clock clock = steadyMilliseconds);

    // 0 when a password from the address may be checked now (the check takes its place in the
    // pace of all); else the seconds until it may.
    int admit(const QString& address);
    void failed(const QString& address);
    void succeeded(const QString& address);

private:
    struct Window {
        qint64 started = -1;
        int failures = 0;
    };
    static qint64 steadyMilliseconds();
    void refresh(Window& window, qint64 now) const;
    int secondsUntil(qint64 at, qint64 now) const { return int((at - now + 999) / 1000); }

    Clock m_clock;
    QHash<QString, Window> m_byAddress;
    Window m_all;
    qint64 m_nextCheckAt = 0;
};

} // namespace sonavell::web
