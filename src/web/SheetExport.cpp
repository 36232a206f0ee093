/*
 * Turns a list of occurrences into the bytes of a CSV or iCalendar download. Each format can be
 * made whole or in pieces: the whole-file functions join the same head, rows and end that a
 * piecewise download asks for in turn. The CSV functions keep no state, but an iCalendar download
 * needs one writer for all its pieces, as the writer holds the stamp and the running event number.
 */
#include "SheetExport.h"

#include "ical/CalendarWriter.h"
#include "text/Csv.h"

namespace sonavell::web {
namespace {

SystemTime systemTimeOf(const QDateTime& at)
{
    SystemTime t {};
    t.year = std::uint16_t(at.date().year());
    t.month = std::uint16_t(at.date().month());
    t.day = std::uint16_t(at.date().day());
    // Qt counts Monday as 1 to Sunday as 7; the remainder makes Sunday 0 and leaves the other days
    // as they are.
    t.dayOfWeek = std::uint16_t(at.date().dayOfWeek() % 7);
    t.hour = std::uint16_t(at.time().hour());
    t.minute = std::uint16_t(at.time().minute());
    t.second = std::uint16_t(at.time().second());
    return t;
}

QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

QByteArray sheetCsvHead()
{
    return QStringLiteral("\uFEFF时间,类型,名称,播放内容,播放限制,状态\r\n").toUtf8();
}

QByteArray sheetCsvRows(const QList<Occurrence>& occurrences)
{
    std::u16string text;
    for (const Occurrence& o : occurrences) {
        // The cells must stay in the order of the column names in sheetCsvHead().
        const QString cells[] = {o.at.toString(QStringLiteral("yyyy-MM-dd HH:mm")), o.kind, o.planName, o.contentPath,
                                 o.limit, o.status};
        std::vector<std::u16string> row;
        for (const QString& cell : cells)
            row.push_back(cell.toStdU16String());
        text += csvLine(row);
    }
    return QString::fromStdU16String(text).toUtf8();
}

QByteArray sheetCsv(const QList<Occurrence>& occurrences)
{
    return sheetCsvHead() + sheetCsvRows(occurrences);
}

SheetICalendarWriter::SheetICalendarWriter(const QDateTime& stamp)
    : m_stamp(systemTimeOf(stamp.toLocalTime()))
{
}

QByteArray SheetICalendarWriter::head() const
{
    return bytesOf(ical::calendarHead({u"", m_stamp}));
}

QByteArray SheetICalendarWriter::events(const QList<Occurrence>& occurrences)
{
    std::vector<ical::CalendarEvent> events;
    events.reserve(std::size_t(occurrences.size()));
    for (const Occurrence& o : occurrences) {
        ical::CalendarEvent& event = events.emplace_back();
        event.summary = o.planName.toStdU16String();
        event.description = (o.kind + QStringLiteral(" · ") + o.contentPath + QStringLiteral(" · ") + o.limit
                             + QStringLiteral(" · ") + o.status)
                                .toStdU16String();
        event.allDay = false;
        // A count of plays has no known length: a minute stands for it.
        event.start = systemTimeOf(o.at);
        event.end = systemTimeOf(o.at.addSecs(o.limitSeconds > 0 ? o.limitSeconds : 60));
        // The number goes on across calls, so two events at the same second still differ: the
        // third event of a download, at 08:00:00 on 1 September 2025, gets
        // 20250901T080000-3@sonavell.
        event.uid = o.at.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toStdString() + "-"
            + std::to_string(++m_sequence) + "@sonavell";
    }
    return bytesOf(ical::calendarEvents({u"", m_stamp}, events, 0));
}

QByteArray SheetICalendarWriter::end() const
{
    return bytesOf(ical::calendarEnd());
}

QByteArray sheetICalendar(const QList<Occurrence>& occurrences, const QDateTime& stamp)
{
    SheetICalendarWriter writer(stamp);
    return writer.head() + writer.events(occurrences) + writer.end();
}

} // namespace sonavell::web
