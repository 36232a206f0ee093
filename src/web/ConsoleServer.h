#pragma once
// The console's HTTP side: routes, login and sessions, form tokens and the checks of every
// input, on Qt HttpServer. It asks the player for everything through the ConsoleBackend.

#include "Api.h"
#include "Pages.h"
#include "Sessions.h"
#include "WebTexts.h"
#include "web/WebConsole.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHttpServerResponder>
#include <QThreadPool>

#include <optional>

namespace sonavell::web {

// The files an administrator uploads: an iCalendar file of holidays takes a few KiB, a backup
// of the plan files some hundred KiB for a large school. The form around a file adds its token.
inline constexpr qsizetype kMaxCalendarUploadBytes = 1024 * 1024;
inline constexpr qsizetype kMaxBackupUploadBytes = 8 * 1024 * 1024;
inline constexpr qsizetype kUploadFormBytes = 16 * 1024;
// The body bound of each route that takes a file.
QHash<QByteArray, qint64> uploadBodyBounds();

struct ServerOptions {
    QString usersFile;
    QString passwordFile; // the single password of earlier versions, while usersFile is absent
    bool openWithoutLogin = false; // a loopback address and no password: nobody logs in
    bool tls = false;
    qint64 sessionIdleMs = 30 * 60 * 1000;
};

class ConsoleServer final : public QAbstractHttpServer {
    Q_OBJECT
public:
    ConsoleServer(ConsoleBackend& backend, const ServerOptions& options, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Reply;
    using Form = QHash<QString, QString>;

    Reply answer(const QHttpServerRequest& request, QTcpSocket* socket);
    Reply login(const QHttpServerRequest& request, const QString& address, Language language);
    // Who asks, as the audit log names them, and what their role lets them do.
    struct Caller {
        QString actor;
        Role role = Role::view;
    };
    Reply changing(const QString& path, const Form& form, const QByteArray& sessionToken, const PageFrame& frame,
                   const Caller& caller);
    Reply changeCalendar(const Form& form, const PageFrame& frame, const Caller& caller);
    Reply changeSchedule(const QString& path, const Form& form, const QByteArray& sessionToken, const PageFrame& frame,
                         const Caller& caller);
    Reply editPage(const QString& path, const QHttpServerRequest& request, const PageFrame& frame);
    Reply changeUsers(const QString& path, const Form& form, const PageFrame& frame, const Caller& caller);
    Reply changeTokens(const QString& path, const Form& form, const PageFrame& frame, const Caller& caller);
    Reply tokensReply(const PageFrame& frame);
    Reply apiReply(const QHttpServerRequest& request, QTcpSocket* socket);
    Reply ringReply(const PageFrame& frame);
    Reply sheet(const QString& path, const QHttpServerRequest& request, const PageFrame& frame);
    void writeStreamed(const QHttpServerRequest& request, QTcpSocket* socket, Reply& reply);
    QByteArray sessionCookie(const QByteArray& token, bool remove = false) const;
    std::optional<UserList> users() const;
    Reply uploadPage(const QString& path, const PageFrame& frame);
    Reply uploaded(const QString& path, const QHttpServerRequest& request, const QByteArray& sessionToken,
                   const QByteArray& csrfToken, const PageFrame& frame);
    Reply confirmUpload(const QString& path, const Form& form, const QByteArray& sessionToken, const PageFrame& frame,
                        const Caller& caller);

    // What an upload's preview showed, kept here until it is confirmed: the form sends back
    // only the preview's id and the indexes ticked.
    struct Pending {
        QByteArray id;
        qint64 madeAtMs = 0;
        bool restore = false;
        QList<ImportedEntry> entries;
        QByteArray archive;
    };
    void keepPending(const QByteArray& sessionToken, Pending pending);
    std::optional<Pending> takePending(const QByteArray& sessionToken, const QByteArray& id, bool restore);

    ConsoleBackend& m_backend;
    ServerOptions m_options;
    SessionStore m_sessions;
    LoginThrottle m_throttle;
    Api m_api;
    QHash<QByteArray, Pending> m_pending; // by session
    QElapsedTimer m_uptime;
    // Where pages and files are made from snapshots, off the player's thread.
    std::shared_ptr<QThreadPool> m_workers;
};

} // namespace sonavell::web
