#pragma once
// Conversions between the program's SystemTime and Qt's date and time values, for the date
// and time pickers and anything else on the Qt side. A SystemTime is a wall-clock value
// without zone, so a QDateTime made from it is zone-less too (Qt::UTC: no daylight-saving
// gap can move or void it).

#include "calendar/SystemTime.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace sonavell {

// Invalid when the fields do not form a date or a time.
QDate toQDate(const SystemTime& t);
QTime toQTime(const SystemTime& t);
QDateTime toQDateTime(const SystemTime& t);

// The date with the time of day 00:00:00.000 and dayOfWeek filled in (0 = Sunday); all
// fields zero for an invalid date.
SystemTime fromQDate(const QDate& date);
// The date's fields and dayOfWeek, then the time's; an invalid time counts as midnight.
SystemTime fromQDateAndTime(const QDate& date, const QTime& time);
SystemTime fromQDateTime(const QDateTime& dateTime);

// 0 = Sunday ... 6 = Saturday, as dayOfWeek counts.
int dayOfWeekIndex(const QDate& date);

} // namespace sonavell
