#pragma once
// The API's bearer tokens: made for a console user in the console, shown once, and kept only
// as a hash in web-tokens.txt beside web-users.txt (mode 0600, one token a line). A token acts
// with its user's role as the users file gives it at each request; a token whose user is gone,
// or whose user's password was set anew since it was made, no longer holds.

#include "PasswordFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace sonavell::web {

struct ApiToken {
    QString id;           // 16 hexadecimal digits: names the token in lists and the audit log
    QString user;
    qint64 createdAt = 0; // seconds since 1970, UTC
    qint64 expiresAt = 0; // the same; 0: it does not expire
    QByteArray userStamp; // the user's password hash when it was made, hashed
    QByteArray hash;      // of the token's secret
    QString label;        // what the user named it, at most kMaxTokenLabel characters
};

inline constexpr int kMaxTokenLabel = 64;
inline constexpr int kMaxTokensPerUser = 20;
inline constexpr int kMaxTokenDays = 3650;

// web-tokens.txt beside the users file.
QString tokensFileBeside(const QString& usersFile);

// The tokens of the file, none when it is absent; nullopt (and `why`) when it is not one this
// program wrote: then no token holds and the file is left as it is.
std::optional<QList<ApiToken>> readTokens(const QString& file, QString* why);
bool writeTokens(const QString& file, const QList<ApiToken>& tokens, QString* why);

// A label holds no tab or control character.
bool isValidTokenLabel(const QString& label);

struct MadeToken {
    ApiToken record;
    QByteArray text; // "sv_" and 80 hexadecimal digits: given to the user once, never stored
};
// A new token of `user` for `days` days from `now` (0: without end).
MadeToken makeToken(const WebUser& user, const QString& label, int days, qint64 now);

enum class TokenCheck { valid, malformed, unknown, expired, userGone };
struct CheckedToken {
    TokenCheck result = TokenCheck::malformed;
    const ApiToken* token = nullptr;
    const WebUser* user = nullptr;
};
// What the token of an Authorization header's value holds at `now`.
CheckedToken checkToken(const QByteArray& presented, const QList<ApiToken>& tokens, const QList<WebUser>& users,
                        qint64 now);

} // namespace sonavell::web
