#pragma once
// The console's pages, rendered on the server as plain HTML that works without scripts; the
// status page reloads itself. Every value from the player is escaped.

#include "ApiTokens.h"
#include "PasswordFile.h"
#include "WebTexts.h"
#include "web/WebConsole.h"

#include <QByteArray>
#include <optional>

namespace sonavell::web {

struct PageFrame {
    Language language = Language::chinese;
    QByteArray csrfToken;  // empty on the login page
    bool canLogOut = true; // false when no password is set and nobody logs in
    // What the role of the one logged in lets them do: the pages show no button they may not press.
    QString userName;
    bool canChange = true;
    bool canReadAudit = false;
    bool canManageUsers = false;
    bool canHaveTokens = false; // a user is logged in
    bool canEdit = false; // the plan lists and holidays
    std::optional<Text> notice;
};

QByteArray escapeHtml(const QString& text);
// A page of the console around `body`: its head, navigation and notice.
QByteArray framedPage(const PageFrame& frame, const QByteArray& body);

QByteArray loginPage(const PageFrame& frame, const QByteArray& loginToken);
QByteArray statusPage(const PageFrame& frame, const QList<NowPlayingRow>& playing, const QList<Occurrence>& upcoming,
                      const QList<LogLine>& notices, const QList<LogLine>& playLog, const QStringList& standby = {});
QByteArray ringPage(const PageFrame& frame, const QList<PlanChoice>& plans);
// The same page in pieces, for lists too long to hold whole: its start, the rows of each
// piece of the list in turn, its end.
QByteArray ringPageStart(const PageFrame& frame);
QByteArray ringPageRows(const PageFrame& frame, const QList<PlanChoice>& plans);
QByteArray ringPageEnd(const PageFrame& frame);
QByteArray sheetPage(const PageFrame& frame, int days, const QList<Occurrence>& occurrences, int shownAtMost);
QByteArray messagePage(const PageFrame& frame, Text message);
QByteArray usersPage(const PageFrame& frame, const QList<WebUser>& users);
// `page` counts from 0, the newest lines first.
QByteArray auditPage(const PageFrame& frame, const QList<AuditRow>& rows, int page, bool more);

// The API tokens the user may see (an admin's: everyone's), and a token just made, shown once.
QByteArray tokensPage(const PageFrame& frame, const QList<ApiToken>& tokens, bool showUsers, qint64 now,
                      const QByteArray& madeToken = {});

// The console's only asset, compiled in.
QByteArray styleSheet();

} // namespace sonavell::web
