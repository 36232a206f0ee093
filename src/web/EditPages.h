#pragma once
// The pages that edit the plan lists and the holidays: a list with a row's commands, the form
// of a plan or holiday as the window's dialogs have it, the question before a delete, and
// what an edit answered. Plain HTML forms, no script.

#include "Pages.h"

#include <QByteArray>
#include <QString>

namespace sonavell::web {

// "o", "d", "w", "m", "h": a list's name in the pages' addresses.
QString kindKey(ListKind kind);
std::optional<ListKind> kindOfKey(const QString& key);

QString editNavText(Language language);
// The notice of an address's "m=" after an edit ("saved", "deleted"...); empty for any other.
QString editNotice(const QString& key, Language language);

inline constexpr int kEditPageRows = 200;

// `page` counts from 0; `notice` is shown above the list.
QByteArray editListPage(const PageFrame& frame, ListKind kind, const QList<EditRow>& rows, int total, int page,
                        const QString& notice = {});
// The add form (`row` null) or the modify form of a row; `refusal` is why the entry shown was
// refused, and its field is marked.
QByteArray editFormPage(const PageFrame& frame, ListKind kind, const EditRow* row, const EditFields& fields,
                        const EditAnswer* refusal = nullptr);
// The school calendar's form; `refusal` as above.
QByteArray calendarFormPage(const PageFrame& frame, const CalendarFields& fields, const EditAnswer* refusal = nullptr,
                            const QString& notice = {});
QByteArray deleteQuestionPage(const PageFrame& frame, ListKind kind, const EditRow& row);
// An edit that was not made, or was made with numbers stored other than typed.
QByteArray editAnswerPage(const PageFrame& frame, ListKind kind, const EditAnswer& answer);

} // namespace sonavell::web
