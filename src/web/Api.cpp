/*
 * Turns one HTTP request into an ApiAnswer: the bearer token is checked against the users and
 * tokens files, the path and method are looked up in kRoutes, and the request goes on to read() or
 * change(). Reads take a snapshot of the backend and either build their JSON at once or leave a
 * closure that builds it from that snapshot later. Changes check a JSON body first, then act on
 * the backend and write an audit line with the outcome. Bad parameters and bodies are refused
 * before the backend is touched, and refusals share one JSON error shape.
 */
#include "Api.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace sonavell::web {
namespace {

using Method = QHttpServerRequest::Method;

// Upper bounds of the query parameters. The run sheet asks the snapshot for one row more than its
// limit, so at most 2001 rows are computed for 2000 sent.
constexpr int kMaxSheetRows = 2000;
constexpr int kMaxListRows = 1000;
constexpr int kMaxNotices = 200;
// The longest texts a plan holds, as the console's forms bound them.
constexpr int kMaxNameLength = 63;
// Lengths are compared with QString::size(), so they count UTF-16 units: a character outside the
// basic plane takes two.
constexpr int kMaxContentLength = 259;
constexpr int kMaxPlanKeyLength = 7;
// The largest number of six digits, which is also the longest that readNumbers takes. A row number
// plus a full page (999999 + 1000) stays far inside an int, so nextOf cannot overflow.
constexpr int kMaxRow = 999'999;

ApiAnswer json(int status, const QJsonObject& object)
{
    ApiAnswer answer;
    answer.status = status;
    answer.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return answer;
}

// The shape of every refusal: {"error": {"code": ..., "message": ...}}. The code is a fixed
// Latin-1 word for programs to test, the message is for people.
ApiAnswer error(int status, const char* code, const QString& message)
{
    return json(status, QJsonObject {{QStringLiteral("error"), QJsonObject {{QStringLiteral("code"), QLatin1String(code)},
                                                                             {QStringLiteral("message"), message}}}});
}

// A 401 has to name the scheme that would be accepted, hence the WWW-Authenticate header.
ApiAnswer unauthorized(const char* code, const QString& message)
{
    ApiAnswer answer = error(401, code, message);
    answer.headers.append(QPair<QByteArray, QByteArray>("WWW-Authenticate", "Bearer realm=\"sonavell\", error=\"invalid_token\""));
    return answer;
}

// A body made on a worker from the snapshot the request took.
ApiAnswer later(std::function<QJsonObject()> make)
{
    ApiAnswer answer;
    // Building the object and turning it into text both happen when make is called. The status
    // stays 200, so whatever can be refused must be refused before later() is reached, and the
    // closure must own all it uses.
    answer.make = [make = std::move(make)] { return QJsonDocument(make()).toJson(QJsonDocument::Compact); };
    return answer;
}

// The name written into the audit lines, as user@address with a suffix that marks the action as
// coming through the API.
QString actorOf(const QString& user, const QString& address)
{
    return user + QLatin1Char('@') + address + QStringLiteral("（API）");
}

// A query of known parameters, each at most once and a number of at most six digits, within
// [least, most]; absent ones take their default.
struct NumberParameter {
    // Callers fill in the first four members; value holds 0 until readNumbers has succeeded.
    const char* name;
    int fallback;
    int least;
    int most;
    int value = 0;
};

// Gives the message of the first problem, or nullopt once each parameter has its value. With an
// empty list it refuses any parameter at all, which is how endpoints without parameters use it.
std::optional<QString> readNumbers(const QHttpServerRequest& request, std::initializer_list<NumberParameter*> parameters)
{
    const QUrlQuery query = request.query();
    // Unknown names are looked for first, so a misspelt parameter is reported instead of silently
    // falling back to the default. The name is cut to 32 characters to keep the message short.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (std::none_of(parameters.begin(), parameters.end(), [&](const NumberParameter* p) { return key == QLatin1String(p->name); }))
            return QStringLiteral("unknown parameter %1").arg(key.left(32));
    }
    for (NumberParameter* parameter : parameters) {
        // All values of the name are fetched, not just the first, so that a repeated parameter
        // such as days=1&days=2 can be refused below.
        const QStringList values = query.allQueryItemValues(QLatin1String(parameter->name), QUrl::FullyDecoded);
        if (values.isEmpty()) {
            parameter->value = parameter->fallback;
            continue;
        }
        const QString& text = values.front();
        // Only ASCII digits pass, so signs, spaces and an empty value are refused, while leading
        // zeros are accepted (007 is 7). Six digits at most means toInt cannot overflow.
        const bool digits = !text.isEmpty() && text.size() <= 6
            && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (values.size() != 1 || !digits || text.toInt() < parameter->least || text.toInt() > parameter->most)
            return QStringLiteral("%1 must be a whole number from %2 to %3")
                .arg(QLatin1String(parameter->name))
                .arg(parameter->least)
                .arg(parameter->most);
        parameter->value = text.toInt();
    }
    return std::nullopt;
}

