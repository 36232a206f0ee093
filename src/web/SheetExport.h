#pragma once
// The run sheet as files to download: CSV that spreadsheets open with its Chinese intact, and
// iCalendar with one event per occurrence, by the program's one iCalendar writer.

#include "web/WebConsole.h"

#include "calendar/SystemTime.h"

#include <QByteArray>
#include <QDateTime>

namespace sonavell::web {

// UTF-8 with a byte-order mark, CR LF lines, a header row.
QByteArray sheetCsv(const QList<Occurrence>& occurrences);
// Floating local times, as the player's clock has no zone; `stamp` is the DTSTAMP (UTC).
QByteArray sheetICalendar(const QList<Occurrence>& occurrences, const QDateTime& stamp);

// The same files in pieces, for a download written as it is made: the head, the rows of each
// piece in turn, and for iCalendar the end.
QByteArray sheetCsvHead();
QByteArray sheetCsvRows(const QList<Occurrence>& occurrences);

class SheetICalendarWriter {
public:
    explicit SheetICalendarWriter(const QDateTime& stamp);
    QByteArray head() const;
    QByteArray events(const QList<Occurrence>& occurrences);
    QByteArray end() const;

private:
    SystemTime m_stamp; // local, as the writer takes it
    int m_sequence = 0; // the events' numbers, for their UIDs, across the pieces
};

} // namespace sonavell::web
