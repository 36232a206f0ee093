#pragma once
// The run sheet as files to download: CSV that spreadsheets open with its Chinese intact, and
// iCalendar with one event per occurrence.

#include "web/WebConsole.h"

#include <QByteArray>
#include <QDateTime>

namespace sonavell::web {

// UTF-8 with a byte-order mark, CR LF lines, a header row.
QByteArray sheetCsv(const QList<Occurrence>& occurrences);
// Floating local times, as the player's clock has no zone; `stamp` is the DTSTAMP (UTC).
QByteArray sheetICalendar(const QList<Occurrence>& occurrences, const QDateTime& stamp);

} // namespace sonavell::web