// A JSON object whose members are all of `known` and have the types asked for; the message
// that refuses it otherwise.
class Body {
public:
    // A problem found here is kept, not thrown, and leaves the object empty. Callers learn of it
    // through onlyOf() or ok() and must ask before they act.
    explicit Body(const QHttpServerRequest& request)
    {
        // Parameters after the semicolon are dropped and case is ignored, so "Application/JSON;
        // charset=utf-8" counts as application/json.
        const QByteArray type = request.value("Content-Type").split(';').front().trimmed().toLower();
        const QByteArray bytes = request.body();
        // Tested before the type, so a POST without a body needs no Content-Type. Endpoints with
        // no members accept it; for the others the missing members are refused when they are read.
        if (bytes.isEmpty()) {
            return; // an empty object
        }
        if (type != "application/json") {
            m_problem = QStringLiteral("the body must be application/json");
            m_status = 415;
            return;
        }
        // Decoded only to find errors; the text itself is thrown away. Stateless makes a sequence
        // cut off at the end of the body an error too, where a stateful decoder would wait for
        // more bytes.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)QString(utf8(bytes));
        if (utf8.hasError()) {
            m_problem = QStringLiteral("the body is not UTF-8");
            return;
        }
        QJsonParseError parseError {};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
        // An array is valid JSON as well, so the top level is checked separately.
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            m_problem = QStringLiteral("the body must be one JSON object");
            return;
        }
        m_object = document.object();
    }

    // Also returns false for a problem found by the constructor, so one call covers both. It does
    // not demand that the known members are present: text() and wholeNumber() do that.
    bool onlyOf(std::initializer_list<const char*> known)
    {
        for (const QString& key : m_object.keys()) {
            if (std::none_of(known.begin(), known.end(), [&](const char* name) { return key == QLatin1String(name); }))
                refuse(QStringLiteral("unknown member %1").arg(key.left(32)));
        }
        return ok();
    }

    // A string of 0 to `maxLength` characters without control characters.
    QString text(const char* name, int maxLength)
    {
        // A missing member gives an undefined value, which is not a string, so each member asked
        // for is required. An empty string is accepted.
        const QJsonValue value = m_object.value(QLatin1String(name));
        const QString string = value.toString();
        const bool clean = std::none_of(string.begin(), string.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
        if (!value.isString() || string.size() > maxLength || !clean)
            refuse(QStringLiteral("%1 must be a text of at most %2 characters, without control characters")
                       .arg(QLatin1String(name))
                       .arg(maxLength));
        // Returned even when it was refused, so that a caller can read several members in a row
        // and test ok() once; the value must not be used before that.
        return string;
    }

    // Like text(), requires the member and records a refusal; the value then returned is only a
    // stand-by within the range.
    int wholeNumber(const char* name, int least, int most)
    {
        const QJsonValue value = m_object.value(QLatin1String(name));
        const double number = value.toDouble(-1);
        // JSON numbers arrive as doubles: 3.0 passes as 3, 3.5 differs from its floor and is
        // refused. The range is tested before the cast, because converting a double that does not
        // fit an int is undefined.
        if (!value.isDouble() || !std::isfinite(number) || number != std::floor(number) || number < least || number > most) {
            refuse(QStringLiteral("%1 must be a whole number from %2 to %3").arg(QLatin1String(name)).arg(least).arg(most));
            return least;
        }
        return int(number);
    }

    bool ok() const { return m_problem.isEmpty(); }
    // Only for use when ok() is false. Status 415 comes from the constructor alone; all other
    // problems keep the 400.
    ApiAnswer refusal() const { return error(m_status, m_status == 415 ? "unsupported-type" : "bad-request", m_problem); }

private:
    // The first problem wins, so the answer names the earliest cause and not one that follows from
    // it, such as members missing from a body that could not be parsed.
    void refuse(const QString& why)
    {
        if (m_problem.isEmpty())
            m_problem = why;
    }

    QJsonObject m_object;
    QString m_problem;
    int m_status = 400;
};

