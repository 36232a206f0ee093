/*
 * Builds the HTML of a two-step upload, for holidays and for backups alike. The form posts a file
 * to /edit/import or /edit/restore; the preview shows what the file holds and posts only its id,
 * the form token and any ticked boxes to the matching confirm address; the answer page reports a
 * message and links back. The functions keep no state: the language and token come from the page
 * frame, and framedPage() wraps each finished body. Fixed texts come from one table, through t()
 * when they go straight into HTML and through text() when something is still to be put into them.
 */
#include "UploadPages.h"

#include <array>

namespace sonavell::web {
namespace {

// The values are row numbers of kTexts, so a new text takes the same place in both lists. count_
// stays last, as it gives the table its size.
enum class T {
    importHeading, restoreHeading, chooseCalendar, chooseBackup, upload, back, previewCalendar, previewBackup, take, kind,
    name, first, last, ringsAs, held, holiday, makeup, nothingChosen, restore, replacesNote, before, after, notTaken,
    expired, count_
};

// Each row is Chinese, then English. Rows are matched to T by position alone: two rows swapped
// still compile and show each other's words.
constexpr std::array<std::array<const char*, 2>, std::size_t(T::count_)> kTexts {{
    {"导入节假日（iCalendar 文件）", "Import holidays (iCalendar file)"},
    {"从备份恢复", "Restore from a backup"},
    {"选择节假日日历文件（.ics）：", "Choose a holiday calendar file (.ics):"},
    {"选择播放计划备份文件（.zip）：", "Choose a backup of the plans (.zip):"},
    {"上传并预览", "Upload and preview"},
    {"返回列表", "Back to the list"},
    {"文件 %1 中有以下条目，请勾选要导入的：", "The file %1 holds these entries; tick those to import:"},
    {"备份文件 %1 会把播放计划变为：", "The backup %1 would make the plans:"},
    {"导入", "Import"},
    {"类型", "Kind"},
    {"名称", "Name"},
    {"开始日期", "First date"},
    {"结束日期", "Last date"},
    {"按周几上课", "Rings as"},
    {"已在列表中", "Already listed"},
    {"节假日", "Holiday"},
    {"调休上班", "Make-up workday"},
    {"没有勾选任何条目，没有导入。", "Nothing was ticked; nothing was imported."},
    {"恢复", "Restore"},
    {"恢复将用它们替换当前的全部播放计划和节假日（已过时的一次性计划不恢复）。",
     "The restore replaces every plan and holiday with these (one-time plans already past are not restored)."},
    {"现在", "Now"},
    {"恢复后", "After"},
    {"没有导入或恢复：", "Nothing was imported or restored: "},
    {"这个预览已过期或已被另一次上传替换，请重新上传文件。",
     "This preview has expired or was replaced by another upload; please upload the file again."},
}};

// Begins with Sunday so that a weekday number modulo 7 is the index: 7 and 0 both give Sunday, 1
// gives Monday.
constexpr std::array<std::array<const char*, 2>, 7> kWeekdays {{
    {"周日", "Sunday"}, {"周一", "Monday"}, {"周二", "Tuesday"}, {"周三", "Wednesday"},
    {"周四", "Thursday"}, {"周五", "Friday"}, {"周六", "Saturday"},
}};

// Returns the text unescaped, with any %1 still in it; a caller that fills it in escapes the
// result afterwards.
QString text(const PageFrame& frame, T id)
{
    return QString::fromUtf8(kTexts[std::size_t(id)][frame.language == Language::english ? 1 : 0]);
}

QByteArray t(const PageFrame& frame, T id)
{
    return escapeHtml(text(frame, id));
}

QByteArray csrfField(const PageFrame& frame)
{
    return "<input type=\"hidden\" name=\"csrf\" value=\"" + frame.csrfToken + "\">";
}

// Escaping comes before the line breaks are put in; the other way round, the <br> tags themselves
// would be escaped and shown as text.
QByteArray errorNotice(const QString& message)
{
    return "<p class=\"notice error\" role=\"alert\">" + escapeHtml(message).replace("\n", "<br>") + "</p>\n";
}

// Both uploads share this form. `action`, `accept` and `list` go into the attributes as they
// stand, and both callers pass literals for them.
QByteArray uploadForm(const PageFrame& frame, T heading, T choose, const char* action, const char* accept,
                      const QString& error, const char* list)
{
    QByteArray body = "<section id=\"upload\"><h2>" + t(frame, heading) + "</h2>\n";
    if (!error.isEmpty())
        body += errorNotice(error);
    // A browser sends a file's content only with the multipart encoding; with the default one it
    // would send just the name. `accept` merely filters the file dialog, so other kinds of file
    // can still arrive.
    body += QByteArray("<form method=\"post\" action=\"") + action + "\" enctype=\"multipart/form-data\" class=\"entry\">"
        + csrfField(frame) + "<label>" + t(frame, choose) + " <input type=\"file\" name=\"file\" id=\"file\" accept=\""
        + accept + "\" required></label>\n<p><button id=\"upload-button\">" + t(frame, T::upload) + "</button> <a href=\""
        + list + "\">" + t(frame, T::back) + "</a></p></form></section>\n";
    return framedPage(frame, body);
}

// An invalid date gives an empty string, hence an empty cell. Latin-1 is enough for digits and
// hyphens.
QByteArray dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
}

} // namespace

QByteArray calendarUploadPage(const PageFrame& frame, const QString& error)
{
    return uploadForm(frame, T::importHeading, T::chooseCalendar, "/edit/import", ".ics,text/calendar", error,
                      "/edit?kind=h");
}

