/*
 * Turns plan rows, form fields and edit answers into the HTML of the editing pages, in Chinese or
 * English. Each page function joins a body from the small helpers and hands it to framedPage(); it
 * changes nothing itself, so the pages depend only on their arguments and the constant tables.
 * Control passes through the browser: the list links to a form or posts a row command, the form
 * posts its fields, and a refused entry can be shown again with the reason above it. A row travels
 * as its list key, index and signature. The text tables are read by enum value, so their order
 * matters.
 */
#include "EditPages.h"

#include <QHash>

#include <array>

namespace sonavell::web {
namespace {

// Each enumerator is the index of its pair in kTexts, so a new one needs its pair at the same
// place. count_ must stay last because it sizes the table; a pair left out would shift the texts
// after it and leave a null at the end without a compile error.
enum class T {
    nav, heading, no, name, plan, state, disabledState, enabledState, add, modify, remove, disable, enable, sort,
    save, cancel, file, folder, path, seconds, plays, random, date, time, hour, minute, day, weekdays,
    limitRange, start, end, confirmDelete, empty, newer, older, notSaved, corrected, saved, backToList, archive, calendar, dayTypes, weekdayTypes, overrides, makeupDays, calendarHelp, restore, importCalendar, count_
};

// Chinese and English side by side, as the console's other texts.
constexpr std::array<std::array<const char*, 2>, std::size_t(T::count_)> kTexts {{
    {"编辑计划", "Edit plans"},
    {"编辑", "Edit"},
    {"序号", "No."},
    {"名称", "Name"},
    {"计划", "Plan"},
    {"状态", "State"},
    {"已禁用", "disabled"},
    {"已启用", "enabled"},
    {"添加", "Add"},
    {"修改", "Modify"},
    {"删除", "Delete"},
    {"禁用", "Disable"},
    {"启用", "Enable"},
    {"按名称排序", "Sort by name"},
    {"保存", "Save"},
    {"取消", "Cancel"},
    {"单文件", "Single file"},
    {"文件夹", "Folder"},
    {"路径", "Path"},
    {"限制时长（秒）", "Limit by seconds"},
    {"限制次数", "Limit by plays"},
    {"随机播放", "Random order"},
    {"日期", "Date"},
    {"时间", "Time"},
    {"小时", "Hour"},
    {"分钟", "Minute"},
    {"每月几日", "Day of the month"},
    {"周几", "Weekdays"},
    {"限制日期范围", "Limit to dates"},
    {"开始日期", "First date"},
    {"结束日期", "Last date"},
    {"确定删除吗？", "Delete this?"},
    {"列表中没有内容。", "The list is empty."},
    {"上一页", "Previous page"},
    {"下一页", "Next page"},
    {"没有保存：", "Not saved: "},
    {"已保存。以下数字按规则存为：", "Saved. These numbers were stored as the rules allow:"},
    {"已保存。", "Saved."},
    {"返回列表", "Back to the list"},
    {"下载全部计划（ZIP 备份）", "Download all plans (ZIP backup)"},
    {"校历", "School calendar"},
    {"日类型（每行一种）", "Day types (one a line)"},
    {"每周各天的日类型", "Each weekday's day type"},
    {"单日设定（每行：日期 日类型）", "One-date day types (a line each: date, day type)"},
    {"调休上班（每行：日期 按周几上课 1–7 名称）", "Make-up workdays (a line each: date, rings as weekday 1–7, name)"},
    {"周轮换和各计划的日类型保持不变。", "The week rotation and the plans' day types stay as they are."},
    {"从备份恢复", "Restore from a backup"},
    {"导入 iCalendar 文件", "Import an iCalendar file"},
}};

// Read by the numeric value of ListKind, in the same order as the letters of kindKey().
constexpr std::array<std::array<const char*, 2>, 5> kKindNames {{
    {"一次", "One-time"}, {"每天", "Daily"}, {"每周", "Weekly"}, {"每月", "Monthly"}, {"节假日", "Holidays"},
}};
// Sunday is 0 here, and the same numbers go into the field names, so the order of this table is
// part of what the forms send.
constexpr std::array<std::array<const char*, 2>, 7> kWeekdayNames {{
    {"日", "Sun"}, {"一", "Mon"}, {"二", "Tue"}, {"三", "Wed"}, {"四", "Thu"}, {"五", "Fri"}, {"六", "Sat"},
}};

// The result is already escaped and can be joined to markup directly; escaping it again would show
// the entities as text. Any language other than English gets the Chinese column.
QByteArray t(const PageFrame& frame, T id)
{
    return escapeHtml(QString::fromUtf8(kTexts[std::size_t(id)][frame.language == Language::english ? 1 : 0]));
}

// A message of the program, whose line breaks (a failed save names the file on a line of its own) show.
QByteArray messageHtml(const QString& message)
{
    // The breaks go in after the escaping; the other way round, the br tags would be escaped too
    // and appear as text.
    return escapeHtml(message).replace("\n", "<br>");
}

// Between a heading's verb and its list: "编辑：每天", "Edit: Daily".
QByteArray colon(const PageFrame& frame)
{
    return frame.language == Language::english ? ": " : "：";
}

QByteArray kindName(const PageFrame& frame, ListKind kind)
{
    return escapeHtml(QString::fromUtf8(kKindNames[std::size_t(kind)][frame.language == Language::english ? 1 : 0]));
}

// Every form built here that posts includes this field, directly or through rowFields(); a new
// form needs it as well.
QByteArray csrfField(const PageFrame& frame)
{
    return "<input type=\"hidden\" name=\"csrf\" value=\"" + frame.csrfToken + "\">";
}

// Only the value is escaped, so the name has to be a literal from the code.
QByteArray hidden(const char* name, const QString& value)
{
    return QByteArray("<input type=\"hidden\" name=\"") + name + "\" value=\"" + escapeHtml(value) + "\">";
}

// An index alone would point at another row after a sort or a delete. The signature goes with it
// so that a row changed since the page was made can be told apart.
QByteArray rowFields(const PageFrame& frame, ListKind kind, const EditRow& row)
{
    return csrfField(frame) + hidden("kind", kindKey(kind)) + hidden("row", QString::number(row.index))
        + hidden("sig", row.signature);
}

// Each command button is a small form of its own, since it posts a change where a link would only
// fetch a page. The action is the last part of the address: "disable" posts to /edit/disable.
QByteArray rowForm(const PageFrame& frame, ListKind kind, const EditRow& row, const char* action, T label,
                   const char* buttonClass = nullptr)
{
    QByteArray html = QByteArray("<form method=\"post\" action=\"/edit/") + action + "\">" + rowFields(frame, kind, row)
        + "<button";
    if (buttonClass)
        html += QByteArray(" class=\"") + buttonClass + "\"";
    return html + ">" + t(frame, label) + "</button></form>";
}

// Without a value attribute a browser sends "on" for a ticked box and leaves the field out for an
// unticked one, so a missing name has to be read as false.
QByteArray checkbox(const char* name, bool checked)
{
    return QByteArray("<input type=\"checkbox\" name=\"") + name + "\"" + (checked ? " checked" : "") + ">";
}

// Buttons of the same name form one group, of which the browser sends the chosen value; callers
// check exactly one by passing a condition and its negation.
QByteArray radio(const char* name, const char* value, bool checked)
{
    return QByteArray("<input type=\"radio\" name=\"") + name + "\" value=\"" + value + "\"" + (checked ? " checked" : "")
        + ">";
}

// The extra attributes go in as raw markup and must be literals; the value may be any text, as it
// is escaped.
QByteArray input(const char* type, const char* name, const QString& value, const char* extra = "")
{
    return QByteArray("<input type=\"") + type + "\" name=\"" + name + "\" value=\"" + escapeHtml(value) + "\" " + extra
        + ">";
}

// The control is finished HTML and is not escaped again. With marked set, the class makes a
// refused field stand out.
QByteArray label(const PageFrame& frame, T text, const QByteArray& control, bool marked = false)
{
    return QByteArray("<label") + (marked ? " class=\"refused\"" : "") + ">" + t(frame, text) + " " + control
        + "</label>\n";
}

// The links to the five lists and the calendar; `kind` the one shown, none for the calendar.
QByteArray heading(const PageFrame& frame, std::optional<ListKind> kind)
{
    QByteArray html = "<nav class=\"kinds\">";
    // The bound has to match the number of kinds in kKindNames and in kindKey(). An empty optional
    // equals no kind, so on the calendar page none of these links is marked as current.
    for (int k = 0; k < 5; ++k) {
        const ListKind other = ListKind(k);
        html += "<a href=\"/edit?kind=" + kindKey(other).toLatin1() + "\"" + (other == kind ? " aria-current=\"page\"" : "")
            + ">" + kindName(frame, other) + "</a> ";
    }
    html += "<a href=\"/edit/calendar\"" + QByteArray(kind ? "" : " aria-current=\"page\"") + ">" + t(frame, T::calendar)
        + "</a>";
    return html + "</nav>\n";
}

} // namespace

QString kindKey(ListKind kind)
{
    // The kind's value picks the letter, so value 2 gives "w". kindOfKey() holds the same string,
    // and the two must change together; a changed letter also breaks addresses already bookmarked.
    return QString(QLatin1Char("odwmh"[int(kind)]));
}

std::optional<ListKind> kindOfKey(const QString& key)
{
    static const QString keys = QStringLiteral("odwmh");
    // The size is tested first because front() needs a string that is not empty. It also refuses
    // "dw", which the letters contain as a substring. Capitals are refused too.
    if (key.size() != 1 || !keys.contains(key.front()))
        return std::nullopt;
    // The reverse of kindKey(): "w" stands at index 2 and becomes ListKind(2).
    return ListKind(keys.indexOf(key.front()));
}

// Gives plain text, not HTML, unlike t(), and needs only the language, not a whole page frame.
QString editNavText(Language language)
{
    return QString::fromUtf8(kTexts[std::size_t(T::nav)][language == Language::english ? 1 : 0]);
}

QString editNotice(const QString& key, Language language)
{
    // Only these fixed texts can come out, so whatever else stands in an address is never echoed
    // on the page. The table is built once, at the first call.
    static const QHash<QString, std::array<const char*, 2>> notices {
        {QStringLiteral("saved"), {"已保存。", "Saved."}},
        {QStringLiteral("deleted"), {"已删除。", "Deleted."}},
        {QStringLiteral("disabled"), {"已禁用。", "Disabled."}},
        {QStringLiteral("enabled"), {"已启用。", "Enabled."}},
        {QStringLiteral("sorted"), {"已按名称排序。", "Sorted by name."}},
        {QStringLiteral("imported"), {"已导入。", "Imported."}},
        {QStringLiteral("restored"), {"已从备份恢复全部播放计划。", "Every plan was restored from the backup."}},
        {QStringLiteral("row-gone"), {"这一行刚被修改、删除或移动过，列表已更新。", "That row has just been changed, deleted or moved; the list is up to date now."}},
    };
    const auto it = notices.find(key);
    return it == notices.end() ? QString() : QString::fromUtf8((*it)[language == Language::english ? 1 : 0]);
}

// Shows all the rows it is given, so the caller cuts out the page; total counts the whole list and
// decides the sort button and the next link. A row's index is its place in the whole list, not on
// the page.
QByteArray editListPage(const PageFrame& frame, ListKind kind, const QList<EditRow>& rows, int total, int page,
                        const QString& notice)
{
    const QByteArray key = kindKey(kind).toLatin1();
    QByteArray body = "<section id=\"edit\"><h2>" + t(frame, T::heading) + colon(frame) + kindName(frame, kind) + "</h2>\n"
        + heading(frame, kind);
    if (!notice.isEmpty())
        body += "<p class=\"notice\" role=\"status\">" + escapeHtml(notice) + "</p>\n";
    body += "<div class=\"commands\"><a class=\"button\" id=\"add\" href=\"/edit/form?kind=" + key + "\">" + t(frame, T::add)
        + "</a> ";
    // With fewer than two entries there is nothing to sort.
    if (total >= 2)
        body += "<form method=\"post\" action=\"/edit/sort\">" + csrfField(frame) + hidden("kind", kindKey(kind))
            + "<button>" + t(frame, T::sort) + "</button></form>";
    body += " <a id=\"archive\" href=\"/edit/plans.zip\">" + t(frame, T::archive) + "</a> <a id=\"restore\" href=\"/edit/restore\">"
        + t(frame, T::restore) + "</a>";
    if (kind == ListKind::holiday)
        body += " <a id=\"import\" href=\"/edit/import\">" + t(frame, T::importCalendar) + "</a>";
    body += "</div>\n";
    if (rows.isEmpty()) {
        body += "<p class=\"empty\">" + t(frame, T::empty) + "</p>";
    } else {
        body += "<table>\n<tr><th>" + t(frame, T::no) + "</th><th>" + t(frame, T::name) + "</th><th>" + t(frame, T::plan)
            + "</th><th>" + t(frame, T::state) + "</th><th></th><th></th><th></th></tr>\n";
        for (const EditRow& row : rows) {
            // The index counts from 0 and the shown number from 1, so the first row of the second
            // page, index 200, reads 201.
            body += "<tr data-row=\"" + QByteArray::number(row.index) + "\"><td>" + QByteArray::number(row.index + 1)
                + "</td><td class=\"name\">" + escapeHtml(row.fields.name) + "</td><td>" + escapeHtml(row.summary)
                + "</td><td>" + t(frame, row.disabled ? T::disabledState : T::enabledState) + "</td><td>";
            // One-time plans get an empty cell here, which keeps the columns in line with the
            // header; they can be disabled or deleted but not modified from the list.
            if (kind != ListKind::once)
                body += "<a href=\"/edit/form?kind=" + key + "&amp;row=" + QByteArray::number(row.index)
                    + "&amp;sig=" + row.signature.toLatin1() + "\">" + t(frame, T::modify) + "</a>";
            // The row offers only the command that leads to its other state. The delete button
            // posts no "confirm" field, which is what sets it apart from the button of
            // deleteQuestionPage() at the same address.
            body += "</td><td>" + (row.disabled ? rowForm(frame, kind, row, "enable", T::enable)
                                                 : rowForm(frame, kind, row, "disable", T::disable))
                + "</td><td>" + rowForm(frame, kind, row, "delete", T::remove, "danger") + "</td></tr>\n";
        }
        body += "</table>";
    }
    body += "\n<p class=\"pages\">";
    if (page > 0)
        body += "<a href=\"/edit?kind=" + key + "&amp;page=" + QByteArray::number(page - 1) + "\" rel=\"prev\">"
            + t(frame, T::newer) + "</a> ";
    // With 450 entries and 200 a page, page 1 still links on, as 400 < 450, and page 2 does not,
    // as 600 is past the end. Exactly 400 entries end at page 1, with no empty page after it.
    if ((page + 1) * kEditPageRows < total)
        body += "<a href=\"/edit?kind=" + key + "&amp;page=" + QByteArray::number(page + 1) + "\" rel=\"next\">"
            + t(frame, T::older) + "</a>";
    body += "</p></section>\n";
    return framedPage(frame, body);
}

// The inputs are filled from the fields, not from the row, so a refused entry can be shown as it
// was typed. The row serves only to identify what is modified, and the kind decides which groups
// of inputs appear.
QByteArray editFormPage(const PageFrame& frame, ListKind kind, const EditRow* row, const EditFields& f,
                        const EditAnswer* refusal)
{
    // Tests the pointer first, so it can be called when nothing was refused.
    const auto marked = [&](const char* field) { return refusal && refusal->field == QLatin1String(field); };
    QByteArray body = "<section id=\"entry\"><h2>" + t(frame, row ? T::modify : T::add) + colon(frame) + kindName(frame, kind)
        + "</h2>\n";
    if (refusal)
        body += "<p class=\"notice error\" role=\"alert\">" + t(frame, T::notSaved) + messageHtml(refusal->message) + "</p>\n";
    body += "<form method=\"post\" action=\"/edit/save\" class=\"entry\">" + csrfField(frame) + hidden("kind", kindKey(kind));
    // An add form sends neither field; their presence is what tells a change of an existing row
    // from a new entry.
    if (row)
        body += hidden("row", QString::number(row->index)) + hidden("sig", row->signature);
    body += label(frame, T::name, input("text", "name", f.name, "maxlength=\"62\" required"), marked("name"));
    // A holiday is only a name and a range of dates, so it has nothing to play and no limit.
    if (kind != ListKind::holiday) {
        body += "<fieldset" + QByteArray(marked("path") ? " class=\"refused\"" : "") + "><label>"
            + radio("source", "file", !f.folder) + t(frame, T::file) + "</label> <label>"
            + radio("source", "folder", f.folder) + t(frame, T::folder) + "</label> "
            + label(frame, T::path, input("text", "path", f.path, "maxlength=\"258\" size=\"50\"")) + "<label>"
            + checkbox("random", f.random) + t(frame, T::random) + "</label></fieldset>\n";
        // One text input serves both limits and the radio buttons say whether its number means
        // seconds or plays. It stands outside any label, hence the aria-label.
        body += "<fieldset><label>" + radio("limitBy", "seconds", !f.byCount) + t(frame, T::seconds) + "</label> <label>"
            + radio("limitBy", "count", f.byCount) + t(frame, T::plays) + "</label> "
            + input("text", "limit", f.limit, "maxlength=\"10\" size=\"6\" aria-label=\"limit\"") + "</fieldset>\n";
    }
    if (kind == ListKind::once) {
        body += label(frame, T::date, input("date", "date", f.date, "min=\"1601-01-01\" max=\"9999-12-31\""), marked("date"))
            + label(frame, T::time, input("time", "time", f.time));
    } else if (kind != ListKind::holiday) {
        if (kind == ListKind::everymonth)
            body += label(frame, T::day, input("text", "day", f.day, "maxlength=\"10\" size=\"3\""));
        // Plain text inputs, so the browser does not hold back a number out of range;
        // editAnswerPage() can list the numbers that were stored differently.
        body += label(frame, T::hour, input("text", "hour", f.hour, "maxlength=\"10\" size=\"3\""))
            + label(frame, T::minute, input("text", "minute", f.minute, "maxlength=\"10\" size=\"3\""));
        if (kind == ListKind::everyweek) {
            body += "<fieldset" + QByteArray(marked("weekdays") ? " class=\"refused\"" : "") + "><legend>"
                + t(frame, T::weekdays) + "</legend>";
            // Monday first, as the window's dialog shows them.
            for (int d : {1, 2, 3, 4, 5, 6, 0}) {
                // The fields are wd1 to wd6 and then wd0 for Sunday: the order shown changes, the
                // numbering does not. The name must be a variable that outlives the pointer taken
                // from it below.
                const QByteArray name = "wd" + QByteArray::number(d);
                body += "<label>" + checkbox(name.constData(), f.weekdays.value(d))
                    + escapeHtml(QString::fromUtf8(kWeekdayNames[std::size_t(d)][frame.language == Language::english ? 1 : 0]))
                    + "</label> ";
            }
            body += "</fieldset>\n";
        }
        // Opens a fieldset that is closed only after the two dates below. The holiday branch opens
        // one too, but without the checkbox, as its range is the entry itself and not an option.
        body += "<fieldset" + QByteArray(marked("range") ? " class=\"refused\"" : "") + "><label>"
            + checkbox("range", f.limitRange) + t(frame, T::limitRange) + "</label> ";
    } else {
        body += "<fieldset" + QByteArray(marked("range") ? " class=\"refused\"" : "") + ">";
    }
    // One-time plans opened no range fieldset, so both the dates and the closing tag are left out
    // for them.
    if (kind != ListKind::once)
        body += label(frame, T::start, input("date", "start", f.rangeStart, "min=\"1601-01-01\" max=\"9999-12-31\""))
            + label(frame, T::end, input("date", "end", f.rangeEnd, "min=\"1601-01-01\" max=\"9999-12-31\""))
            + "</fieldset>\n";
    body += "<p><button id=\"save\">" + t(frame, T::save) + "</button> <a href=\"/edit?kind=" + kindKey(kind).toLatin1()
        + "\">" + t(frame, T::cancel) + "</a></p></form></section>\n";
    return framedPage(frame, body);
}

// The calendar is edited as a whole: one form carries all its parts, and one signature stands for
// the state they were read in. Unlike the plan form it marks no single field; a refusal appears
// only as the message at the top.
QByteArray calendarFormPage(const PageFrame& frame, const CalendarFields& f, const EditAnswer* refusal,
                            const QString& notice)
{
    QByteArray body = "<section id=\"calendar\"><h2>" + t(frame, T::heading) + colon(frame) + t(frame, T::calendar)
        + "</h2>\n" + heading(frame, std::nullopt);
    if (!notice.isEmpty())
        body += "<p class=\"notice\" role=\"status\">" + escapeHtml(notice) + "</p>\n";
    if (refusal)
        body += "<p class=\"notice error\" role=\"alert\">" + t(frame, T::notSaved) + messageHtml(refusal->message) + "</p>\n";
    const auto area = [](const char* name, const QString& value) {
        return QByteArray("<textarea name=\"") + name + "\" rows=\"6\" cols=\"60\">" + escapeHtml(value) + "</textarea>";
    };
    body += "<form method=\"post\" action=\"/edit/calendar\" class=\"entry\">" + csrfField(frame)
        + hidden("sig", f.signature) + label(frame, T::dayTypes, area("daytypes", f.dayTypes)) + "<fieldset><legend>"
        + t(frame, T::weekdayTypes) + "</legend>";
    // Fields type1 to type6, then type0 for Sunday, numbered as the weekday boxes of the plan form
    // are.
    for (int d : {1, 2, 3, 4, 5, 6, 0}) {
        const QByteArray name = "type" + QByteArray::number(d);
        body += "<label>" + escapeHtml(QString::fromUtf8(kWeekdayNames[std::size_t(d)][frame.language == Language::english ? 1 : 0]))
            + " " + input("text", name.constData(), f.weekdayTypes.value(d), "maxlength=\"62\" size=\"8\"") + "</label> ";
    }
    body += "</fieldset>\n" + label(frame, T::overrides, area("overrides", f.overrides))
        + label(frame, T::makeupDays, area("makeups", f.makeupDays)) + "<p>" + t(frame, T::calendarHelp)
        + "</p><p><button id=\"save\">" + t(frame, T::save) + "</button></p></form></section>\n";
    return framedPage(frame, body);
}

// Repeats the row's fields and adds confirm=yes, so the second post names the same row with the
// same signature. Cancel is a plain link and posts nothing.
QByteArray deleteQuestionPage(const PageFrame& frame, ListKind kind, const EditRow& row)
{
    const QByteArray body = "<section id=\"question\"><h2>" + t(frame, T::confirmDelete) + "</h2>\n<p>"
        + escapeHtml(row.summary) + "</p>\n<form method=\"post\" action=\"/edit/delete\">" + rowFields(frame, kind, row)
        + hidden("confirm", QStringLiteral("yes")) + "<button class=\"danger\" id=\"confirm\">" + t(frame, T::remove)
        + "</button> <a href=\"/edit?kind=" + kindKey(kind).toLatin1() + "\">" + t(frame, T::cancel)
        + "</a></form></section>\n";
    return framedPage(frame, body);
}

QByteArray editAnswerPage(const PageFrame& frame, ListKind kind, const EditAnswer& answer)
{
    QByteArray body = "<section id=\"answer\">";
    if (answer.status == EditAnswer::Status::done) {
        // An edit can be done and still have something to report; the message then stands above
        // the confirmation, and both are shown.
        if (!answer.message.isEmpty())
            body += "<p class=\"notice error\" role=\"alert\">" + messageHtml(answer.message) + "</p>\n";
        // Without corrections this says just "Saved." and the list after it stays empty; otherwise
        // the text announces the lines that follow.
        body += "<p class=\"notice\" role=\"status\">" + t(frame, answer.corrections.isEmpty() ? T::saved : T::corrected)
            + "</p>\n<ul>";
        for (const QString& line : answer.corrections)
            body += "<li>" + escapeHtml(line) + "</li>";
        body += "</ul>\n";
    } else {
        // Any status other than done ends here and is shown as not saved.
        body += "<p class=\"notice error\" role=\"alert\">" + t(frame, T::notSaved) + messageHtml(answer.message) + "</p>\n";
    }
    body += "<p><a href=\"/edit?kind=" + kindKey(kind).toLatin1() + "\">" + t(frame, T::backToList) + "</a></p></section>\n";
    return framedPage(frame, body);
}

} // namespace sonavell::web