// The time is given to the minute and without a zone offset, so a client has to read it as the
// player's own time.
QJsonObject occurrenceJson(const Occurrence& o)
{
    return {{QStringLiteral("at"), o.at.toString(QStringLiteral("yyyy-MM-ddTHH:mm"))},
            {QStringLiteral("kind"), o.kind},
            {QStringLiteral("plan"), o.planName},
            {QStringLiteral("content"), o.contentPath},
            {QStringLiteral("limit"), o.limit},
            {QStringLiteral("limitSeconds"), o.limitSeconds},
            {QStringLiteral("status"), o.status}};
}

QJsonArray logJson(const QList<LogLine>& lines)
{
    QJsonArray array;
    for (const LogLine& line : lines)
        array.append(QJsonObject {{QStringLiteral("time"), line.time},
                                  {QStringLiteral("category"), line.category},
                                  {QStringLiteral("message"), line.message}});
    return array;
}

// Where the next page starts, or null at the end. With first 200 and count 100, 100 rows give 300
// and 40 rows give null. A list that ends exactly on a page boundary gives one more start, whose
// page is empty and ends with null.
QJsonValue nextOf(int first, qsizetype got, int asked)
{
    return got < asked ? QJsonValue(QJsonValue::Null) : QJsonValue(first + int(got));
}

// The flag changes decides two things: whether the role must pass mayChange(), and whether
// change() or read() answers.
struct Route {
    const char* path;
    Method method;
    bool changes;
};

// One entry per path, since the lookup stops at the first match. read() and change() compare the
// path again, and the last part of each takes whatever is left (holidays and ring), so a new entry
// without a branch of its own there would be answered as one of those.
constexpr Route kRoutes[] = {
    {"/api/v1/me", Method::Get, false},         {"/api/v1/now-playing", Method::Get, false},
    {"/api/v1/run-sheet", Method::Get, false},  {"/api/v1/notices", Method::Get, false},
    {"/api/v1/plans", Method::Get, false},      {"/api/v1/holidays", Method::Get, false},
    {"/api/v1/stop", Method::Post, true},       {"/api/v1/stop-all", Method::Post, true},
    {"/api/v1/ring", Method::Post, true},       {"/api/v1/emergency", Method::Post, true},
    {"/api/v1/end-emergency", Method::Post, true},
};

} // namespace

