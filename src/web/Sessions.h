#pragma once
// Who is logged in: the console's sessions, each with its own form token, and the count of
// failed logins per address that slows down guessing.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <optional>

namespace sonavell::web {

// A random token of 32 bytes as 64 hexadecimal digits.
QByteArray randomToken();
// Compares in a time that does not depend on where the two differ.
bool sameToken(const QByteArray& a, const QByteArray& b);

struct Session {
    QByteArray csrfToken;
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

    // A new session; the least recently used one goes when there are too many.
    QByteArray open();
    // The live session of the cookie's token, its last use now; null when there is none.
    const Session* use(const QByteArray& token);
    void close(const QByteArray& token);

private:
    void dropExpired();

    qint64 m_idleTimeoutMs;
    QHash<QByteArray, Session> m_sessions;
};

// Failed logins per address: at most kMaxFailures in each window of kWindowMs, and no more
// than kMaxFailuresOfAll from all addresses together.
class LoginThrottle {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr int kMaxFailuresOfAll = 30;
    static constexpr qint64 kWindowMs = 5 * 60 * 1000;

    // Seconds until the address may try again; 0 when it may now.
    int secondsToWait(const QString& address);
    void failed(const QString& address);
    void succeeded(const QString& address);

private:
    struct Window {
        QElapsedTimer started;
        int failures = 0;
    };
    static void refresh(Window& window);

    QHash<QString, Window> m_byAddress;
    Window m_all;
};

} // namespace sonavell::web
