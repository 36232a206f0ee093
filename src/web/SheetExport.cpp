#include "SheetExport.h"

namespace sonavell::web {
namespace {

QString csvCell(QString value)
{
    // A cell that starts like a formula is read as text, not run by the spreadsheet.
    if (!value.isEmpty() && QStringLiteral("=+-@\t\r").contains(value.front()))
        value.prepend(QLatin1Char('\''));
    if (value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\n'))
        || value.contains(QLatin1Char('\r')) || value.startsWith(QLatin1Char('\''))) {
        value.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        value = QLatin1Char('"') + value + QLatin1Char('"');
    }
    return value;
}

QByteArray icsText(const QString& value)
{
    QString escaped = value;
    escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    escaped.replace(QStringLiteral(";"), QStringLiteral("\\;"));
    escaped.replace(QStringLiteral(","), QStringLiteral("\\,"));
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    escaped.replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    escaped.replace(QStringLiteral("\r"), QStringLiteral("\\n"));
    return escaped.toUtf8();
}

// A content line folded at 75 octets, never inside a UTF-8 sequence.
void appendLine(QByteArray& out, const QByteArray& line)
{
    qsizetype start = 0;
    qsizetype limit = 75;
    while (line.size() - start > limit) {
        qsizetype cut = start + limit;
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out += line.mid(start, cut - start) + "\r\n ";
        start = cut;
        limit = 74; // the leading space counts
    }
    out += line.mid(start) + "\r\n";
}

} // namespace

QByteArray sheetCsvHead()
{
    return QStringLiteral("\uFEFF时间,类型,名称,播放内容,播放限制,状态\r\n").toUtf8();
}

QByteArray sheetCsvRows(const QList<Occurrence>& occurrences)
{
    QString text;
    for (const Occurrence& o : occurrences) {
        const QString cells[] = {o.at.toString(QStringLiteral("yyyy-MM-dd HH:mm")), o.kind, o.planName, o.contentPath,
                                 o.limit, o.status};
        QStringList row;
        for (const QString& cell : cells)
            row.append(csvCell(cell));
        text += row.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QByteArray sheetCsv(const QList<Occurrence>& occurrences)
{
    return sheetCsvHead() + sheetCsvRows(occurrences);
}

SheetICalendarWriter::SheetICalendarWriter(const QDateTime& stamp)
    : m_stamp(stamp.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1())
{
}

QByteArray SheetICalendarWriter::head() const
{
    QByteArray out;
    appendLine(out, "BEGIN:VCALENDAR");
    appendLine(out, "VERSION:2.0");
    appendLine(out, "PRODID:-//Sonavell//Run sheet//ZH");
    appendLine(out, "CALSCALE:GREGORIAN");
    return out;
}

QByteArray SheetICalendarWriter::events(const QList<Occurrence>& occurrences)
{
    QByteArray out;
    for (const Occurrence& o : occurrences) {
        const QByteArray start = o.at.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
        appendLine(out, "BEGIN:VEVENT");
        appendLine(out, "UID:" + start + "-" + QByteArray::number(++m_sequence) + "@sonavell");
        appendLine(out, "DTSTAMP:" + m_stamp);
        appendLine(out, "DTSTART:" + start);
        // A count of plays has no known length: a minute stands for it.
        appendLine(out, "DURATION:PT" + QByteArray::number(o.limitSeconds > 0 ? o.limitSeconds : 60) + "S");
        appendLine(out, "SUMMARY:" + icsText(o.planName));
        appendLine(out, "DESCRIPTION:" + icsText(o.kind + QStringLiteral(" · ") + o.contentPath + QStringLiteral(" · ")
                                                 + o.limit + QStringLiteral(" · ") + o.status));
        appendLine(out, "END:VEVENT");
    }
    return out;
}

QByteArray SheetICalendarWriter::end() const
{
    QByteArray out;
    appendLine(out, "END:VCALENDAR");
    return out;
}

QByteArray sheetICalendar(const QList<Occurrence>& occurrences, const QDateTime& stamp)
{
    SheetICalendarWriter writer(stamp);
    return writer.head() + writer.events(occurrences) + writer.end();
}

} // namespace sonavell::web
