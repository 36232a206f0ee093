/*
 * Answers the console's HTTP requests: handleRequest asks answer for a Reply and writes it whole,
 * or hands its pieces to a stream fed from worker threads. Requests under /api/ go to the API
 * before any session is looked at; for the rest, answer settles session, user and rights in a
 * PageFrame, and then picks a page for a GET or checks the form's origin and token for a POST. A
 * change that succeeds usually redirects, and the m parameter of the new address becomes the next
 * page's notice. An upload takes two requests: uploaded keeps a preview in m_pending under the
 * session's token, and confirmUpload takes it out and applies it. Pages made on a worker hold a
 * snapshot and a copy of the frame, so they do not reach back into the server.
 */
#include "ConsoleServer.h"

#include "EditPages.h"
#include "GuardedServer.h"
#include "PasswordFile.h"
#include "Pages.h"
#include "SheetExport.h"
#include "StreamedReply.h"
#include "MultipartForm.h"
#include "UploadPages.h"

#include "ical/HolidayImport.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <climits>

namespace sonavell::web {
namespace {

using Status = QHttpServerResponder::StatusCode;
using Header = QPair<QByteArray, QByteArray>;

constexpr char kSessionCookie[] = "sonavell_session";
// Apart from the session's cookie, since it is needed before there is a session: login compares it
// with the token in the posted form.
constexpr char kLoginCookie[] = "sonavell_login";
constexpr int kUpcomingRows = 10;
constexpr int kLogRows = 20;
constexpr int kNoticeRows = 10;
// The sheet page asks the snapshot for one row more than this, 2001, and passes the limit along,
// so that a sheet that was cut can be told from one that just fits.
constexpr int kSheetPageRows = 2000;
constexpr int kAuditPageRows = 50;
// The bound of one downloaded file. At 1000 rows a piece that is at most 200 full pieces, after
// which Download::next ends the file without asking for more.
constexpr int kSheetFileRows = 200'000;
// Rows of a download made at a time: some hundred KiB of text.
constexpr int kSheetPieceRows = 1000;
constexpr int kRingPiecePlans = 1000;
// Pages and files are made by at most this many threads, niced below the player's, so that
// downloads share out what is left of the machine and never hold up a bell.
constexpr int kWorkerThreads = 2;

// Takes the first cookie of that name, or an empty value when there is none; callers cannot tell a
// missing cookie from an empty one. The "=" is part of the comparison, so that a cookie whose name
// merely begins with this one is passed over.
QByteArray cookie(const QHttpServerRequest& request, const QByteArray& name)
{
    for (const QByteArray& part : request.value("Cookie").split(';')) {
        const QByteArray pair = part.trimmed();
        if (pair.startsWith(name + "="))
            return pair.mid(name.size() + 1);
    }
    return {};
}

// application/x-www-form-urlencoded in UTF-8; nullopt for anything malformed or a field given twice.
std::optional<QHash<QString, QString>> parseForm(const QByteArray& body)
{
    QHash<QString, QString> form;
    // An empty body is an empty form. Splitting it would give one empty part, which the loop below
    // refuses as a pair without a name.
    if (body.isEmpty())
        return form;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        // Refuses a part without "=" (-1) and one with an empty name (0). So "a=" is a field with
        // an empty value, while "a=1&" is malformed because of the empty part at its end.
        if (eq <= 0)
            return std::nullopt;
        QString decoded[2];
        const QByteArray parts[2] = {pair.left(eq), pair.mid(eq + 1)};
        for (int i = 0; i < 2; ++i) {
            QByteArray raw = parts[i];
            // Done before the percent decoding, so that an encoded plus stays a plus: "a%2Bb+c"
            // becomes "a+b c". In the other order both would turn into spaces.
            raw.replace('+', ' ');
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // The decoder does its work when its result is assigned to the QString, so hasError is
            // asked after this line. A new decoder for each name and value keeps one's error from
            // being counted against the next.
            decoded[i] = utf8(QByteArray::fromPercentEncoding(raw));
            if (utf8.hasError())
                return std::nullopt;
        }
        // Names are compared after decoding, so "a" and "%61" are the same field given twice.
        // Keeping either one silently would let a value be used that is not the one the sender
        // meant.
        if (form.contains(decoded[0]))
            return std::nullopt;
        form.insert(decoded[0], decoded[1]);
    }
    return form;
}

// Takes the ASCII digits 0 to 9 and nothing else: no sign, no space, no digits of other scripts,
// not the empty string. The callers here allow at most 6 digits, so the toInt that follows cannot
// overflow (999999 at most).
bool isDigits(const QString& value, int maxDigits)
{
    if (value.isEmpty() || value.size() > maxDigits)
        return false;
    for (QChar c : value) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The days of a run sheet: absent is 7, else a number 1 to 31.
std::optional<int> sheetDays(const QHttpServerRequest& request)
{
    const QUrlQuery query = request.query();
    if (!query.hasQueryItem(QStringLiteral("days")))
        return 7;
    const QStringList values = query.allQueryItemValues(QStringLiteral("days"), QUrl::FullyDecoded);
    // A value given twice is refused rather than one of them picked. With a single value, "7" and
    // "07" both give 7, while "0", "32" and "007" are refused.
    if (values.size() != 1)
        return std::nullopt;
    const QString& value = values.front();
    if (!isDigits(value, 2) || value.toInt() < 1 || value.toInt() > 31)
        return std::nullopt;
    return value.toInt();
}

// Turns the m parameter into one of the fixed texts below, so that a link can choose a notice but
// not word it; an unknown key shows none. The redirects of changing, changeUsers and changeTokens
// name these keys, so a new one there needs its entry here. The edit pages look up theirs with
// editNotice instead.
std::optional<Text> noticeOfQuery(const QHttpServerRequest& request)
{
    static const QHash<QString, Text> notices {
        {QStringLiteral("stopped"), Text::stopped},   {QStringLiteral("stopped-all"), Text::stoppedAll},
        {QStringLiteral("gone"), Text::gone},         {QStringLiteral("rung"), Text::rung},
        {QStringLiteral("plan-gone"), Text::planGone}, {QStringLiteral("logged-out"), Text::loggedOut},
        {QStringLiteral("user-added"), Text::userAdded}, {QStringLiteral("role-changed"), Text::roleChanged},
        {QStringLiteral("password-reset"), Text::passwordReset}, {QStringLiteral("user-removed"), Text::userRemoved},
        {QStringLiteral("emergency-started"), Text::emergencyStarted}, {QStringLiteral("emergency-ended"), Text::emergencyEnded},
        {QStringLiteral("emergency-on"), Text::emergencyAlreadyOn}, {QStringLiteral("emergency-not-set"), Text::emergencyNotSet},
        {QStringLiteral("emergency-failed"), Text::emergencyFailed}, {QStringLiteral("emergency-not-on"), Text::emergencyNotOn},
        {QStringLiteral("token-revoked"), Text::tokenRevoked},
    };
    const QString key = request.query().queryItemValue(QStringLiteral("m"));
    const auto it = notices.find(key);
    return it == notices.end() ? std::nullopt : std::optional<Text>(*it);
}

// Without a password only the loopback names of the machine are answered, so that no other
// site's name can be pointed at the console (DNS rebinding).
bool isLoopbackHost(const QByteArray& host)
{
    QByteArray name = host;
    if (name.startsWith('[')) {
        name = name.mid(1, name.indexOf(']') - 1);
    } else if (name.count(':') == 1) {
        name = name.left(name.indexOf(':'));
    }
    return name == "localhost" || QHostAddress(QString::fromLatin1(name)).isLoopback();
}

// A login token as the console makes them: 64 lowercase hexadecimal digits.
bool isToken(const QByteArray& value)
{
    return value.size() == 64
        && std::all_of(value.begin(), value.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A form of this console names its origin: its pages keep the Origin with Referrer-Policy
// same-origin. Another origin, or the opaque "null" of a sandboxed or no-referrer page, is
// refused; a request without an Origin (an older browser, a script) is judged by its Referer
// when it has one. Behind a reverse proxy that speaks HTTPS the browser names https while the
// console speaks plain HTTP; the host names the console either way.
bool fromThisOrigin(const QHttpServerRequest& request, bool tls)
{
    const QByteArray host = request.value("Host");
    const auto isThis = [&](const QByteArray& origin) {
        // The whole origin is compared, port included, so a page on another port of the same
        // machine is another origin. The http form counts only while the console itself speaks
        // plain HTTP, and a request without a Host matches nothing.
        return !host.isEmpty() && (origin == "https://" + host || (!tls && origin == "http://" + host));
    };
    const QByteArray origin = request.value("Origin");
    if (!origin.isEmpty())
        return isThis(origin);
    const QByteArray referer = request.value("Referer");
    // With neither header the request passes this check; the token in the form is still compared
    // after it, in answer, uploaded or login.
    if (referer.isEmpty())
        return true;
    const qsizetype scheme = referer.indexOf("://");
    if (scheme < 0)
        return false;
    const qsizetype path = referer.indexOf('/', scheme + 3);
    return isThis(path < 0 ? referer : referer.left(path));
}

// The audit log's "who" of a console request: the user and the address it came from.
QString actorOf(const QString& user, const QString& address)
{
    return user.isEmpty() ? address : user + QLatin1Char('@') + address;
}

// The page of the audit log: absent is 0, else a number of at most 6 digits.
std::optional<int> auditPageOf(const QHttpServerRequest& request)
{
    const QUrlQuery query = request.query();
    if (!query.hasQueryItem(QStringLiteral("page")))
        return 0;
    const QStringList values = query.allQueryItemValues(QStringLiteral("page"), QUrl::FullyDecoded);
    // Six digits keep the offset that answer works out within an int: page 999999 times 50 rows is
    // 49,999,950.
    if (values.size() != 1 || !isDigits(values.front(), 6))
        return std::nullopt;
    return values.front().toInt();
}

// A password hash costs the same whether the user exists or not, so that the answer's time
// does not tell which names exist.
const std::string& decoyHash()
{
    // Made once, at the first call, from a random token that is kept nowhere, so no password is
    // known to match it. Even if one did, login also asks that the user exists.
    static const std::string hash = hashPassword(randomToken());
    return hash;
}

bool wantsClose(const QHttpServerRequest& request)
{
    // The header is a list of options in any case, so "keep-alive, Close" asks for a close as
    // well.
    for (const QByteArray& option : request.value("Connection").split(',')) {
        if (option.trimmed().compare("close", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The browser asks for it on its own; served without a login, so that its answer is never a
// redirect to the login page.
const QByteArray& favicon()
{
    // Read once from the resources compiled into the program and then kept. If it cannot be read,
    // the icon stays an empty answer for as long as the program runs.
    static const QByteArray icon = [] {
        QFile file(QStringLiteral(":/web/favicon.png"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return icon;
}

} // namespace

// What a handler decided, before anything of it is written. When pieces is set, handleRequest
// streams it and does not look at body. The status and the headers go out before the first piece
// is asked for, so whatever can fail with an error status must be settled before the pieces are
// handed over.
struct ConsoleServer::Reply {
    Status status = Status::Ok;
    QByteArray mimeType = "text/html; charset=utf-8";
    QByteArray body;
    // A list and not a map, because a name may occur more than once: a successful login sends two
    // Set-Cookie headers.
    QList<QPair<QByteArray, QByteArray>> headers;
    // Set for a page or a file made off the player's thread: the pieces of its body in turn,
    // an empty one last. The body above stays empty then.
    StreamedReply::NextPiece pieces;

    static Reply redirect(const QByteArray& location)
    {
        Reply reply;
        // 303 makes the browser fetch the new address with GET, so that reloading the page it
        // lands on does not send the form a second time.
        reply.status = Status::SeeOther;
        reply.headers.append(Header("Location", location));
        return reply;
    }
    static Reply message(const PageFrame& frame, Status status, Text text)
    {
        Reply reply;
        reply.status = status;
        reply.body = messagePage(frame, text);
        return reply;
    }
    // A page made whole on a worker from a snapshot taken now.
    static Reply madeOffThread(std::function<QByteArray()> make)
    {
        Reply reply;
        // The first call makes the whole page and the second gives the empty piece that ends the
        // body. The function runs on a worker after the handler has returned, so what it captures
        // must be its own copy or shared, never a reference to a local.
        reply.pieces = [make = std::move(make), made = false]() mutable {
            if (std::exchange(made, true))
                return QByteArray();
            return make();
        };
        return reply;
    }
};

ConsoleServer::ConsoleServer(ConsoleBackend& backend, const ServerOptions& options, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_backend(backend)
    , m_options(options)
    , m_sessions(options.sessionIdleMs)
    , m_api(backend, options.usersFile, options.passwordFile)
{
    // Held by a shared pointer because writeStreamed gives it to the stream of each download or
    // page as well.
    m_workers = std::make_shared<QThreadPool>();
    m_workers->setMaxThreadCount(kWorkerThreads);
    // The clock by which previews age: keepPending stamps them with its time and takePending
    // compares against it, so it must run before the first upload.
    m_uptime.start();
}

namespace {

// Shared by both ways of writing an answer, so that a page has the same rules whether it is sent
// whole or in pieces. The policy admits styles, images and form targets of this origin only; a
// page that came to need a script or an inline style would not work until it is changed here.
QList<QPair<QByteArray, QByteArray>> commonHeaders()
{
    return {
        {"Content-Security-Policy", "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
                                    "frame-ancestors 'none'; base-uri 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        // Browsers send the Origin of a form only where the page's policy lets them refer to it.
        {"Referrer-Policy", "same-origin"},
    };
}

} // namespace

bool ConsoleServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // A further request on a connection whose streamed answer is still being written gets no
    // answer of its own, since its bytes would land in the middle of that body. The connection is
    // closed after the stream instead, which tells the client to ask again on a new one.
    if (StreamedReply::isWriting(socket)) {
        StreamedReply::closeWhenDone(socket);
        return true;
    }
    Reply reply = answer(request, socket);
    if (reply.pieces) {
        writeStreamed(request, socket, reply);
        return true;
    }
    QHttpServerResponse response(reply.mimeType, reply.body, reply.status);
    for (const auto& [name, value] : commonHeaders())
        response.addHeader(name, value);
    // A reply that names its own Cache-Control keeps it, as the style sheet and the icon do. Any
    // other is marked no-store, so that pages made for a logged-in user do not stay in a cache.
    const bool cacheable = std::any_of(reply.headers.begin(), reply.headers.end(),
                                       [](const Header& header) { return header.first == "Cache-Control"; });
    if (!cacheable)
        response.addHeader("Cache-Control", "no-store");
    for (const auto& [name, value] : reply.headers)
        response.addHeader(name, value);
    const bool close = wantsClose(request);
    if (close)
        response.addHeader("Connection", "close");
    response.write(makeResponder(request, socket));
    if (close)
        socket->disconnectFromHost(); // once the answer is written
    return true;
}

void ConsoleServer::writeStreamed(const QHttpServerRequest& request, QTcpSocket* socket, Reply& reply)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(reply.status);
    responder.writeHeader("Content-Type", reply.mimeType);
    for (const auto& [name, value] : commonHeaders())
        responder.writeHeader(name, value);
    responder.writeHeader("Cache-Control", "no-store");
    for (const auto& [name, value] : reply.headers)
        responder.writeHeader(name, value);
    // HTTP/1.0 (a reverse proxy's default) knows no chunks: the body ends where the connection does.
    const bool chunked = !socket->property(kHttp10Property).toBool();
    // The length is not known when the head goes out, so the body needs another way to show its
    // end: the last chunk, or for HTTP/1.0 the closing of the connection.
    responder.writeHeader(chunked ? "Transfer-Encoding" : "Connection", chunked ? "chunked" : "close");
    responder.writeBody(QByteArray()); // the blank line after the head
    // Takes the pieces out of the reply, which is of no further use after this. The head must be
    // complete by now, since the stream writes nothing but the body.
    StreamedReply::start(socket, m_workers, std::move(reply.pieces), chunked);
}

void ConsoleServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponse response(Status::NotFound);
    response.write(makeResponder(request, socket));
}

// Without a Max-Age the cookie lasts as long as the browser's session. To remove it the same name
// and path are sent with Max-Age=0; with another path the browser would keep the old one. Secure
// is added only when the console speaks TLS itself, as a browser does not take such a cookie over
// plain HTTP.
QByteArray ConsoleServer::sessionCookie(const QByteArray& token, bool remove) const
{
    QByteArray value = QByteArray(kSessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
    if (remove)
        value += "; Max-Age=0";
    if (m_options.tls)
        value += "; Secure";
    return value;
}

// The order of the checks is the order of trust: method and host first, then the files and the
// login page that need no session, then session, user and rights. A path handled above the session
// check is open to anyone who reaches the port, so new pages belong below it.
ConsoleServer::Reply ConsoleServer::answer(const QHttpServerRequest& request, QTcpSocket* socket)
{
    PageFrame frame;
    frame.language = languageFor(request.value("Accept-Language"));
    frame.canLogOut = !m_options.openWithoutLogin;
    const QString path = request.url().path(QUrl::FullyEncoded);
    const auto method = request.method();
    const bool get = method == QHttpServerRequest::Method::Get;
    const bool post = method == QHttpServerRequest::Method::Post;
    // The API answers in JSON, whatever the method, and never looks at a cookie.
    if (path.startsWith(QLatin1String("/api/")))
        return apiReply(request, socket);
    if (!get && !post) {
        Reply reply = Reply::message(frame, Status::MethodNotAllowed, Text::methodNotAllowed);
        reply.headers.append(Header("Allow", "GET, POST"));
        return reply;
    }
    if (m_options.openWithoutLogin && !isLoopbackHost(request.value("Host")))
        return Reply::message(frame, Status::Forbidden, Text::forbidden);

    // The one asset, compiled in; nothing is ever read from the disk for a request.
    if (path == QLatin1String("/assets/console.css") && get) {
        Reply reply;
        reply.mimeType = "text/css; charset=utf-8";
        reply.body = styleSheet();
        reply.headers.append(Header("Cache-Control", "max-age=3600"));
        return reply;
    }
    if (path == QLatin1String("/favicon.ico") && get) {
        Reply reply;
        reply.mimeType = "image/png";
        reply.body = favicon();
        reply.headers.append(Header("Cache-Control", "max-age=86400"));
        return reply;
    }
    // Comes before the session is looked for: without a session a GET is redirected to /login, and
    // the login page itself would be redirected to itself.
    if (path == QLatin1String("/login") && !m_options.openWithoutLogin)
        return login(request, socket->peerAddress().toString(), frame.language);

    QByteArray token = cookie(request, kSessionCookie);
    const Session* session = m_sessions.use(token);
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    // A console without login still needs a session, because the form token lives in it. Only a
    // GET opens one; a POST without a session cannot have come from a page that was given a token,
    // and is refused below.
    if (!session && m_options.openWithoutLogin && get) {
        token = m_sessions.open();
        session = m_sessions.use(token);
        extraHeaders.append({"Set-Cookie", sessionCookie(token)});
    }
    if (!session) {
        // A page can be asked for again after the login, so a GET is sent there. A redirected POST
        // would lose its form, so it is refused openly instead.
        if (get)
            return Reply::redirect("/login");
        return Reply::message(frame, Status::Forbidden, Text::forbidden);
    }
    const QString address = socket->peerAddress().toString();
    Caller caller {address, Role::duty}; // nobody logs in: the rights of the console before it had users
    QList<WebUser> userList;
    if (!m_options.openWithoutLogin) {
        // Read at every request, so that a role changed or a user removed from the command
        // line holds at once.
        const std::optional<UserList> list = users();
        // A users file that cannot be read stops the request here, rather than letting it go on
        // with rights nobody can confirm.
        if (!list)
            return Reply::message(frame, Status::ServiceUnavailable, Text::usersFileBad);
        const WebUser* user = findUser(list->users, session->user);
        if (!user) {
            // The session must be closed before the redirect: login sends a visitor with a live
            // session back to "/", and the two pages would redirect to each other without end. The
            // session pointer is not to be used after this.
            m_sessions.close(token);
            if (get)
                return Reply::redirect("/login");
            return Reply::message(frame, Status::Forbidden, Text::forbidden);
        }
        caller = {actorOf(user->name, address), user->role};
        frame.userName = user->name;
        // The user found above points into the list, which ends with this block. What is needed
        // later (name, role and the list for the users page) is copied out here.
        userList = list->users;
    }
    // These flags tell the pages what to offer, and several are also the check itself:
    // canReadAudit, canManageUsers and canEdit guard their pages below, and changeSchedule and
    // uploaded ask canEdit again. Widening one for the sake of a link therefore widens the right
    // too.
    frame.canChange = mayChange(caller.role);
    frame.canReadAudit = mayReadAudit(caller.role);
    frame.canManageUsers = caller.role == Role::admin && !m_options.openWithoutLogin;
    frame.canHaveTokens = !m_options.openWithoutLogin;
    frame.canEdit = caller.role == Role::admin && !m_options.openWithoutLogin;
    frame.csrfToken = session->csrfToken;
    // Reached only with a session, and after the user was found where a login is asked for. The
    // login page, the assets and the refusals above leave the socket unmarked; apiReply marks it
    // for a valid API request.
    GuardedServer::markAuthenticated(socket);

    if (post) {
        // A form of another site never carries the token, nor names this origin.
        if (!fromThisOrigin(request, m_options.tls))
            return Reply::message(frame, Status::Forbidden, Text::forbidden);
        // Uploads leave before the checks of type, form and token that follow, since their body is
        // multipart. They take the session's token along and uploaded compares it itself.
        if (path == QLatin1String("/edit/import") || path == QLatin1String("/edit/restore"))
            return uploaded(path, request, token, session->csrfToken, frame);
        if (!request.value("Content-Type").startsWith("application/x-www-form-urlencoded"))
            return Reply::message(frame, Status::UnsupportedMediaType, Text::unsupportedType);
        const std::optional<Form> form = parseForm(request.body());
        if (!form)
            return Reply::message(frame, Status::BadRequest, Text::badRequest);
        // A form without the field is compared as an empty value. The comparison comes before
        // changing, so no handler behind it has to look at the token again.
        if (!sameToken(form->value(QStringLiteral("csrf")).toLatin1(), session->csrfToken))
            return Reply::message(frame, Status::Forbidden, Text::forbidden);
        return changing(path, *form, token, frame, caller);
    }

    frame.notice = noticeOfQuery(request);
    Reply reply;
    if (path == QLatin1String("/")) {
        // The snapshot is taken now and shared with the worker, so the page shows one state of the
        // player however long it waits for a thread.
        reply = Reply::madeOffThread([frame, snapshot = m_backend.snapshot()] {
            return statusPage(frame, snapshot->nowPlaying(), snapshot->occurrences(7, kUpcomingRows),
                              snapshot->latestNotices(kNoticeRows), snapshot->latestPlayLog(kLogRows), snapshot->standby());
        });
    } else if (path == QLatin1String("/ring")) {
        reply = ringReply(frame);
    } else if (path == QLatin1String("/audit")) {
        if (!frame.canReadAudit)
            return Reply::message(frame, Status::Forbidden, Text::noRight);
        const std::optional<int> page = auditPageOf(request);
        if (!page)
            return Reply::message(frame, Status::BadRequest, Text::badRequest);
        bool more = false;
        // Asked of the backend itself and not of a snapshot, so it is done here and not on a
        // worker. Page 0 starts at row 0, page 2 at row 100; more tells the page whether to offer
        // a next one.
        const QList<AuditRow> rows = m_backend.auditRows(*page * kAuditPageRows, kAuditPageRows, &more);
        reply.body = auditPage(frame, rows, *page, more);
    } else if (path == QLatin1String("/edit") || path == QLatin1String("/edit/form")
               || path == QLatin1String("/edit/plans.zip") || path == QLatin1String("/edit/calendar")
               || path == QLatin1String("/edit/import") || path == QLatin1String("/edit/restore")) {
        if (!frame.canEdit)
            return Reply::message(frame, Status::Forbidden, Text::noRight);
        reply = path.endsWith(QLatin1String("/import")) || path.endsWith(QLatin1String("/restore")) ? uploadPage(path, frame)
                                                                                                      : editPage(path, request, frame);
    } else if (path == QLatin1String("/users")) {
        if (!frame.canManageUsers)
            return Reply::message(frame, Status::Forbidden, Text::noRight);
        reply.body = usersPage(frame, userList);
    } else if (path == QLatin1String("/tokens") && frame.canHaveTokens) {
        reply = tokensReply(frame);
    } else if (path == QLatin1String("/sheet") || path == QLatin1String("/sheet.csv")
               || path == QLatin1String("/sheet.ics")) {
        reply = sheet(path, request, frame);
    } else {
        reply = Reply::message(frame, Status::NotFound, Text::notFound);
    }
    // Carries the cookie of a session opened above for a console without login; without it the
    // browser's first form would be refused.
    reply.headers.append(extraHeaders);
    return reply;
}

ConsoleServer::Reply ConsoleServer::login(const QHttpServerRequest& request, const QString& address, Language language)
{
    PageFrame frame;
    frame.language = language;
    frame.notice = noticeOfQuery(request);
    // Used for the first visit and for each refusal that shows the form again. With no notice
    // given, the one from the address stays, for example "logged out" after the redirect from
    // /logout.
    const auto loginForm = [&](Status status, std::optional<Text> notice) {
        // The login form's token is also a cookie: a form posted from another site lacks it.
        // One token for the whole visit, so that a page the browser loads on its own (or a
        // second tab) does not replace the one of the form in view.
        QByteArray loginToken = cookie(request, kLoginCookie);
        Reply reply;
        // A cookie of the right shape is kept and put into the new form; a missing or misshapen
        // one is replaced and set. Form and cookie must carry the same value, or the comparison at
        // the next POST refuses the login.
        if (!isToken(loginToken)) {
            loginToken = randomToken();
            QByteArray value = QByteArray(kLoginCookie) + "=" + loginToken + "; Path=/login; HttpOnly; SameSite=Strict";
            if (m_options.tls)
                value += "; Secure";
            reply.headers.append(Header("Set-Cookie", value));
        }
        reply.status = status;
        if (notice)
            frame.notice = notice;
        reply.body = loginPage(frame, loginToken);
        return reply;
    };
    if (request.method() == QHttpServerRequest::Method::Get) {
        if (m_sessions.use(cookie(request, kSessionCookie)))
            return Reply::redirect("/");
        return loginForm(Status::Ok, std::nullopt);
    }
    if (!fromThisOrigin(request, m_options.tls))
        return Reply::message(frame, Status::Forbidden, Text::forbidden);
    if (!request.value("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return Reply::message(frame, Status::UnsupportedMediaType, Text::unsupportedType);
    const std::optional<Form> form = parseForm(request.body());
    if (!form)
        return Reply::message(frame, Status::BadRequest, Text::badRequest);
    // Comes before the throttle, so that forms posted from elsewhere do not count as attempts of
    // this address.
    if (!sameToken(form->value(QStringLiteral("login")).toLatin1(), cookie(request, kLoginCookie)))
        return Reply::message(frame, Status::Forbidden, Text::forbidden);
    // Gives the seconds still to wait, 0 when the attempt may go on. Asked before the users file
    // is read and the password hashed, so that an address held back costs little.
    if (const int wait = m_throttle.admit(address); wait > 0) {
        Reply reply = loginForm(Status::TooManyRequests, Text::tooManyAttempts);
        reply.headers.append(Header("Retry-After", QByteArray::number(wait)));
        return reply;
    }
    // Read at every attempt, so that a new password holds at once.
    const std::optional<UserList> list = users();
    if (!list)
        return loginForm(Status::ServiceUnavailable, Text::usersFileBad);
    if (list->users.isEmpty())
        return loginForm(Status::Forbidden, Text::noPasswordSet);
    // A form without a user name is the login of the console's first user.
    const QString name = form->contains(QStringLiteral("user")) ? form->value(QStringLiteral("user")).trimmed()
                                                                 : QString::fromLatin1(kFirstAdminName);
    // A name that could not be a user's is treated like one that does not exist: it goes on to the
    // same hash and the same answer as a wrong password.
    const WebUser* user = isValidUserName(name) ? findUser(list->users, name) : nullptr;
    QByteArray password = form->value(QStringLiteral("password")).toUtf8();
    // The order matters. The length, in bytes of UTF-8, comes first so that a huge password is not
    // hashed. The hash is then checked against the user's or the decoy, and whether the user
    // exists is asked last; asked earlier, an unknown name would be answered faster than a known
    // one.
    const bool matches = password.size() <= 1024 && passwordMatches(user ? user->hash : decoyHash(), password) && user;
    password.fill('\0');
    if (!matches) {
        m_throttle.failed(address);
        // The name is whatever was typed, so no more than 32 characters of it go into the audit
        // log.
        m_backend.audit(actorOf(name.left(32), address), QStringLiteral("登录失败"));
        return loginForm(Status::Unauthorized, Text::wrongPassword);
    }
    m_throttle.succeeded(address);
    m_backend.audit(actorOf(user->name, address), QStringLiteral("登录"));
    Reply reply = Reply::redirect("/");
    // A login opens a new session, with a new token, whatever cookie the browser sent along.
    reply.headers.append(Header("Set-Cookie", sessionCookie(m_sessions.open(user->name))));
    // The login cookie has served its purpose. The path must be /login again, as when it was set,
    // for the browser to delete it.
    reply.headers.append(Header("Set-Cookie", QByteArray(kLoginCookie) + "=; Path=/login; Max-Age=0; HttpOnly; SameSite=Strict"));
    return reply;
}

namespace {

// A missing field and one that is too long both give nullopt, but an empty one is passed on as an
// empty string; a caller that needs a value has to check for that. The length counts UTF-16 units,
// not bytes.
std::optional<QString> formField(const QHash<QString, QString>& form, const char* name, int maxLength)
{
    const auto it = form.find(QLatin1String(name));
    if (it == form.end() || it->size() > maxLength)
        return std::nullopt;
    return *it;
}

} // namespace

// Reached with session, origin and form token already checked, but not the right to the action:
// logging out needs none, the users, tokens and edit branches check their own, and the playing
// actions share the check below. Each action writes its audit entry after the backend has
// answered, so that the entry can say how it ended.
ConsoleServer::Reply ConsoleServer::changing(const QString& path, const Form& form, const QByteArray& sessionToken,
                                             const PageFrame& frame, const Caller& caller)
{
    const auto field = [&form](const char* name, int maxLength) { return formField(form, name, maxLength); };
    if (path == QLatin1String("/logout") && !m_options.openWithoutLogin) {
        m_sessions.close(sessionToken);
        m_backend.audit(caller.actor, QStringLiteral("退出登录"));
        Reply reply = Reply::redirect("/login?m=logged-out");
        reply.headers.append(Header("Set-Cookie", sessionCookie({}, true)));
        return reply;
    }
    if (path.startsWith(QLatin1String("/users/")) && !m_options.openWithoutLogin)
        return changeUsers(path, form, frame, caller);
    if (path.startsWith(QLatin1String("/tokens/")) && !m_options.openWithoutLogin)
        return changeTokens(path, form, frame, caller);
    if (path.startsWith(QLatin1String("/edit/")))
        return changeSchedule(path, form, sessionToken, frame, caller);
    // An unknown path is answered as not found before any right is asked. A path added to this
    // list also needs its own branch below, since whatever reaches the end of the method is
    // handled as /ring.
    const bool playing = path == QLatin1String("/stop") || path == QLatin1String("/stop-all") || path == QLatin1String("/ring")
        || path == QLatin1String("/emergency") || path == QLatin1String("/end-emergency");
    if (!playing)
        return Reply::message(frame, Status::NotFound, Text::notFound);
    // Checked here whatever the page showed: a form can be written by hand.
    if (!mayChange(caller.role))
        return Reply::message(frame, Status::Forbidden, Text::noRight);
    if (path == QLatin1String("/stop")) {
        const std::optional<QString> row = field("row", 6);
        const std::optional<QString> name = field("name", 63);
        const std::optional<QString> content = field("content", 259);
        if (!row || !isDigits(*row, 6) || !name || !content)
            return Reply::message(frame, Status::BadRequest, Text::badRequest);
        // The page may be older than the list of what plays, so name and content go along with the
        // row number. Any answer but stopped is shown as gone and noted in the log.
        const StopAnswer answer = m_backend.stop(row->toInt(), *name, *content);
        m_backend.audit(caller.actor, QStringLiteral("停止"),
                        QStringLiteral("名称：%1 ◆ %2%3").arg(*name, *content,
                                                             answer == StopAnswer::stopped ? QString()
                                                                                           : QStringLiteral(" ◆ 该行已不存在")));
        return Reply::redirect(answer == StopAnswer::stopped ? "/?m=stopped" : "/?m=gone");
    }
    if (path == QLatin1String("/emergency")) {
        // What plays is set in sonavell.conf: the form names no file.
        const EmergencyAnswer answer = m_backend.startEmergency(caller.actor);
        // Indexed by the value of EmergencyAnswer, so the order must stay that of the enum. Each
        // word is also the end of a notice key, as "not-set" makes "emergency-not-set"; a new
        // answer needs an entry here and one in noticeOfQuery.
        static const char* const kAnswers[] = {"started", "on", "not-set", "failed"};
        m_backend.audit(caller.actor, QStringLiteral("紧急广播"),
                        answer == EmergencyAnswer::started ? QString() : QString::fromLatin1(kAnswers[int(answer)]));
        return Reply::redirect(QByteArray("/?m=emergency-") + kAnswers[int(answer)]);
    }
    if (path == QLatin1String("/end-emergency")) {
        const bool ended = m_backend.endEmergency(caller.actor);
        m_backend.audit(caller.actor, QStringLiteral("结束紧急广播"), ended ? QString() : QStringLiteral("没有进行中的紧急广播"));
        return Reply::redirect(ended ? "/?m=emergency-ended" : "/?m=emergency-not-on");
    }
    if (path == QLatin1String("/stop-all")) {
        const int stopped = m_backend.stopAll();
        m_backend.audit(caller.actor, QStringLiteral("全部停止"), QStringLiteral("%1 项").arg(stopped));
        return Reply::redirect("/?m=stopped-all");
    }
    const std::optional<QString> plan = field("plan", 7);
    const std::optional<QString> name = field("name", 63);
    if (!plan || !name)
        return Reply::message(frame, Status::BadRequest, Text::badRequest);
    const bool rung = m_backend.ringNow(*plan, *name);
    m_backend.audit(caller.actor, QStringLiteral("立即播放"),
                    QStringLiteral("名称：%1%2").arg(*name, rung ? QString() : QStringLiteral(" ◆ 该计划已不存在")));
    // When the plan is gone the user lands on the list of plans again, to choose another, and not
    // on the status page.
    return Reply::redirect(rung ? "/?m=rung" : "/ring?m=plan-gone");
}

// Reads the users file, changes the list in memory and writes the whole list back. Each refusal
// returns before writeUsers, so the file then stays as it was; sessions are closed and the audit
// entry made only once the new list is written.
ConsoleServer::Reply ConsoleServer::changeUsers(const QString& path, const Form& form, const PageFrame& frame,
                                                const Caller& caller)
{
    if (caller.role != Role::admin)
        return Reply::message(frame, Status::Forbidden, Text::noRight);
    std::optional<UserList> list = users();
    if (!list)
        return Reply::message(frame, Status::ServiceUnavailable, Text::usersFileBad);
    QList<WebUser>& users = list->users;
    const std::optional<QString> name = formField(form, "name", 64);
    if (!name)
        return Reply::message(frame, Status::BadRequest, Text::badRequest);
    const auto it = std::find_if(users.begin(), users.end(), [&](const WebUser& user) { return user.name == *name; });
    const auto refuse = [&](Status status, Text text) {
        Reply reply = Reply::message(frame, status, text);
        return reply;
    };
    // The new password's hash; the password itself is wiped as soon as it is hashed.
    const auto newHash = [&](std::string& hash) -> std::optional<Text> {
        QByteArray password = form.value(QStringLiteral("password")).toUtf8();
        const QString problem = passwordProblem(password);
        if (problem.isEmpty())
            hash = hashPassword(password);
        password.fill('\0');
        if (!problem.isEmpty())
            return Text::weakPassword;
        if (hash.empty())
            return Text::badRequest;
        return std::nullopt;
    };
    QString action;
    QString detail;
    QByteArray done;
    if (path == QLatin1String("/users/add")) {
        const std::optional<Role> role = roleOf(form.value(QStringLiteral("role")));
        if (!role)
            return refuse(Status::BadRequest, Text::badRequest);
        if (!isValidUserName(*name))
            return refuse(Status::BadRequest, Text::badUserName);
        if (it != users.end())
            return refuse(Status::Conflict, Text::userExists);
        std::string hash;
        if (const std::optional<Text> problem = newHash(hash))
            return refuse(Status::BadRequest, *problem);
        // Appending may move the list's storage, so the iterator found above must not be used
        // after this.
        users.append({*name, *role, hash});
        action = QStringLiteral("添加用户");
        detail = QStringLiteral("%1（%2）").arg(*name, roleName(*role));
        done = "user-added";
    } else {
        if (it == users.end())
            return refuse(Status::NotFound, Text::noSuchUser);
        // True when this user is the one admin left. With two admins the count is 2 and either may
        // be demoted or removed; after that the other is the last, and stays. Without this rule
        // nobody could manage users from the console any more.
        const bool lastAdmin = it->role == Role::admin && adminCount(users) == 1;
        if (path == QLatin1String("/users/role")) {
            const std::optional<Role> role = roleOf(form.value(QStringLiteral("role")));
            if (!role)
                return refuse(Status::BadRequest, Text::badRequest);
            if (lastAdmin && *role != Role::admin)
                return refuse(Status::Conflict, Text::lastAdmin);
            action = QStringLiteral("修改角色");
            // Put together before the role is replaced, so that the log has both the old and the
            // new one.
            detail = *name + QStringLiteral("：") + roleName(it->role) + QStringLiteral(" → ") + roleName(*role);
            it->role = *role;
            done = "role-changed";
        } else if (path == QLatin1String("/users/password")) {
            std::string hash;
            if (const std::optional<Text> problem = newHash(hash))
                return refuse(Status::BadRequest, *problem);
            it->hash = hash;
            action = QStringLiteral("重设密码");
            detail = *name;
            done = "password-reset";
        } else if (path == QLatin1String("/users/remove")) {
            if (lastAdmin)
                return refuse(Status::Conflict, Text::lastAdmin);
            users.erase(it);
            action = QStringLiteral("删除用户");
            detail = *name;
            done = "user-removed";
        } else {
            return refuse(Status::NotFound, Text::notFound);
        }
    }
    QString why;
    if (!writeUsers(m_options.usersFile, users, &why))
        return refuse(Status::InternalServerError, Text::usersFileBad);
    // A user removed, or whose password was reset, logs in anew.
    if (done == "user-removed" || done == "password-reset")
        m_sessions.closeAllOf(*name);
    m_backend.audit(caller.actor, action, detail);
    return Reply::redirect("/users?m=" + done);
}

ConsoleServer::Reply ConsoleServer::tokensReply(const PageFrame& frame)
{
    QString why;
    std::optional<QList<ApiToken>> tokens = readTokens(tokensFileBeside(m_options.usersFile), &why);
    if (!tokens)
        return Reply::message(frame, Status::ServiceUnavailable, Text::tokensFileBad);
    // An admin sees and revokes everyone's tokens; anyone else their own.
    const bool admin = frame.canManageUsers;
    // The right to see other users' tokens is applied here, before the page is made, so tokensPage
    // gets nothing it would have to hide.
    if (!admin)
        tokens->removeIf([&](const ApiToken& token) { return token.user != frame.userName; });
    Reply reply;
    reply.body = tokensPage(frame, *tokens, admin, QDateTime::currentSecsSinceEpoch());
    return reply;
}

// Works like changeUsers: the tokens file is read, changed in memory and written back whole, and
// the audit entry follows a successful write. No role is asked for, since anyone logged in may
// have tokens; whose tokens can be revoked is decided at the search below.
ConsoleServer::Reply ConsoleServer::changeTokens(const QString& path, const Form& form, const PageFrame& frame,
                                                 const Caller& caller)
{
    const QString file = tokensFileBeside(m_options.usersFile);
    QString why;
    std::optional<QList<ApiToken>> tokens = readTokens(file, &why);
    if (!tokens)
        return Reply::message(frame, Status::ServiceUnavailable, Text::tokensFileBad);
    // Read again for the user's full record, which makeToken needs and the frame does not carry. A
    // user removed in the meantime is refused.
    const std::optional<UserList> list = users();
    const WebUser* user = list ? findUser(list->users, frame.userName) : nullptr;
    if (!user)
        return Reply::message(frame, Status::Forbidden, Text::forbidden);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (path == QLatin1String("/tokens/create")) {
        const std::optional<QString> label = formField(form, "label", kMaxTokenLabel);
        const std::optional<QString> days = formField(form, "days", 4);
        // Days run from 0, a token without end, to 3650; "3651" has four digits but is refused by
        // the last comparison.
        if (!label || !isValidTokenLabel(*label) || !days || !isDigits(*days, 4) || days->toInt() > kMaxTokenDays)
            return Reply::message(frame, Status::BadRequest, Text::badTokenLabel);
        // Counts by owner alone, so an expired token that is still in the file takes up one of the
        // 20 places until it is revoked.
        const auto owned = std::count_if(tokens->begin(), tokens->end(), [&](const ApiToken& t) { return t.user == user->name; });
        if (owned >= kMaxTokensPerUser)
            return Reply::message(frame, Status::Conflict, Text::tooManyTokens);
        const MadeToken made = makeToken(*user, label->trimmed(), days->toInt(), now);
        tokens->append(made.record);
        // Written before the token is shown: if the write fails, the user never gets a text that
        // no record stands behind.
        if (!writeTokens(file, *tokens, &why))
            return Reply::message(frame, Status::InternalServerError, Text::tokensFileBad);
        m_backend.audit(caller.actor, QStringLiteral("创建 API 令牌"),
                        QStringLiteral("%1（%2）◆ %3").arg(made.record.label, made.record.id,
                                                         days->toInt() == 0 ? QStringLiteral("永不过期")
                                                                            : QStringLiteral("%1 天").arg(days->toInt())));
        // The page is sent as the answer to the POST and not after a redirect, because made.text
        // exists only in this request. It lists what tokensReply would: all tokens for an admin,
        // the user's own for anyone else.
        QList<ApiToken> shown = *tokens;
        if (!frame.canManageUsers)
            shown.removeIf([&](const ApiToken& token) { return token.user != user->name; });
        Reply reply;
        reply.body = tokensPage(frame, shown, frame.canManageUsers, now, made.text);
        return reply;
    }
    if (path != QLatin1String("/tokens/revoke"))
        return Reply::message(frame, Status::NotFound, Text::notFound);
    const std::optional<QString> id = formField(form, "id", 16);
    const auto it = id ? std::find_if(tokens->begin(), tokens->end(),
                                      [&](const ApiToken& token) {
                                          // Another user's token is simply not found for someone
                                          // who is not an admin, so the answer does not tell
                                          // whether such an id exists.
                                          return token.id == *id && (frame.canManageUsers || token.user == user->name);
                                      })
                       : tokens->end();
    if (it == tokens->end())
        return Reply::message(frame, Status::NotFound, Text::noSuchToken);
    // Put together before the erase, which ends the iterator's use.
    const QString detail = QStringLiteral("%1：%2（%3）").arg(it->user, it->label, it->id);
    tokens->erase(it);
    if (!writeTokens(file, *tokens, &why))
        return Reply::message(frame, Status::InternalServerError, Text::tokensFileBad);
    m_backend.audit(caller.actor, QStringLiteral("撤销 API 令牌"), detail);
    return Reply::redirect("/tokens?m=token-revoked");
}

ConsoleServer::Reply ConsoleServer::apiReply(const QHttpServerRequest& request, QTcpSocket* socket)
{
    ApiAnswer answer = m_api.answer(request, socket->peerAddress().toString());
    if (answer.authenticated)
        GuardedServer::markAuthenticated(socket);
    // A default Reply is an HTML page with status 200, so status, type and headers are set after
    // it is made, in both cases. When the API gives a function to run, its result is the body and
    // answer.body is not sent.
    Reply reply = answer.make ? Reply::madeOffThread(std::move(answer.make)) : Reply();
    reply.status = Status(answer.status);
    reply.mimeType = "application/json";
    reply.body = answer.body;
    reply.headers = answer.headers;
    return reply;
}

namespace {

// A signature as the edit pages carry it: 32 lowercase hexadecimal digits.
bool isSignature(const QString& value)
{
    return value.size() == 32
        && std::all_of(value.begin(), value.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

// Without a kind the everyday list is meant, so a plain /edit opens it. A kind given twice or not
// known gives nullopt, which the caller answers as a bad request.
std::optional<ListKind> kindOfQuery(const QUrlQuery& query)
{
    if (!query.hasQueryItem(QStringLiteral("kind")))
        return ListKind::everyday;
    const QStringList values = query.allQueryItemValues(QStringLiteral("kind"), QUrl::FullyDecoded);
    return values.size() == 1 ? kindOfKey(values.front()) : std::nullopt;
}

// A number of a query of at most `digits` digits; `absent` where it is not given.
std::optional<int> numberOfQuery(const QUrlQuery& query, const char* name, int digits, int absent)
{
    const QString key = QLatin1String(name);
    if (!query.hasQueryItem(key))
        return absent;
    const QStringList values = query.allQueryItemValues(key, QUrl::FullyDecoded);
    if (values.size() != 1 || !isDigits(values.front(), digits))
        return std::nullopt;
    return values.front().toInt();
}

// An edit form's entry; nullopt for anything no page of the console sends. Texts longer than
// the dialogs take are cut by the editing rules, as the window cuts them; the bounds here only
// keep a request small.
std::optional<EditFields> editFieldsOf(const QHash<QString, QString>& form)
{
    EditFields fields;
    // A field the form does not have is no error and leaves the entry's default, since the forms
    // of the different lists do not all have the same fields. One that is there must keep to its
    // length and have no control character.
    const auto text = [&](const char* name, int maxLength, QString& into) {
        const auto it = form.find(QLatin1String(name));
        if (it == form.end())
            return true;
        into = *it;
        // No edit of the window takes a control character; a NUL would cut the stored text.
        return it->size() <= maxLength
            && std::none_of(it->begin(), it->end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    };
    // A browser leaves an unticked box out of the form, so absent means false. Any value but "on"
    // was not sent by these pages and makes the whole form invalid.
    const auto flag = [&](const char* name, bool& into) {
        const auto it = form.find(QLatin1String(name));
        into = it != form.end();
        return it == form.end() || *it == QLatin1String("on");
    };
    // One of two words, where an absent field counts as the first: no "source" means "file" and
    // leaves fields.folder false. A third word is refused.
    const auto choice = [&](const char* name, const char* no, const char* yes, bool& into) {
        const QString value = form.value(QLatin1String(name), QLatin1String(no));
        into = value == QLatin1String(yes);
        return into || value == QLatin1String(no);
    };
    // Stops at the first field that fails. The fields behind it are then not read, which does no
    // harm because the half-filled entry is dropped at the end.
    bool ok = text("name", 1000, fields.name) && text("path", 4096, fields.path) && text("limit", 32, fields.limit)
        && text("date", 32, fields.date) && text("time", 32, fields.time) && text("hour", 32, fields.hour)
        && text("minute", 32, fields.minute) && text("day", 32, fields.day) && text("start", 32, fields.rangeStart)
        && text("end", 32, fields.rangeEnd) && flag("random", fields.random) && flag("range", fields.limitRange)
        && choice("source", "file", "folder", fields.folder) && choice("limitBy", "seconds", "count", fields.byCount);
    for (int d = 0; d < 7 && ok; ++d) {
        bool day = false;
        ok = flag(("wd" + std::to_string(d)).c_str(), day);
        fields.weekdays[d] = day;
    }
    return ok ? std::optional<EditFields>(fields) : std::nullopt;
}

} // namespace

ConsoleServer::Reply ConsoleServer::editPage(const QString& path, const QHttpServerRequest& request, const PageFrame& frame)
{
    if (path == QLatin1String("/edit/plans.zip")) {
        // Made off the player's thread from the snapshot's copy of the lists.
        Reply reply;
        reply.mimeType = "application/zip";
        reply.headers.append(Header("Content-Disposition", "attachment; filename=\"sonavell-plans.zip\""));
        // Made in one piece on a worker, like madeOffThread, but written out here because the
        // reply has its own type and file name. The second call gives the empty piece that ends
        // the download.
        reply.pieces = [snapshot = m_backend.snapshot(), made = false]() mutable {
            if (std::exchange(made, true))
                return QByteArray();
            QString why;
            return snapshot->planArchive(&why);
        };
        return reply;
    }
    const QUrlQuery query = request.query();
    if (path == QLatin1String("/edit/calendar")) {
        Reply reply;
        reply.body = calendarFormPage(frame, m_backend.snapshot()->calendarEntry(), nullptr,
                                      editNotice(query.queryItemValue(QStringLiteral("m")), frame.language));
        return reply;
    }
    const std::optional<ListKind> kind = kindOfQuery(query);
    if (!kind)
        return Reply::message(frame, Status::BadRequest, Text::badRequest);
    if (path == QLatin1String("/edit")) {
        const std::optional<int> page = numberOfQuery(query, "page", 6, 0);
        if (!page)
            return Reply::message(frame, Status::BadRequest, Text::badRequest);
        const QString notice = editNotice(query.queryItemValue(QStringLiteral("m")), frame.language);
        return Reply::madeOffThread([frame, kind = *kind, page = *page, notice, snapshot = m_backend.snapshot()] {
            int total = 0;
            const QList<EditRow> rows = snapshot->editRows(kind, page * kEditPageRows, kEditPageRows, &total);
            return editListPage(frame, kind, rows, total, page, notice);
        });
    }
    // The form of a new entry, or of the row as it is now if it still is the one shown.
    const std::shared_ptr<const ConsoleSnapshot> snapshot = m_backend.snapshot();
    Reply reply;
    // Without a row this is the form of a new entry. With one, the signature must come along too,
    // and rows of the once list are not opened this way.
    if (!query.hasQueryItem(QStringLiteral("row"))) {
        reply.body = editFormPage(frame, *kind, nullptr, snapshot->newEntry(*kind));
        return reply;
    }
    const std::optional<int> row = numberOfQuery(query, "row", 6, 0);
    const QString signature = query.queryItemValue(QStringLiteral("sig"));
    if (!row || !isSignature(signature) || *kind == ListKind::once)
        return Reply::message(frame, Status::BadRequest, Text::badRequest);
    int total = 0;
    const QList<EditRow> found = snapshot->editRows(*kind, *row, 1, &total);
    // A row number alone may point at another entry by now: if row 3 was deleted, the former row 4
    // answers to 3. The signature from the list tells them apart, and a mismatch sends the user
    // back to the list as it now is.
    if (found.isEmpty() || found.front().signature != signature)
        return Reply::redirect("/edit?kind=" + kindKey(*kind).toLatin1() + "&m=row-gone");
    reply.body = editFormPage(frame, *kind, &found.front(), found.front().fields);
    return reply;
}

ConsoleServer::Reply ConsoleServer::changeSchedule(const QString& path, const Form& form, const QByteArray& sessionToken,
                                                   const PageFrame& frame, const Caller& caller)
{
    // Checked here whatever the page showed: a form can be written by hand.
    if (!frame.canEdit)
        return Reply::message(frame, Status::Forbidden, Text::noRight);
    if (path == QLatin1String("/edit/calendar"))
        return changeCalendar(form, frame, caller);
    if (path == QLatin1String("/edit/import/confirm") || path == QLatin1String("/edit/restore/confirm"))
        return confirmUpload(path, form, sessionToken, frame, caller);
    const std::optional<ListKind> kind = kindOfKey(form.value(QStringLiteral("kind")));
    if (!kind)
        return Reply::message(frame, Status::BadRequest, Text::badRequest);
    const QByteArray list = "/edit?kind=" + kindKey(*kind).toLatin1();
    using Action = EditRequest::Action;
    // /edit/save stands for both a new entry and a changed one; it starts as add and becomes
    // modify below when the form names a row.
    static const QHash<QString, Action> actions {
        {QStringLiteral("/edit/save"), Action::add},         {QStringLiteral("/edit/delete"), Action::remove},
        {QStringLiteral("/edit/disable"), Action::disable},  {QStringLiteral("/edit/enable"), Action::enable},
        {QStringLiteral("/edit/sort"), Action::sortByName},
    };
    const auto action = actions.find(path);
    if (action == actions.end())
        return Reply::message(frame, Status::NotFound, Text::notFound);
    EditRequest request;
    request.kind = *kind;
    request.action = *action;
    const bool hasRow = form.contains(QStringLiteral("row"));
    const bool needsRow = *action == Action::remove || *action == Action::disable || *action == Action::enable;
    // Required for delete, disable and enable, while for a save the row is what makes it a change.
    // An add without a row skips this, and its index and signature keep their defaults.
    if (hasRow || needsRow) {
        const QString row = form.value(QStringLiteral("row"));
        request.signature = form.value(QStringLiteral("sig"));
        if (!isDigits(row, 6) || !isSignature(request.signature))
            return Reply::message(frame, Status::BadRequest, Text::badRequest);
        request.index = row.toInt();
        if (*action == Action::add)
            request.action = Action::modify;
    }
    // Asks the action of the path and not request.action, which may have become modify by now; a
    // changed entry needs its fields as much as a new one.
    if (*action == Action::add) {
        const std::optional<EditFields> fields = editFieldsOf(form);
        if (!fields)
            return Reply::message(frame, Status::BadRequest, Text::badRequest);
        request.fields = *fields;
    }
    // A delete is asked about first, as the window asks.
    if (request.action == Action::remove && form.value(QStringLiteral("confirm")) != QLatin1String("yes")) {
        int total = 0;
        // Looks the row up only to show in the question what would be deleted. Nothing is changed
        // until the form comes back with confirm=yes, and the signature then goes to the backend
        // with the request.
        const QList<EditRow> found = m_backend.snapshot()->editRows(*kind, request.index, 1, &total);
        if (found.isEmpty() || found.front().signature != request.signature)
            return Reply::redirect(list + "&m=row-gone");
        Reply reply;
        reply.body = deleteQuestionPage(frame, *kind, found.front());
        return reply;
    }
    const EditAnswer answer = m_backend.edit(request, caller.actor);
    using AnswerStatus = EditAnswer::Status;
    Reply reply;
    switch (answer.status) {
    case AnswerStatus::done:
        // Only a plain success redirects. If the rules corrected the entry or there is something
        // to say, the user gets a page with it, as a notice key could not carry those words.
        if (answer.corrections.isEmpty() && answer.message.isEmpty()) {
            static const QHash<int, QByteArray> done {
                {int(Action::add), "saved"},       {int(Action::modify), "saved"},     {int(Action::remove), "deleted"},
                {int(Action::disable), "disabled"}, {int(Action::enable), "enabled"}, {int(Action::sortByName), "sorted"},
            };
            return Reply::redirect(list + "&m=" + done.value(int(request.action)));
        }
        reply.body = editAnswerPage(frame, *kind, answer);
        return reply;
    case AnswerStatus::refused: {
        // The form again, as entered, with the message of the rule that refused it.
        reply.status = Status::BadRequest;
        // Only index and signature are filled, enough for the form to be sent again for the same
        // row; what the user typed comes from request.fields. A refused new entry gets no row, so
        // that it stays a new one.
        EditRow row;
        row.index = request.index;
        row.signature = request.signature;
        reply.body = editFormPage(frame, *kind, request.action == Action::modify ? &row : nullptr, request.fields, &answer);
        return reply;
    }
    case AnswerStatus::invalid:
        return Reply::message(frame, Status::BadRequest, Text::badRequest);
    case AnswerStatus::failed:
        reply.status = Status::InternalServerError;
        break;
    case AnswerStatus::busy:
    case AnswerStatus::gone:
    case AnswerStatus::changedElsewhere:
        reply.status = Status::Conflict;
        break;
    }
    // Shared by the answers that left the switch with a break: failed with status 500, and busy,
    // gone or changed elsewhere with 409.
    reply.body = editAnswerPage(frame, *kind, answer);
    return reply;
}

ConsoleServer::Reply ConsoleServer::changeCalendar(const Form& form, const PageFrame& frame, const Caller& caller)
{
    CalendarFields fields;
    const auto text = [&](const char* name, int maxLength, QString& into) {
        // A missing field is read as empty here and passes, unlike in editFieldsOf where it keeps
        // a default. The signature is the exception: it must be there, as 32 hexadecimal digits.
        into = form.value(QLatin1String(name));
        // Line breaks part the lines of a list; no other control character is taken.
        return into.size() <= maxLength && std::none_of(into.begin(), into.end(), [](QChar c) {
                   return (c.unicode() < 0x20 && c != u'\n' && c != u'\r') || c.unicode() == 0x7f;
               });
    };
    bool ok = text("sig", 32, fields.signature) && isSignature(fields.signature) && text("daytypes", 8000, fields.dayTypes)
        && text("overrides", 16000, fields.overrides) && text("makeups", 16000, fields.makeupDays);
    // "type0" to "type6", one for each day of the week. Each is a single line, so the line break
    // that text lets through for the lists is refused here.
    for (int d = 0; d < 7 && ok; ++d)
        ok = text(("type" + std::to_string(d)).c_str(), 200, fields.weekdayTypes[d]) && !fields.weekdayTypes[d].contains(u'\n');
    if (!ok)
        return Reply::message(frame, Status::BadRequest, Text::badRequest);
    const EditAnswer answer = m_backend.editCalendar(fields, caller.actor);
    using AnswerStatus = EditAnswer::Status;
    if (answer.status == AnswerStatus::done)
        return Reply::redirect("/edit/calendar?m=saved");
    Reply reply;
    // Conflict is what remains: busy, gone or changed elsewhere. In each of these cases the form
    // comes back with the fields as they were sent, so that nothing typed is lost.
    reply.status = answer.status == AnswerStatus::refused ? Status::BadRequest
        : answer.status == AnswerStatus::failed           ? Status::InternalServerError
        : answer.status == AnswerStatus::invalid          ? Status::BadRequest
                                                          : Status::Conflict;
    reply.body = calendarFormPage(frame, fields, &answer);
    return reply;
}

// The largest body for each upload path: the file bound that uploaded also gives to readMultipart,
// plus room for the rest of the form. A new upload path needs an entry here.
QHash<QByteArray, qint64> uploadBodyBounds()
{
    return {{"/edit/import", kMaxCalendarUploadBytes + kUploadFormBytes}, {"/edit/restore", kMaxBackupUploadBytes + kUploadFormBytes}};
}

namespace {

// A session keeps one preview, for this long; only so many sessions keep one at a time.
constexpr qint64 kPendingMs = 15 * 60 * 1000;
// A restore keeps its whole uploaded archive in memory until it is confirmed or dropped, so this
// also bounds that memory, to eight archives of the largest size.
constexpr int kMostPending = 8;

// "e0", "e1"... of the entries ticked; nullopt for any other field than the form's own.
std::optional<QList<int>> tickedIndexes(const QHash<QString, QString>& form, int entries)
{
    QList<int> ticked;
    for (auto it = form.begin(); it != form.end(); ++it) {
        if (it.key() == QLatin1String("csrf") || it.key() == QLatin1String("preview"))
            continue;
        const QString digits = it.key().mid(1);
        // The number behind the "e" is the place in the preview's entries. With 3 entries "e0" and
        // "e2" give 0 and 2, while "e3" makes the whole form invalid; confirmUpload relies on this
        // when it uses the numbers as indexes.
        if (!it.key().startsWith(u'e') || !isDigits(digits, 6) || digits.toInt() >= entries || *it != QLatin1String("on"))
            return std::nullopt;
        ticked.append(digits.toInt());
    }
    // The form is a hash without order; sorting brings the entries back into the order the preview
    // showed them in.
    std::sort(ticked.begin(), ticked.end());
    return ticked;
}

} // namespace

void ConsoleServer::keepPending(const QByteArray& sessionToken, Pending pending)
{
    const qint64 now = m_uptime.elapsed();
    // First drops what is out of time or belongs to a session that is gone, so that dead previews
    // do not push out a live one.
    for (auto it = m_pending.begin(); it != m_pending.end();)
        it = now - it->madeAtMs > kPendingMs || !m_sessions.use(it.key()) ? m_pending.erase(it) : std::next(it);
    // The session's own earlier preview goes before the count, so that a user who uploads again
    // replaces their own and does not cost another session its preview. With 8 others kept, the
    // oldest gives way and there are 8 again.
    m_pending.remove(sessionToken);
    if (m_pending.size() >= kMostPending) {
        const auto oldest = std::min_element(m_pending.begin(), m_pending.end(),
                                             [](const Pending& a, const Pending& b) { return a.madeAtMs < b.madeAtMs; });
        m_pending.erase(oldest);
    }
    // Stamped here and not by the caller, so a preview put back after a busy answer gets its full
    // 15 minutes again.
    pending.madeAtMs = now;
    m_pending.insert(sessionToken, std::move(pending));
}

std::optional<ConsoleServer::Pending> ConsoleServer::takePending(const QByteArray& sessionToken, const QByteArray& id,
                                                                 bool restore)
{
    const auto it = m_pending.find(sessionToken);
    // The id tells apart two previews of one session: after a second upload the first page's id no
    // longer fits and its form is refused. The kind must fit too, so an import cannot be confirmed
    // as a restore. When anything fails, the preview is left in place.
    if (it == m_pending.end() || !sameToken(id, it->id) || it->restore != restore
        || m_uptime.elapsed() - it->madeAtMs > kPendingMs)
        return std::nullopt;
    // Taken out for good, so a form sent twice finds nothing the second time and the import or
    // restore does not run twice.
    Pending pending = std::move(*it);
    m_pending.erase(it);
    return pending;
}

ConsoleServer::Reply ConsoleServer::uploadPage(const QString& path, const PageFrame& frame)
{
    Reply reply;
    reply.body = path == QLatin1String("/edit/import") ? calendarUploadPage(frame) : backupUploadPage(frame);
    return reply;
}

ConsoleServer::Reply ConsoleServer::uploaded(const QString& path, const QHttpServerRequest& request,
                                             const QByteArray& sessionToken, const QByteArray& csrfToken,
                                             const PageFrame& frame)
{
    const bool restore = path == QLatin1String("/edit/restore");
    MultipartLimits limits;
    limits.maxFileBytes = restore ? kMaxBackupUploadBytes : kMaxCalendarUploadBytes;
    const MultipartRead read = readMultipart(request.value("Content-Type"), request.body(), limits);
    if (read.error == MultipartRead::Error::notMultipart)
        return Reply::message(frame, Status::UnsupportedMediaType, Text::unsupportedType);
    // The token is checked before anything of the file is looked at.
    const MultipartPart* csrf = read.part(QStringLiteral("csrf"));
    // A body that could not be read to its end may lack the token, so it goes on to the error
    // answers below, which keep nothing of it.
    if (read.error == MultipartRead::Error::none && (!csrf || csrf->isFile || !sameToken(csrf->body, csrfToken)))
        return Reply::message(frame, Status::Forbidden, Text::forbidden);
    if (!frame.canEdit)
        return Reply::message(frame, Status::Forbidden, Text::noRight);
    const MultipartPart* file = read.part(QStringLiteral("file"));
    if (read.error == MultipartRead::Error::tooLarge) {
        Reply reply;
        reply.status = Status::PayloadTooLarge;
        const QString why = frame.language == Language::english ? QStringLiteral("The file is too large; nothing was taken.")
                                                                : QStringLiteral("文件太大，没有导入或恢复任何内容。");
        reply.body = restore ? backupUploadPage(frame, why) : calendarUploadPage(frame, why);
        return reply;
    }
    // Exactly two parts are expected, the token and the file, and the latter must have been sent
    // as a file and not as a text field.
    if (read.error != MultipartRead::Error::none || !file || !file->isFile || read.parts.size() != 2)
        return Reply::message(frame, Status::BadRequest, Text::badRequest);
    // The name is for the preview page only; it does not serve as a path.
    const QString fileName = file->fileName.left(200);
    Reply reply;
    Pending pending;
    pending.id = randomToken();
    pending.restore = restore;
    if (restore) {
        const RestorePreview preview = m_backend.previewRestore(file->body);
        if (!preview.error.isEmpty()) {
            reply.status = Status::BadRequest;
            reply.body = backupUploadPage(frame, preview.error);
            return reply;
        }
        // The very bytes that were previewed are kept and given to restorePlans later, so nothing
        // needs to be uploaded again and what is restored is what was shown.
        pending.archive = file->body;
        reply.body = backupPreviewPage(frame, fileName, preview, pending.id);
        keepPending(sessionToken, std::move(pending));
        return reply;
    }
    // The window's import, its span of this year and the next, and its message for a file it cannot take.
    const ical::HolidayImport import = ical::importHolidays(std::string_view(file->body.constData(), std::size_t(file->body.size())),
                                                            ical::defaultSpan(QDate::currentDate().year()));
    if (import.error) {
        reply.status = Status::BadRequest;
        reply.body = calendarUploadPage(frame, QString::fromStdU16String(ical::messageOf(import.error)));
        return reply;
    }
    const int makeupWeekday = m_backend.makeupWeekday();
    for (const ical::Holiday& holiday : import.holidays)
        pending.entries.append({false, QString::fromStdU16String(ical::cutToRecordName(holiday.name)), QDate(holiday.first.year, holiday.first.month, holiday.first.day),
                                QDate(holiday.last.year, holiday.last.month, holiday.last.day), 0, false});
    // A workday is a single day, so it is both first and last. It rings as the weekday the file
    // gives, or else as the console's set make-up weekday; the remainder by 7 keeps that within 0
    // to 6, so 7 becomes 0 and 3 stays 3.
    for (const ical::Workday& workday : import.workdays) {
        const QDate day(workday.day.year, workday.day.month, workday.day.day);
        pending.entries.append({true, QString::fromStdU16String(workday.name), day, day,
                                int(workday.ringsAsWeekday.value_or(unsigned(makeupWeekday)) % 7), false});
    }
    // Done before the page is made and the entries are kept, so that both have the same marks. The
    // order of the entries must not change from here on, since the form refers to them by number.
    m_backend.markHeld(pending.entries);
    reply.body = calendarPreviewPage(frame, fileName, pending.entries, pending.id);
    // Comes after the page, because it moves the entries away.
    keepPending(sessionToken, std::move(pending));
    return reply;
}

ConsoleServer::Reply ConsoleServer::confirmUpload(const QString& path, const Form& form, const QByteArray& sessionToken,
                                                  const PageFrame& frame, const Caller& caller)
{
    const bool restore = path == QLatin1String("/edit/restore/confirm");
    const QByteArray id = form.value(QStringLiteral("preview")).toLatin1();
    Reply reply;
    // Only looks at the preview, without taking it out, so that a form refused below can be
    // corrected and sent again.
    const auto shown = m_pending.constFind(sessionToken);
    if (shown == m_pending.cend() || !sameToken(id, shown->id) || shown->restore != restore) {
        reply.status = Status::Conflict;
        reply.body = uploadAnswerPage(frame, restore, {EditAnswer::Status::gone, {}, {}, {}});
        return reply;
    }
    // A form that names what the preview did not show leaves the preview as it is.
    const std::optional<QList<int>> ticked = restore ? QList<int>() : tickedIndexes(form, int(shown->entries.size()));
    if (!ticked)
        return Reply::message(frame, Status::BadRequest, Text::badRequest);
    // For an import with nothing ticked there is nothing to do, and the preview stays. A restore
    // has no ticks: its list is empty by design and passes.
    if (!restore && ticked->isEmpty()) {
        reply.status = Status::BadRequest;
        reply.body = uploadAnswerPage(frame, restore, {EditAnswer::Status::invalid, {}, {}, {}});
        return reply;
    }
    // Checks again and also asks the age, which the look above does not: a preview older than 15
    // minutes is refused here as gone. From here on it is out of the store; only a busy answer
    // puts it back, and after any other outcome the file must be uploaded again.
    const std::optional<Pending> pending = takePending(sessionToken, id, restore);
    if (!pending) {
        reply.status = Status::Conflict;
        reply.body = uploadAnswerPage(frame, restore, {EditAnswer::Status::gone, {}, {}, {}});
        return reply;
    }
    EditAnswer answer;
    if (restore) {
        answer = m_backend.restorePlans(pending->archive, caller.actor);
    } else {
        QList<ImportedEntry> chosen;
        for (int index : *ticked)
            chosen.append(pending->entries[index]);
        answer = m_backend.importCalendar(chosen, caller.actor);
    }
    // A success with a message is not redirected but shown on the answer page, with status 200, so
    // that the message is seen.
    if (answer.status == EditAnswer::Status::done && answer.message.isEmpty())
        return Reply::redirect(restore ? "/edit?kind=d&m=restored" : "/edit?kind=h&m=imported");
    // Refused or failed: the preview stays for another try once the window is done.
    if (answer.status == EditAnswer::Status::busy)
        keepPending(sessionToken, *pending);
    reply.status = answer.status == EditAnswer::Status::done ? Status::Ok
        : answer.status == EditAnswer::Status::failed        ? Status::InternalServerError
        : answer.status == EditAnswer::Status::refused || answer.status == EditAnswer::Status::invalid ? Status::BadRequest
                                                                                                         : Status::Conflict;
    reply.body = uploadAnswerPage(frame, restore, answer);
    return reply;
}

// Reads the file anew at each call, so the result is a copy that belongs to the caller; a pointer
// found in it must not outlive it. nullopt means the file could not be used, and the callers
// answer that with usersFileBad.
std::optional<UserList> ConsoleServer::users() const
{
    QString why;
    return readUsers(m_options.usersFile, m_options.passwordFile, &why);
}

// At the largest lists the page is some 18 MB: it is written in pieces of plans, as a download.
ConsoleServer::Reply ConsoleServer::ringReply(const PageFrame& frame)
{
    const std::shared_ptr<const ConsoleSnapshot> snapshot = m_backend.snapshot();
    if (snapshot->plans(0, 1).isEmpty())
        return Reply::madeOffThread([frame] { return ringPage(frame, {}); });
    Reply reply;
    // next is the state between calls: -1 before the head, then the index of the next plan, and
    // INT_MAX once the end is sent. With 2500 plans the pieces are the head, 1000, 1000 and 500
    // rows, the end of the page, and an empty one. The one snapshot keeps the indexes valid
    // throughout.
    reply.pieces = [frame, snapshot, next = -1]() mutable -> QByteArray {
        if (next < 0) {
            next = 0;
            return ringPageStart(frame);
        }
        if (next == INT_MAX)
            return {};
        const QList<PlanChoice> plans = snapshot->plans(next, kRingPiecePlans);
        if (plans.isEmpty()) {
            next = INT_MAX;
            return ringPageEnd(frame);
        }
        next += int(plans.size());
        return ringPageRows(frame, plans);
    };
    return reply;
}

ConsoleServer::Reply ConsoleServer::sheet(const QString& path, const QHttpServerRequest& request, const PageFrame& frame)
{
    const std::optional<int> days = sheetDays(request);
    if (!days)
        return Reply::message(frame, Status::BadRequest, Text::badRequest);
    const int shownDays = *days;
    if (path == QLatin1String("/sheet")) {
        return Reply::madeOffThread([frame, shownDays, snapshot = m_backend.snapshot()] {
            // One row more than the page shows, so that sheetPage can see that there are others.
            return sheetPage(frame, shownDays, snapshot->occurrences(shownDays, kSheetPageRows + 1), kSheetPageRows);
        });
    }
    // The file's rows piece by piece, at most kSheetFileRows of them.
    struct Download {
        std::unique_ptr<OccurrencePieces> pieces;
        bool csv = true;
        // The time is taken once, when the download begins, so every piece of the calendar is
        // written with the same one.
        SheetICalendarWriter calendar {QDateTime::currentDateTimeUtc()};
        int rowsLeft = kSheetFileRows;
        enum { head, rows, done } stage = head;

        // Gives the file's next piece: the head by itself, then rows, then for a calendar its
        // closing lines, and at last an empty piece. An empty result ends the download, so it must
        // not be returned while there are rows to come.
        QByteArray next()
        {
            QByteArray out;
            if (stage == head) {
                out = csv ? sheetCsvHead() : calendar.head();
                stage = rows;
            }
            // Goes on when rows gave no text, since returning that empty text would cut the file
            // off in the middle.
            while (stage == rows && out.isEmpty()) {
                QList<Occurrence> rowsOfPiece = rowsLeft > 0 ? pieces->next(std::min(kSheetPieceRows, rowsLeft))
                                                             : QList<Occurrence>();
                // No rows are left, or the bound is reached. A CSV file has no closing lines, so
                // its empty text ends the download at once; a calendar gets its end now and the
                // empty piece at the next call, when the stage is done.
                if (rowsOfPiece.isEmpty()) {
                    stage = done;
                    return csv ? out : out + calendar.end();
                }
                // Holds the bound even if a piece brings more rows than were asked for, and keeps
                // rowsLeft from going below 0.
                if (rowsOfPiece.size() > rowsLeft)
                    rowsOfPiece.resize(rowsLeft);
                rowsLeft -= int(rowsOfPiece.size());
                out += csv ? sheetCsvRows(rowsOfPiece) : calendar.events(rowsOfPiece);
            }
            return out;
        }
    };
    // Shared because the function that makes the pieces must be copyable, which Download with its
    // unique_ptr is not. It also keeps the state alive between the pieces, after this method has
    // returned.
    auto download = std::make_shared<Download>();
    download->pieces = m_backend.snapshot()->occurrencePieces(shownDays);
    download->csv = path.endsWith(QLatin1String(".csv"));
    const QByteArray name = "sonavell-" + QByteArray::number(shownDays) + "d";
    Reply reply;
    if (download->csv) {
        reply.mimeType = "text/csv; charset=utf-8";
        reply.headers.append(Header("Content-Disposition", "attachment; filename=\"" + name + ".csv\""));
    } else {
        reply.mimeType = "text/calendar; charset=utf-8";
        reply.headers.append(Header("Content-Disposition", "attachment; filename=\"" + name + ".ics\""));
    }
    reply.pieces = [download] { return download->next(); };
    return reply;
}

} // namespace sonavell::web
