/*
 * Builds the console's HTML pages as UTF-8 byte strings, from data the caller has already
 * gathered. Each public builder puts together its sections and hands them to page(), which adds
 * the head, navigation and notice according to the flags in PageFrame. Those flags only decide
 * which links, columns and forms are drawn. Text from data goes through escapeHtml, directly or by
 * way of t(), cell() and hidden(), while ready markup and tokens are joined in unchanged. The ring
 * page can also be had in three pieces, cut from the same frame.
 */
#include "Pages.h"
#include "EditPages.h"
#include "playback/PlayQueue.h"

#include <algorithm>

#include <QDateTime>

namespace sonavell::web {
namespace {

// The result is already escaped and goes straight into markup; passing it through escapeHtml again
// would show the entities themselves.
QByteArray t(const PageFrame& frame, Text id) { return escapeHtml(text(id, frame.language)); }

// Needed in each form that posts within a session. The token is written as it is, so it must hold
// no character that means something in HTML.
QByteArray csrfField(const PageFrame& frame)
{
    return "<input type=\"hidden\" name=\"csrf\" value=\"" + frame.csrfToken + "\">";
}

// Only the value is escaped. The name is written as given and is meant to be a literal from the
// code.
QByteArray hidden(const char* name, const QString& value)
{
    return QByteArray("<input type=\"hidden\" name=\"") + name + "\" value=\"" + escapeHtml(value) + "\">";
}

// `body` must be finished markup, as it is not escaped here. With refreshSeconds above 0 the
// browser loads the page anew after that time; the default of 0 leaves the tag out.
QByteArray page(const PageFrame& frame, const QByteArray& body, int refreshSeconds = 0)
{
    QByteArray html = "<!DOCTYPE html>\n<html lang=\"" + languageTag(frame.language).toLatin1()
        + "\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    if (refreshSeconds > 0)
        html += "<meta http-equiv=\"refresh\" content=\"" + QByteArray::number(refreshSeconds) + "\">\n";
    html += "<title>" + t(frame, Text::title) + "</title>\n<link rel=\"stylesheet\" href=\"/assets/console.css\">\n"
            "</head>\n<body>\n<header><h1>" + t(frame, Text::title) + "</h1>";
    // An empty csrfToken stands for a page without a session, such as the login page: the whole
    // navigation goes, and with it the logout form, which could not be posted without the token.
    if (!frame.csrfToken.isEmpty()) {
        html += "<nav><a href=\"/\">" + t(frame, Text::navStatus) + "</a> <a href=\"/ring\">" + t(frame, Text::navRing)
            + "</a> <a href=\"/sheet\">" + t(frame, Text::navSheet) + "</a>";
        if (frame.canEdit)
            html += " <a href=\"/edit\">" + escapeHtml(editNavText(frame.language)) + "</a>";
        if (frame.canReadAudit)
            html += " <a href=\"/audit\">" + t(frame, Text::navAudit) + "</a>";
        if (frame.canManageUsers)
            html += " <a href=\"/users\">" + t(frame, Text::navUsers) + "</a>";
        if (frame.canHaveTokens)
            html += " <a href=\"/tokens\">" + t(frame, Text::navTokens) + "</a>";
        if (!frame.userName.isEmpty())
            html += " <span class=\"user\">" + t(frame, Text::signedInAs) + escapeHtml(frame.userName) + "</span>";
        if (frame.canLogOut)
            html += " <form method=\"post\" action=\"/logout\">" + csrfField(frame) + "<button>"
                + t(frame, Text::logout) + "</button></form>";
        html += "</nav>";
    }
    html += "</header>\n<main>\n";
    if (frame.notice)
        html += "<p class=\"notice\" role=\"status\">" + t(frame, *frame.notice) + "</p>\n";
    // ringPageStart and ringPageEnd cut the page at the last "</main>", so that text must stay
    // here, directly behind the body.
    html += body + "</main>\n</body>\n</html>\n";
    return html;
}

// Callers that add columns cut off the last 6 bytes, which are exactly "</tr>" and the line break.
// A change to this ending must be made in their chop(6) as well.
QByteArray headRow(const PageFrame& frame, std::initializer_list<Text> columns)
{
    QByteArray row = "<tr>";
    for (Text column : columns)
        row += "<th>" + t(frame, column) + "</th>";
    return row + "</tr>\n";
}

// For plain text only. A cell that holds markup, such as a form or a progress bar, has its td
// written out by the caller.
QByteArray cell(const QString& value) { return "<td>" + escapeHtml(value) + "</td>"; }

// `lines` is expected oldest first, as the loop runs from its end. The id is written unescaped,
// and the style sheet has rules for "notices" and "playlog" that keep their first two columns on
// one line.
QByteArray logTable(const PageFrame& frame, Text heading, const char* id, const QList<LogLine>& lines)
{
    QByteArray html = QByteArray("<section id=\"") + id + "\"><h2>" + t(frame, heading) + "</h2>\n";
    if (lines.isEmpty())
        return html + "<p class=\"empty\">" + t(frame, Text::noLines) + "</p></section>\n";
    html += "<table>\n" + headRow(frame, {Text::time, Text::category, Text::message});
    // Newest first.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        html += "<tr>" + cell(lines[i].time) + cell(lines[i].category) + cell(lines[i].message) + "</tr>\n";
    return html + "</table></section>\n";
}

// withContent must agree with the caller's header row: without it a row has four cells, time,
// kind, name and status; with it content and limit come in before the status, which makes six.
QByteArray occurrenceRows(const QList<Occurrence>& occurrences, qsizetype count, bool withContent)
{
    QByteArray html;
    // `count` is an upper bound and may exceed the list: a count of 300 with 2 occurrences gives 2
    // rows.
    for (qsizetype i = 0; i < count && i < occurrences.size(); ++i) {
        const Occurrence& o = occurrences[i];
        html += "<tr>" + cell(o.at.toString(QStringLiteral("yyyy-MM-dd HH:mm"))) + cell(o.kind) + cell(o.planName);
        if (withContent)
            html += cell(o.contentPath) + cell(o.limit);
        html += cell(o.status) + "</tr>\n";
    }
    return html;
}

} // namespace

// Makes text fit for element content and for quoted attribute values alike, since both kinds of
// quote are replaced: a<"b" becomes a&lt;&quot;b&quot;. It is not enough for an attribute without
// quotes.
QByteArray escapeHtml(const QString& text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    // Going byte by byte is sound in UTF-8: the five characters replaced are ASCII, and no byte of
    // a longer sequence has an ASCII value.
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Opens the local page() to builders in other files, so that their pages share the head and
// navigation. It never sets a refresh, which would throw away a half-filled form.
QByteArray framedPage(const PageFrame& frame, const QByteArray& body)
{
    return page(frame, body);
}

// The form carries a token of its own, in the field "login", instead of the session's csrf field.
// Like that one it is written unescaped. The navigation stays away only if frame.csrfToken is
// empty.
QByteArray loginPage(const PageFrame& frame, const QByteArray& loginToken)
{
    const QByteArray body = "<section><h2>" + t(frame, Text::loginHeading)
        + "</h2>\n<form method=\"post\" action=\"/login\" class=\"login\">"
          "<input type=\"hidden\" name=\"login\" value=\"" + loginToken + "\">"
          "<label>" + t(frame, Text::userName) + " <input type=\"text\" name=\"user\" autocomplete=\"username\" "
          "required autofocus maxlength=\"32\"></label> "
          "<label>" + t(frame, Text::password) + " <input type=\"password\" name=\"password\" "
          "autocomplete=\"current-password\" required></label> <button>" + t(frame, Text::login)
        + "</button></form></section>\n";
    return page(frame, body);
}

// Puts the sections in a fixed order: standby, playing with its controls, upcoming, notices and
// play log. Without canChange the same data is shown with no stop column and no buttons.
QByteArray statusPage(const PageFrame& frame, const QList<NowPlayingRow>& playing, const QList<Occurrence>& upcoming,
                      const QList<LogLine>& notices, const QList<LogLine>& playLog, const QStringList& standby)
{
    QByteArray body;
    // Leader, since, this player, its role; as ConsoleSnapshot::standby() gives them.
    if (standby.size() == 4) {
        // With no leader known a text says so, and the other rows are still shown.
        const QByteArray leader = standby[0].isEmpty() ? t(frame, Text::standbyNoLeader) : escapeHtml(standby[0]);
        // Only the exact word "leading" is shown as leading; any other role, an empty one
        // included, is shown as waiting.
        body += "<section id=\"standby\"><h2>" + t(frame, Text::standbyHeading) + "</h2>\n<table>\n"
            "<tr><th>" + t(frame, Text::standbyLeader) + "</th><td>" + leader + "</td></tr>\n"
            "<tr><th>" + t(frame, Text::standbySince) + "</th><td>" + escapeHtml(standby[1]) + "</td></tr>\n"
            "<tr><th>" + t(frame, Text::standbySelf) + "</th><td>" + escapeHtml(standby[2]) + "："
            + t(frame, standby[3] == QLatin1String("leading") ? Text::standbyLeading : Text::standbyWaiting)
            + "</td></tr>\n</table></section>\n";
    }
    body += "<section id=\"playing\"><h2>" + t(frame, Text::nowPlaying) + "</h2>\n";
    if (playing.isEmpty()) {
        body += "<p class=\"empty\">" + t(frame, Text::nothingPlaying) + "</p>\n";
    } else {
        body += "<table>\n" + headRow(frame, {Text::name, Text::progress, Text::content, Text::order}) ;
        // The 6 bytes are headRow's closing tag and line break. The empty heading added here
        // matches the button cell that each row below gets under the same condition; the two must
        // change together.
        if (frame.canChange) {
            body.chop(6); // the row goes on with the stop column
            body += "<th></th></tr>\n";
        }
        // The form posts the row's index together with its name and content. The page may be some
        // seconds old and the rows may have moved since, so the index alone would not say which
        // item the user saw.
        for (qsizetype i = 0; i < playing.size(); ++i) {
            const NowPlayingRow& row = playing[i];
            body += "<tr>" + cell(row.planName) + "<td>" + escapeHtml(row.progress);
            // A negative percent means that no share is known, and only the progress text is
            // shown. The number inside the progress element is what a browser without that element
            // displays.
            if (row.percent >= 0)
                body += "<br><progress max=\"100\" value=\"" + QByteArray::number(row.percent) + "\">"
                    + QByteArray::number(row.percent) + "%</progress>";
            body += "</td>" + cell(row.contentPath) + cell(row.order);
            if (frame.canChange)
                body += "<td><form method=\"post\" action=\"/stop\">" + csrfField(frame)
                    + hidden("row", QString::number(i)) + hidden("name", row.planName)
                    + hidden("content", row.contentPath) + "<button>" + t(frame, Text::stop) + "</button></form></td>";
            body += "</tr>\n";
        }
        body += "</table>\n";
    }
    // Offered even when the list is empty, unlike the stop buttons in the rows.
    if (frame.canChange)
        body += "<form method=\"post\" action=\"/stop-all\">" + csrfField(frame) + "<button class=\"danger\">"
            + t(frame, Text::stopAll) + "</button></form>";
    // The broadcast has a row of its own while it is on.
    const QString emergencyName = QString::fromStdU16String(std::u16string(PlayQueue::kEmergencyName));
    // The broadcast is recognised by its plan name alone, so its row must carry
    // PlayQueue::kEmergencyName unchanged. A translated or decorated name would leave the alert
    // out and make the button start a broadcast instead of ending it.
    const bool emergencyOn = std::any_of(playing.begin(), playing.end(),
                                         [&](const NowPlayingRow& row) { return row.planName == emergencyName; });
    if (emergencyOn)
        body += "<p class=\"emergency\" role=\"alert\">" + t(frame, Text::emergencyOn) + "</p>\n";
    // One button serves both ways: its target and its label follow emergencyOn. The alert above is
    // shown to everyone, the button only with canChange.
    if (frame.canChange)
        body += "<form method=\"post\" action=\"" + QByteArray(emergencyOn ? "/end-emergency" : "/emergency") + "\">"
            + csrfField(frame) + "<button class=\"emergency\" id=\"emergencyButton\">"
            + t(frame, emergencyOn ? Text::emergencyEnd : Text::emergencyStart) + "</button></form>";
    body += "</section>\n";

    body += "<section id=\"upcoming\"><h2>" + t(frame, Text::upcoming) + "</h2>\n";
    // The whole list is shown, without a cut; how far ahead it reaches is up to the caller.
    if (upcoming.isEmpty())
        body += "<p class=\"empty\">" + t(frame, Text::nothingUpcoming) + "</p>";
    else
        body += "<table>\n" + headRow(frame, {Text::time, Text::kind, Text::name, Text::status})
            + occurrenceRows(upcoming, upcoming.size(), false) + "</table>";
    body += "</section>\n";
    body += logTable(frame, Text::notices, "notices", notices);
    body += logTable(frame, Text::playLog, "playlog", playLog);
    // The page keeps itself current by a full reload every 5 seconds, without a script. It is the
    // only builder here that asks for this, and it has no fields for typing that a reload could
    // empty.
    return page(frame, body, 5);
}

// Start, rows and end joined give the same bytes as a page built in one go. A caller with many
// plans can send the three one after another instead, but must handle the empty list itself, as
// only this function has the text for it.
QByteArray ringPage(const PageFrame& frame, const QList<PlanChoice>& plans)
{
    if (plans.isEmpty()) {
        return page(frame, "<section><h2>" + t(frame, Text::ringHeading) + "</h2>\n<p class=\"empty\">"
                               + t(frame, Text::noPlans) + "</p></section>\n");
    }
    return ringPageStart(frame) + ringPageRows(frame, plans) + ringPageEnd(frame);
}

// Builds a complete page around the open table and keeps what comes before "</main>". The result
// is unfinished HTML: rows may follow, and ringPageEnd has to close it.
QByteArray ringPageStart(const PageFrame& frame)
{
    QByteArray body = "<section><h2>" + t(frame, Text::ringHeading) + "</h2>\n<table>\n"
        + headRow(frame, {Text::kind, Text::name, Text::content, Text::limit});
    if (frame.canChange) {
        // As on the status page, the header row is reopened for the button column that
        // ringPageRows adds under the same flag.
        body.chop(6);
        body += "<th></th></tr>\n";
    }
    const QByteArray whole = page(frame, body);
    return whole.left(whole.lastIndexOf("</main>"));
}

// Holds no state, so it can be called repeatedly with successive slices of the plans. The frame
// must be the one given to ringPageStart, or the number of cells would not match the header.
QByteArray ringPageRows(const PageFrame& frame, const QList<PlanChoice>& plans)
{
    QByteArray rows;
    for (const PlanChoice& plan : plans) {
        rows += "<tr>" + cell(plan.kind) + cell(plan.name) + cell(plan.contentPath) + cell(plan.limit);
        // The plan's key is posted along with its name, so a press can be matched to the plan that
        // was shown under that key.
        if (frame.canChange)
            rows += "<td><form method=\"post\" action=\"/ring\">" + csrfField(frame) + hidden("plan", plan.key)
                + hidden("name", plan.name) + "<button>" + t(frame, Text::ringNow) + "</button></form></td>";
        rows += "</tr>\n";
    }
    return rows;
}

// The counterpart of ringPageStart: from a page with an empty body it takes everything from
// "</main>" on, and puts the closing tags of the table and section before it.
QByteArray ringPageEnd(const PageFrame& frame)
{
    const QByteArray whole = page(frame, {});
    return "</table></section>\n" + whole.mid(whole.lastIndexOf("</main>"));
}

// `occurrences` should be passed whole, not cut beforehand: its size against shownAtMost decides
// about the notice. The list and the two downloads are tied together by the same number of days.
QByteArray sheetPage(const PageFrame& frame, int days, const QList<Occurrence>& occurrences, int shownAtMost)
{
    QByteArray body = "<section><h2>" + t(frame, Text::sheetHeading) + "</h2>\n<form method=\"get\" action=\"/sheet\">"
        "<label>" + t(frame, Text::days) + " <select name=\"days\">";
    // The options have no value attribute, so the browser submits their text, the plain number. A
    // `days` outside 1 to 31 marks none of them, and the browser then shows the first.
    for (int d = 1; d <= 31; ++d)
        body += "<option" + QByteArray(d == days ? " selected" : "") + ">" + QByteArray::number(d) + "</option>";
    const QByteArray query = "?days=" + QByteArray::number(days);
    body += "</select></label> <button>" + t(frame, Text::show) + "</button> <a href=\"/sheet.csv" + query
        + "\" download>" + t(frame, Text::downloadCsv) + "</a> <a href=\"/sheet.ics" + query + "\" download>"
        + t(frame, Text::downloadIcs) + "</a></form>\n";
    // With shownAtMost 300, a list of 301 gives the notice and 300 rows, while one of exactly 300
    // gives no notice. The number is put into the text before the escaping.
    if (occurrences.size() > shownAtMost)
        body += "<p class=\"notice\">" + escapeHtml(text(Text::sheetCut, frame.language).arg(shownAtMost)) + "</p>\n";
    body += "<table>\n" + headRow(frame, {Text::time, Text::kind, Text::name, Text::content, Text::limit, Text::status})
        + occurrenceRows(occurrences, shownAtMost, true) + "</table></section>\n";
    return page(frame, body);
}

QByteArray messagePage(const PageFrame& frame, Text message)
{
    return page(frame, "<p class=\"notice\">" + t(frame, message) + "</p>\n");
}

namespace {

// Posts roleKey and shows roleName, so the displayed name can change without touching what the
// form sends.
QByteArray roleSelect(const PageFrame& frame, Role selected)
{
    Q_UNUSED(frame);
    QByteArray html = "<select name=\"role\">";
    // The roles are listed by hand. One that is missing here can't be chosen, and a user who has
    // it would appear with the first option, view, which the next press of the button would then
    // send.
    for (Role role : {Role::view, Role::duty, Role::admin}) {
        html += "<option value=\"" + roleKey(role).toLatin1() + "\"" + QByteArray(role == selected ? " selected" : "")
            + ">" + escapeHtml(roleName(role)) + "</option>";
    }
    return html + "</select>";
}

// Shared by the reset form and the add form. "new-password" asks the browser not to fill in a
// stored password. The length limits act in the browser only, so the receiver of the form has to
// apply its own.
QByteArray passwordInput(const PageFrame& frame)
{
    return "<label>" + t(frame, Text::newPassword)
        + " <input type=\"password\" name=\"password\" autocomplete=\"new-password\" required minlength=\"8\" "
          "maxlength=\"1024\"></label>";
}

} // namespace

QByteArray usersPage(const PageFrame& frame, const QList<WebUser>& users)
{
    QByteArray body = "<section id=\"users\"><h2>" + t(frame, Text::usersHeading) + "</h2>\n<table>\n"
        + headRow(frame, {Text::userName, Text::role});
    body.chop(6);
    body += "<th></th><th></th><th></th></tr>\n";
    // Each row holds three separate forms, and each repeats the csrf field and the user's name,
    // since a browser submits only the fields of the form whose button was pressed.
    for (const WebUser& user : users) {
        body += "<tr>" + cell(user.name) + "<td><form method=\"post\" action=\"/users/role\">" + csrfField(frame)
            + hidden("name", user.name) + roleSelect(frame, user.role) + " <button>" + t(frame, Text::changeRole)
            + "</button></form></td><td><form method=\"post\" action=\"/users/password\">" + csrfField(frame)
            + hidden("name", user.name) + passwordInput(frame) + " <button>" + t(frame, Text::resetPassword)
            + "</button></form></td><td><form method=\"post\" action=\"/users/remove\">" + csrfField(frame)
            + hidden("name", user.name) + "<button class=\"danger\">" + t(frame, Text::removeUser)
            + "</button></form></td></tr>\n";
    }
    // The role starts at view, the first in the list, so that a duty or admin account takes a
    // deliberate choice.
    body += "</table>\n<h2>" + t(frame, Text::addUser) + "</h2>\n<form method=\"post\" action=\"/users/add\" "
            "id=\"add-user\">" + csrfField(frame) + "<label>" + t(frame, Text::userName)
        + " <input type=\"text\" name=\"name\" required maxlength=\"32\"></label> <label>" + t(frame, Text::role) + " "
        + roleSelect(frame, Role::view) + "</label> " + passwordInput(frame) + " <button>" + t(frame, Text::addUser)
        + "</button></form></section>\n";
    return page(frame, body);
}

// Pages count from 0, with the newest entries on page 0. `more` tells whether older ones follow:
// page 1 with `more` set links to page=0 as newer and page=2 as older.
QByteArray auditPage(const PageFrame& frame, const QList<AuditRow>& rows, int pageNumber, bool more)
{
    QByteArray body = "<section id=\"audit\"><h2>" + t(frame, Text::auditHeading) + "</h2>\n";
    if (rows.isEmpty()) {
        body += "<p class=\"empty\">" + t(frame, Text::noLines) + "</p>";
    } else {
        body += "<table>\n" + headRow(frame, {Text::time, Text::actor, Text::action, Text::detail});
        for (const AuditRow& row : rows)
            body += "<tr>" + cell(row.time) + cell(row.actor) + cell(row.action) + cell(row.detail) + "</tr>\n";
        body += "</table>";
    }
    body += "\n<p class=\"pages\">";
    // The links are written for an empty page as well, so a page number beyond the last entry
    // still offers a way back.
    if (pageNumber > 0)
        body += "<a href=\"/audit?page=" + QByteArray::number(pageNumber - 1) + "\" rel=\"prev\">"
            + t(frame, Text::newerEntries) + "</a> ";
    if (more)
        body += "<a href=\"/audit?page=" + QByteArray::number(pageNumber + 1) + "\" rel=\"next\">"
            + t(frame, Text::olderEntries) + "</a>";
    return page(frame, body + "</p></section>\n");
}

// `now` is in seconds since the epoch, like the tokens' own times. madeToken is the text of a
// token just created, or empty; it is written unescaped, and the list below never shows a token's
// text, only its label and times.
QByteArray tokensPage(const PageFrame& frame, const QList<ApiToken>& tokens, bool showUsers, qint64 now,
                      const QByteArray& madeToken)
{
    QByteArray body = "<section id=\"tokens\"><h2>" + t(frame, Text::tokensHeading) + "</h2>\n";
    if (!madeToken.isEmpty())
        body += "<p class=\"notice\" role=\"status\">" + t(frame, Text::tokenShownOnce)
            + "</p>\n<p><output id=\"new-token\"><code>" + madeToken + "</code></output></p>\n";
    // Without a time zone argument QDateTime gives the server's local time, not UTC and not the
    // reader's zone.
    const auto timeText = [](qint64 seconds) {
        return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    if (tokens.isEmpty()) {
        body += "<p class=\"empty\">" + t(frame, Text::noTokens) + "</p>\n";
    } else {
        body += "<table>\n<tr>";
        // showUsers adds the owner's column here and again in each row; the two conditions must
        // stay the same.
        if (showUsers)
            body += "<th>" + t(frame, Text::userName) + "</th>";
        body += "<th>" + t(frame, Text::tokenLabel) + "</th><th>" + t(frame, Text::tokenCreatedAt) + "</th><th>"
            + t(frame, Text::tokenExpires) + "</th><th></th></tr>\n";
        for (const ApiToken& token : tokens) {
            body += "<tr>";
            if (showUsers)
                body += cell(token.user);
            // An expiry of 0 means that the token has none, so it must be left out of the
            // comparison with `now`, which it would always fail.
            QByteArray expires = token.expiresAt == 0 ? t(frame, Text::tokenNever) : escapeHtml(timeText(token.expiresAt));
            // The second of expiry already counts as expired: with expiresAt 1000, now = 999 is
            // still valid and now = 1000 is not. An expired token stays in the list with its
            // revoke button.
            if (token.expiresAt != 0 && now >= token.expiresAt)
                expires += t(frame, Text::tokenExpired);
            // The form names the token by its id, as labels may be empty or the same for several
            // tokens.
            body += cell(token.label) + cell(timeText(token.createdAt)) + "<td>" + expires
                + "</td><td><form method=\"post\" action=\"/tokens/revoke\">" + csrfField(frame) + hidden("id", token.id)
                + "<button class=\"danger\">" + t(frame, Text::revokeToken) + "</button></form></td></tr>\n";
        }
        body += "</table>\n";
    }
    body += "<h2>" + t(frame, Text::createToken) + "</h2>\n<form method=\"post\" action=\"/tokens/create\" id=\"create-token\">"
        + csrfField(frame) + "<label>" + t(frame, Text::tokenLabel)
        + " <input type=\"text\" name=\"label\" maxlength=\"64\"></label> <label>" + t(frame, Text::tokenDays)
        + " <input type=\"number\" name=\"days\" min=\"0\" max=\"3650\" value=\"365\" required></label> <small>"
        + t(frame, Text::tokenDaysHint) + "</small> <button>" + t(frame, Text::createToken) + "</button></form></section>\n";
    return page(frame, body);
}

QByteArray styleSheet()
{
    // The rules hang on ids and classes written by the builders above, and some, such as "#edit"
    // and "form.entry", on names that no builder here writes. Renaming one in the markup alone
    // drops its styling without an error. The raw string ends only at a closing bracket followed
    // by css and a quote, so quotes and brackets in the rules need no escaping.
    return R"css(body { font-family: "WenQuanYi Micro Hei", "Noto Sans CJK SC", sans-serif; margin: 0; color: #1d2329; background: #f4f6f8; }
header { background: #20486b; color: #fff; padding: .6em 1em; display: flex; flex-wrap: wrap; align-items: center; gap: 1em; }
header h1 { font-size: 1.2em; margin: 0; }
nav { display: flex; flex-wrap: wrap; gap: .8em; align-items: center; }
nav a { color: #fff; }
nav form { display: inline; }
main { padding: .5em 1em 2em; }
section { background: #fff; border: 1px solid #d5dbe1; border-radius: 4px; padding: .4em 1em 1em; margin: 1em 0; overflow-x: auto; }
h2 { font-size: 1.05em; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: .25em .5em; border-bottom: 1px solid #e3e7eb; vertical-align: top; }
th { background: #eef1f4; white-space: nowrap; }
td form { margin: 0; }
#notices td:nth-child(-n+2), #playlog td:nth-child(-n+2), #upcoming td:first-child { white-space: nowrap; }
progress { width: 8em; }
button { padding: .25em .8em; }
button.danger { margin-top: .8em; background: #b3261e; color: #fff; border: 1px solid #8c1d18; border-radius: 3px; }
button.emergency { margin-top: .8em; padding: .4em 1.2em; font-weight: bold; background: #c00000; color: #fff; border: 2px solid #800000; border-radius: 3px; }
p.emergency { padding: .5em; background: #fde7e7; color: #8c1d18; font-weight: bold; border: 1px solid #c00000; }
.notice { background: #fff4d6; border: 1px solid #e8c660; padding: .4em .8em; }
.empty { color: #5f6b76; }
form.login input { font-size: 1em; }
#audit td:first-child { white-space: nowrap; }
.user { opacity: .85; }
nav.kinds { margin-bottom: .8em; }
nav.kinds a { color: #20486b; }
nav.kinds a[aria-current] { font-weight: bold; text-decoration: none; }
.commands { display: flex; flex-wrap: wrap; gap: 1em; align-items: center; margin-bottom: .8em; }
.commands form { display: inline; }
#edit td form button.danger { margin-top: 0; }
form.entry label, form.entry fieldset { display: block; margin: .4em 0; }
form.entry fieldset label { display: inline; margin-right: 1em; }
.refused { outline: 2px solid #b3261e; }
.notice.error { background: #fde7e5; border-color: #b3261e; }
)css";
}

} // namespace sonavell::web
