#pragma once
// Every text of the console's pages in one table, Chinese and English side by side; the
// browser's Accept-Language picks the column. Log lines, plan names and the run sheet's
// kinds and statuses come from the program's files and stay as they are.

#include <QByteArray>
#include <QString>

namespace sonavell::web {

enum class Language { chinese, english };

enum class Text {
    title, navStatus, navRing, navSheet, logout,
    loginHeading, password, login, wrongPassword, tooManyAttempts, noPasswordSet, loggedOut,
    nowPlaying, name, progress, content, order, stop, stopAll, nothingPlaying,
    upcoming, time, kind, limit, status, nothingUpcoming,
    notices, playLog, category, message, noLines,
    ringHeading, ringNow, noPlans,
    sheetHeading, days, show, downloadCsv, downloadIcs, sheetCut,
    stopped, stoppedAll, gone, rung, planGone,
    forbidden, badRequest, notFound, methodNotAllowed, unsupportedType,
    userName, navUsers, navAudit, signedInAs, noRight,
    usersHeading, role, addUser, changeRole, resetPassword, removeUser, newPassword,
    userAdded, roleChanged, passwordReset, userRemoved, lastAdmin, userExists, noSuchUser, badUserName,
    weakPassword, usersFileBad,
    auditHeading, actor, action, detail, olderEntries, newerEntries,
    emergencyStart, emergencyEnd, emergencyOn, emergencyStarted, emergencyEnded, emergencyAlreadyOn,
    emergencyNotSet, emergencyFailed, emergencyNotOn,
    standbyHeading, standbyLeader, standbySince, standbySelf, standbyLeading, standbyWaiting, standbyNoLeader,
    navTokens, tokensHeading, tokenLabel, tokenDays, tokenDaysHint, createToken, revokeToken, tokenCreatedAt,
    tokenExpires, tokenNever, tokenExpired, noTokens, tokenShownOnce, tokenRevoked, tooManyTokens, tokensFileBad,
    badTokenLabel, noSuchToken,
    count_
};

QString text(Text id, Language language);
// The language of the first of the browser's languages that the table has, by quality.
Language languageFor(const QByteArray& acceptLanguage);
// "zh-CN" or "en".
QString languageTag(Language language);

} // namespace sonavell::web