QByteArray openApiDescription()
{
    // Read from the program's resources on the first call and kept; if the resource cannot be
    // opened, the description stays empty for the whole run.
    static const QByteArray description = [] {
        QFile file(QStringLiteral(":/web/openapi.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return description;
}

Api::Api(ConsoleBackend& backend, const QString& usersFile, const QString& passwordFile)
    : m_backend(backend)
    , m_usersFile(usersFile)
    , m_passwordFile(passwordFile)
    , m_tokensFile(tokensFileBeside(usersFile))
{
}

// The checks run in a fixed order: token, path, method, role, and only then parameters or body. An
// unknown path therefore gives 404 to a token holder but 401 to anyone else.
ApiAnswer Api::answer(const QHttpServerRequest& request, const QString& address)
{
    // Left percent-encoded, so a path with escaped characters does not match a route that it would
    // equal once decoded.
    const QString path = request.url().path(QUrl::FullyEncoded);
    const Method method = request.method();
    // The description is answered before the token check, so a client can fetch it without a
    // token; authenticated stays false.
    if (path == QLatin1String("/api/v1/openapi.json")) {
        if (method != Method::Get)
            return error(405, "method-not-allowed", QStringLiteral("use GET"));
        ApiAnswer answer;
        answer.body = openApiDescription();
        return answer;
    }

    // The token first, so that nothing of the API tells apart paths to one without it.
    const QByteArray authorization = request.value("Authorization");
    if (!authorization.startsWith("Bearer "))
        return unauthorized("unauthorized", QStringLiteral("a bearer token is needed (Authorization: Bearer sv_...)"));
    QString why;
    // Both files are asked for on each request, so a revoked token, a removed user or a changed
    // role counts from the next request on. If either cannot be had, nobody is let in and the
    // answer is 503.
    const std::optional<UserList> users = readUsers(m_usersFile, m_passwordFile, &why);
    const std::optional<QList<ApiToken>> tokens = readTokens(m_tokensFile, &why);
    if (!users || !tokens)
        return error(503, "unavailable", QStringLiteral("the users or tokens file cannot be read; see the player's journal"));
    // checked.token points into the tokens list, so that list has to outlive the calls below.
    const CheckedToken checked = checkToken(authorization.mid(7).trimmed(), *tokens, users->users,
                                            QDateTime::currentSecsSinceEpoch());
    // Expiry and a changed user get codes of their own, so a client knows that a new token is
    // needed. A malformed token and an unknown one get the same answer.
    switch (checked.result) {
    case TokenCheck::valid: break;
    case TokenCheck::expired: return unauthorized("token-expired", QStringLiteral("the token has expired"));
    case TokenCheck::userGone:
        return unauthorized("token-revoked", QStringLiteral("the token's user is gone or has a new password"));
    case TokenCheck::malformed:
    case TokenCheck::unknown: return unauthorized("unauthorized", QStringLiteral("the token is unknown or revoked"));
    }
    // The user is set for a valid token only; each other result has returned by now.
    const WebUser& user = *checked.user;

    const Route* route = std::find_if(std::begin(kRoutes), std::end(kRoutes),
                                      [&](const Route& r) { return path == QLatin1String(r.path); });
    ApiAnswer answer;
    if (route == std::end(kRoutes)) {
        answer = error(404, "not-found", QStringLiteral("no such endpoint"));
    } else if (route->method != method) {
        // The method is tested before the role, so a wrong method gives 405 even to a role that
        // could not use the endpoint anyway.
        answer = error(405, "method-not-allowed", route->method == Method::Get ? QStringLiteral("use GET") : QStringLiteral("use POST"));
        answer.headers.append(QPair<QByteArray, QByteArray>("Allow", route->method == Method::Get ? "GET" : "POST"));
    } else if (route->changes && !mayChange(user.role)) {
        answer = error(403, "forbidden", QStringLiteral("the role %1 may not do this").arg(roleKey(user.role)));
    } else {
        answer = route->changes ? change(path, request, user, address) : read(path, request, user, *checked.token);
    }
    // Set for 403, 404 and 405 too: it says that the token held, not that the request succeeded.
    // The 401 and 503 answers above leave it false.
    answer.authenticated = true;
    return answer;
}

// Each branch checks its parameters before it takes a snapshot. The small answers are built here;
// those that may grow long go through later().
ApiAnswer Api::read(const QString& path, const QHttpServerRequest& request, const WebUser& user, const ApiToken& token)
{
    if (path == QLatin1String("/api/v1/me")) {
        if (const std::optional<QString> problem = readNumbers(request, {}))
            return error(400, "bad-request", *problem);
        // A stored 0 means that the token does not expire, which is shown as null; other times are
        // given in UTC.
        const QJsonValue expires = token.expiresAt == 0
            ? QJsonValue(QJsonValue::Null)
            : QJsonValue(QDateTime::fromSecsSinceEpoch(token.expiresAt, Qt::UTC).toString(Qt::ISODate));
        return json(200, QJsonObject {{QStringLiteral("user"), user.name},
                                      {QStringLiteral("role"), roleKey(user.role)},
                                      {QStringLiteral("token"), token.id},
                                      {QStringLiteral("expires"), expires}});
    }
    if (path == QLatin1String("/api/v1/now-playing")) {
        if (const std::optional<QString> problem = readNumbers(request, {}))
            return error(400, "bad-request", *problem);
        QJsonArray rows;
        const QList<NowPlayingRow> playing = m_backend.snapshot()->nowPlaying();
        for (qsizetype i = 0; i < playing.size(); ++i) {
            const NowPlayingRow& row = playing[i];
            // The stop endpoint asks for row, plan and content together, so all three are given
            // here. A negative percent marks a row that is not playing: playing is then false and
            // percent null.
            rows.append(QJsonObject {{QStringLiteral("row"), int(i)},
                                     {QStringLiteral("plan"), row.planName},
                                     {QStringLiteral("content"), row.contentPath},
                                     {QStringLiteral("progress"), row.progress},
                                     {QStringLiteral("order"), row.order},
                                     {QStringLiteral("playing"), row.percent >= 0},
                                     {QStringLiteral("percent"), row.percent >= 0 ? QJsonValue(row.percent) : QJsonValue(QJsonValue::Null)}});
        }
        return json(200, {{QStringLiteral("rows"), rows}});
    }
    if (path == QLatin1String("/api/v1/run-sheet")) {
        NumberParameter days {"days", 7, 1, 31};
        NumberParameter limit {"limit", 200, 1, kMaxSheetRows};
        if (const std::optional<QString> problem = readNumbers(request, {&days, &limit}))
            return error(400, "bad-request", *problem);
        // The numbers are copied out because the NumberParameter objects end with this call, while
        // the closure runs later. The snapshot is held by the closure for the same reason.
        return later([snapshot = m_backend.snapshot(), days = days.value, limit = limit.value] {
            // One row more than wanted shows whether there are others: with limit 200, 201 rows
            // are asked for, and if all come, 200 are sent and truncated is true.
            const QList<Occurrence> rows = snapshot->occurrences(days, limit + 1);
            QJsonArray occurrences;
            for (qsizetype i = 0; i < rows.size() && i < limit; ++i)
                occurrences.append(occurrenceJson(rows[i]));
            return QJsonObject {{QStringLiteral("days"), days},
                                {QStringLiteral("occurrences"), occurrences},
                                {QStringLiteral("truncated"), rows.size() > limit}};
        });
    }
    if (path == QLatin1String("/api/v1/notices")) {
        NumberParameter count {"count", 50, 1, kMaxNotices};
        if (const std::optional<QString> problem = readNumbers(request, {&count}))
            return error(400, "bad-request", *problem);
        return later([snapshot = m_backend.snapshot(), count = count.value] {
            return QJsonObject {{QStringLiteral("notices"), logJson(snapshot->latestNotices(count))}};
        });
    }
    // From here on only the two paged lists are left, plans and holidays, and they share these
    // parameters.
    NumberParameter first {"first", 0, 0, kMaxRow};
    NumberParameter count {"count", 100, 1, kMaxListRows};
    if (const std::optional<QString> problem = readNumbers(request, {&first, &count}))
        return error(400, "bad-request", *problem);
    if (path == QLatin1String("/api/v1/plans")) {
        return later([snapshot = m_backend.snapshot(), first = first.value, count = count.value] {
            QJsonArray plans;
            const QList<PlanChoice> choices = snapshot->plans(first, count);
            for (const PlanChoice& plan : choices)
                plans.append(QJsonObject {{QStringLiteral("key"), plan.key},
                                          {QStringLiteral("kind"), plan.kind},
                                          {QStringLiteral("name"), plan.name},
                                          {QStringLiteral("content"), plan.contentPath},
                                          {QStringLiteral("limit"), plan.limit}});
            // next is worked out from the rows really got, so a client can go on asking until it
            // is null.
            return QJsonObject {{QStringLiteral("plans"), plans}, {QStringLiteral("next"), nextOf(first, choices.size(), count)}};
        });
    }
    // Reached for holidays, the one read route without a test of its own. Both dates are in ISO
    // form.
    return later([snapshot = m_backend.snapshot(), first = first.value, count = count.value] {
        QJsonArray holidays;
        const QList<HolidayRow> rows = snapshot->holidays(first, count);
        for (const HolidayRow& row : rows)
            holidays.append(QJsonObject {{QStringLiteral("name"), row.name},
                                         {QStringLiteral("first"), row.first.toString(Qt::ISODate)},
                                         {QStringLiteral("last"), row.last.toString(Qt::ISODate)},
                                         {QStringLiteral("enabled"), row.enabled}});
        return QJsonObject {{QStringLiteral("holidays"), holidays}, {QStringLiteral("next"), nextOf(first, rows.size(), count)}};
    });
}

// Each branch follows the same steps: check the body, act, write the audit line, answer. The audit
// line is written before the result is tested, so failed attempts are recorded too.
ApiAnswer Api::change(const QString& path, const QHttpServerRequest& request, const WebUser& user, const QString& address)
{
    if (!request.query().isEmpty())
        return error(400, "bad-request", QStringLiteral("this endpoint takes no parameters"));
    Body body(request);
    const QString actor = actorOf(user.name, address);
    if (path == QLatin1String("/api/v1/stop")) {
        if (!body.onlyOf({"row", "plan", "content"}))
            return body.refusal();
        // The three members are read in one go and tested once; if several are wrong, the message
        // names the first.
        const int row = body.wholeNumber("row", 0, kMaxRow);
        const QString plan = body.text("plan", kMaxNameLength);
        const QString content = body.text("content", kMaxContentLength);
        if (!body.ok())
            return body.refusal();
        // Plan and content go along with the row number, so the backend can tell whether the row
        // is still the one the caller meant.
        const StopAnswer stopped = m_backend.stop(row, plan, content);
        m_backend.audit(actor, QStringLiteral("停止"),
                        QStringLiteral("名称：%1 ◆ %2%3").arg(plan, content,
                                                             stopped == StopAnswer::stopped ? QString()
                                                                                            : QStringLiteral(" ◆ 该行已不存在")));
        if (stopped == StopAnswer::gone)
            return error(404, "gone", QStringLiteral("that row no longer exists: it has ended or was stopped"));
        return json(200, {{QStringLiteral("stopped"), true}});
    }
    if (path == QLatin1String("/api/v1/stop-all")) {
        if (!body.onlyOf({}))
            return body.refusal();
        // Stopping nothing is a success as well: the answer is 200 with the count 0.
        const int stopped = m_backend.stopAll();
        m_backend.audit(actor, QStringLiteral("全部停止"), QStringLiteral("%1 项").arg(stopped));
        return json(200, {{QStringLiteral("stopped"), stopped}});
    }
    if (path == QLatin1String("/api/v1/emergency")) {
        // What plays is set in sonavell.conf: a request names no file on the player.
        if (!body.onlyOf({}))
            return body.refusal();
        const EmergencyAnswer answer = m_backend.startEmergency(actor);
        // Indexed by the value of EmergencyAnswer, so the order must follow that enum. The same
        // words serve as error codes and as the audit detail of a failed start.
        static const char* const kCodes[] = {"started", "emergency-on", "emergency-not-set", "emergency-failed"};
        m_backend.audit(actor, QStringLiteral("紧急广播"),
                        answer == EmergencyAnswer::started ? QString() : QString::fromLatin1(kCodes[int(answer)]));
        switch (answer) {
        case EmergencyAnswer::started: return json(200, {{QStringLiteral("started"), true}});
        case EmergencyAnswer::alreadyOn:
            return error(409, kCodes[int(answer)], QStringLiteral("an emergency broadcast is on already"));
        case EmergencyAnswer::notSet:
            return error(409, kCodes[int(answer)], QStringLiteral("[emergency] content in sonavell.conf names nothing to broadcast"));
        // Leaves the switch for the return below it, which also gives the function an answer for
        // this last case.
        case EmergencyAnswer::failed: break;
        }
        return error(409, kCodes[int(EmergencyAnswer::failed)],
                     QStringLiteral("what [emergency] content in sonavell.conf names cannot be broadcast"));
    }
    if (path == QLatin1String("/api/v1/end-emergency")) {
        if (!body.onlyOf({}))
            return body.refusal();
        // Ending a broadcast that is not on gives 409, so a repeated call does not look like a
        // second success.
        const bool ended = m_backend.endEmergency(actor);
        m_backend.audit(actor, QStringLiteral("结束紧急广播"), ended ? QString() : QStringLiteral("没有进行中的紧急广播"));
        if (!ended)
            return error(409, "emergency-not-on", QStringLiteral("no emergency broadcast is on"));
        return json(200, {{QStringLiteral("ended"), true}});
    }
    // What is left is ring, which needs both the plan's key and its name.
    if (!body.onlyOf({"plan", "name"}))
        return body.refusal();
    const QString key = body.text("plan", kMaxPlanKeyLength);
    const QString name = body.text("name", kMaxNameLength);
    if (!body.ok())
        return body.refusal();
    // The name is passed with the key, so a key that now belongs to a different plan can be told
    // apart; the refusal covers both a plan that is gone and one that has changed.
    const bool rung = m_backend.ringNow(key, name);
    m_backend.audit(actor, QStringLiteral("立即播放"),
                    QStringLiteral("名称：%1%2").arg(name, rung ? QString() : QStringLiteral(" ◆ 该计划已不存在")));
    if (!rung)
        return error(404, "plan-gone", QStringLiteral("that plan no longer exists or has changed"));
    // The plan has only been queued at this point, so the answer does not claim that it is
    // playing.
    return json(200, {{QStringLiteral("queued"), true}});
}

} // namespace sonavell::web