QByteArray backupUploadPage(const PageFrame& frame, const QString& error)
{
    return uploadForm(frame, T::restoreHeading, T::chooseBackup, "/edit/restore", ".zip,application/zip", error,
                      "/edit?kind=d");
}

QByteArray calendarPreviewPage(const PageFrame& frame, const QString& fileName, const QList<ImportedEntry>& entries,
                               const QByteArray& previewId)
{
    const int english = frame.language == Language::english ? 1 : 0;
    // The file name is put in before escapeHtml() runs, so markup characters in the name are
    // escaped along with the sentence.
    QByteArray body = "<section id=\"preview\"><h2>" + t(frame, T::importHeading) + "</h2>\n<p>"
        + escapeHtml(text(frame, T::previewCalendar).arg(fileName)) + "</p>\n<form method=\"post\" action=\"/edit/import/confirm\">"
        + csrfField(frame) + "<input type=\"hidden\" name=\"preview\" value=\"" + previewId + "\">\n<table>\n<tr><th>"
        + t(frame, T::take) + "</th><th>" + t(frame, T::kind) + "</th><th>" + t(frame, T::name) + "</th><th>"
        + t(frame, T::first) + "</th><th>" + t(frame, T::last) + "</th><th>" + t(frame, T::ringsAs) + "</th><th></th></tr>\n";
    for (int i = 0; i < entries.size(); ++i) {
        const ImportedEntry& entry = entries[i];
        // The box carries only the entry's index, e0 for the first. Whoever reads the confirmed
        // form must therefore look the index up in the same list, in the same order, as was
        // previewed here.
        const QByteArray box = "e" + QByteArray::number(i);
        // Browsers send only ticked boxes, so an entry held already is left out unless the user
        // ticks it. A make-up workday is a single day: its last date stays blank and the weekday
        // it rings as is shown instead, while a holiday has a last date and no weekday.
        body += "<tr data-kind=\"" + QByteArray(entry.makeupWorkday ? "makeup" : "holiday") + "\"><td><input type=\"checkbox\" name=\""
            + box + "\" id=\"" + box + "\"" + (entry.held ? "" : " checked") + "></td><td><label for=\"" + box + "\">"
            + t(frame, entry.makeupWorkday ? T::makeup : T::holiday) + "</label></td><td class=\"name\">"
            + escapeHtml(entry.name) + "</td><td>" + dateText(entry.first) + "</td><td>"
            + (entry.makeupWorkday ? QByteArray() : dateText(entry.last)) + "</td><td>"
            + (entry.makeupWorkday ? escapeHtml(QString::fromUtf8(kWeekdays[std::size_t(entry.ringsAsWeekday % 7)][english]))
                                   : QByteArray())
            + "</td><td>" + (entry.held ? t(frame, T::held) : QByteArray()) + "</td></tr>\n";
    }
    body += "</table>\n<p><button id=\"confirm\">" + t(frame, T::take) + "</button> <a href=\"/edit?kind=h\">"
        + t(frame, T::back) + "</a></p></form></section>\n";
    return framedPage(frame, body);
}

QByteArray backupPreviewPage(const PageFrame& frame, const QString& fileName, const RestorePreview& preview,
                             const QByteArray& previewId)
{
    QByteArray body = "<section id=\"preview\"><h2>" + t(frame, T::restoreHeading) + "</h2>\n<p>"
        + escapeHtml(text(frame, T::previewBackup).arg(fileName)) + "</p>\n<table>\n<tr><th>" + t(frame, T::kind) + "</th><th>"
        + t(frame, T::before) + "</th><th>" + t(frame, T::after) + "</th></tr>\n";
    for (const RestorePreview::Row& row : preview.rows)
        body += "<tr><td>" + escapeHtml(row.kind) + "</td><td>" + QByteArray::number(row.before) + "</td><td>"
            + QByteArray::number(row.after) + "</td></tr>\n";
    // The form carries the preview's id and not the file, so confirming depends on the preview
    // still being kept under that id.
    body += "</table>\n<p>" + t(frame, T::replacesNote) + "</p>\n<form method=\"post\" action=\"/edit/restore/confirm\">"
        + csrfField(frame) + "<input type=\"hidden\" name=\"preview\" value=\"" + previewId
        + "\"><button class=\"danger\" id=\"confirm\">" + t(frame, T::restore) + "</button> <a href=\"/edit?kind=d\">"
        + t(frame, T::back) + "</a></form></section>\n";
    return framedPage(frame, body);
}

// The message is shown alone when the change was done. Otherwise it follows the words that nothing
// was taken, and an empty message is replaced by a standard reason: an expired preview for `gone`,
// nothing ticked for the remaining statuses.
QByteArray uploadAnswerPage(const PageFrame& frame, bool restore, const EditAnswer& answer)
{
    QByteArray body = "<section id=\"answer\">";
    if (answer.status == EditAnswer::Status::done)
        body += errorNotice(answer.message);
    else if (answer.status == EditAnswer::Status::gone)
        body += errorNotice(text(frame, T::notTaken) + (answer.message.isEmpty() ? text(frame, T::expired) : answer.message));
    else
        body += errorNotice(text(frame, T::notTaken) + (answer.message.isEmpty() ? text(frame, T::nothingChosen) : answer.message));
    // The links match the upload: a restore leads back to its form and the list of kind d, an
    // import to its form and the list of kind h.
    body += "<p><a href=\"" + QByteArray(restore ? "/edit/restore" : "/edit/import") + "\">"
        + t(frame, restore ? T::restoreHeading : T::importHeading) + "</a> <a href=\"/edit?kind="
        + QByteArray(restore ? "d" : "h") + "\">" + t(frame, T::back) + "</a></p></section>\n";
    return framedPage(frame, body);
}

} // namespace sonavell::web
