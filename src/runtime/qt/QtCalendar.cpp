/*
 * Copies fields between SystemTime and Qt's values without converting zones: a QDateTime gives its
 * date and time as they read in its own zone.
 */
#include "qt/QtCalendar.h"

#include <QTimeZone>

namespace sonavell {

QDate toQDate(const SystemTime& t)
{
    return QDate(t.year, t.month, t.day);
}

QTime toQTime(const SystemTime& t)
{
    return QTime(t.hour, t.minute, t.second, t.milliseconds);
}

QDateTime toQDateTime(const SystemTime& t)
{
    return QDateTime(toQDate(t), toQTime(t), QTimeZone::utc());
}

// Sunday's 7 becomes 0 and Monday's 1 stays 1; an invalid date, 0 in Qt, also gives 0.
int dayOfWeekIndex(const QDate& date)
{
    // Qt counts Monday 1 .. Sunday 7.
    return date.dayOfWeek() % 7;
}

SystemTime fromQDate(const QDate& date)
{
    SystemTime t;
    // The year is narrowed to 16 bits below, where 65536 would wrap to 0, so years outside the
    // range give the all-zero value.
    if (!date.isValid() || date.year() < 1 || date.year() > 65535)
        return t;
    t.year = std::uint16_t(date.year());
    t.month = std::uint16_t(date.month());
    t.day = std::uint16_t(date.day());
    t.dayOfWeek = std::uint16_t(dayOfWeekIndex(date));
    return t;
}

SystemTime fromQDateAndTime(const QDate& date, const QTime& time)
{
    SystemTime t = fromQDate(date);
    if (time.isValid()) {
        t.hour = std::uint16_t(time.hour());
        t.minute = std::uint16_t(time.minute());
        t.second = std::uint16_t(time.second());
        t.milliseconds = std::uint16_t(time.msec());
    }
    return t;
}

SystemTime fromQDateTime(const QDateTime& dateTime)
{
    return fromQDateAndTime(dateTime.date(), dateTime.time());
}

} // namespace sonavell
