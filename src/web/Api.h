#pragma once
// The console's JSON API under /api/v1, for other programs: each request carries a bearer
// token of a console user (made on the console's token page) and acts with that user's role.
// Cookies count for nothing here, so that no page of another site can act through a browser's
// session (no CSRF by design); the API answers no cross-origin preflight either.

#include "ApiTokens.h"
#include "web/WebConsole.h"

#include <QHttpServerRequest>

#include <functional>

namespace sonavell::web {

struct ApiAnswer {
    int status = 200;
    QByteArray body;                  // JSON
    std::function<QByteArray()> make; // set: the body is made off the player's thread instead
    QList<QPair<QByteArray, QByteArray>> headers;
    bool authenticated = false;       // the request carried a token that holds
};

class Api {
public:
    Api(ConsoleBackend& backend, const QString& usersFile, const QString& passwordFile);

    // The answer to a request whose path starts with /api/, from `address`; on the player's thread.
    ApiAnswer answer(const QHttpServerRequest& request, const QString& address);

private:
    ApiAnswer read(const QString& path, const QHttpServerRequest& request, const WebUser& user, const ApiToken& token);
    ApiAnswer change(const QString& path, const QHttpServerRequest& request, const WebUser& user, const QString& address);

    ConsoleBackend& m_backend;
    QString m_usersFile;
    QString m_passwordFile;
    QString m_tokensFile;
};

// The OpenAPI 3 description served at /api/v1/openapi.json.
QByteArray openApiDescription();

} // namespace sonavell::web
