/*
 * Copies fields between SystemTime and Qt's date and time classes. The larger conversions are
 * built from the smaller ones, so the range check in fromQDate() guards each way back to a
 * SystemTime.
 */
#include "qt/QtCalendar.h"

#include <QTimeZone>

namespace sonavell {

QDate toQDate(const SystemTime& t)
{
    return QDate(t.wYear, t.wMonth, t.wDay);
}

QTime toQTime(const SystemTime& t)
{
    return QTime(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

QDateTime toQDateTime(const SystemTime& t)
{
    return QDateTime(toQDate(t), toQTime(t), QTimeZone::utc());
}

int dayOfWeekIndex(const QDate& date)
{
    // Qt counts Monday 1 .. Sunday 7.
    return date.dayOfWeek() % 7;
}

SystemTime fromQDate(const QDate& date)
{
    SystemTime t;
    // The year goes into 16 bits: 65536 would wrap to 0, and Qt's years before 1 have no place
    // there.
    if (!date.isValid() || date.year() < 1 || date.year() > 65535)
        return t;
    t.wYear = std::uint16_t(date.year());
    t.wMonth = std::uint16_t(date.month());
    t.wDay = std::uint16_t(date.day());
    t.wDayOfWeek = std::uint16_t(dayOfWeekIndex(date));
    return t;
}

SystemTime fromQDateAndTime(const QDate& date, const QTime& time)
{
    SystemTime t = fromQDate(date);
    if (time.isValid()) {
        t.wHour = std::uint16_t(time.hour());
        t.wMinute = std::uint16_t(time.minute());
        t.wSecond = std::uint16_t(time.second());
        t.wMilliseconds = std::uint16_t(time.msec());
    }
    return t;
}

// Takes the date and time as the value shows them in its own zone; nothing is shifted to UTC or
// local time.
SystemTime fromQDateTime(const QDateTime& dateTime)
{
    return fromQDateAndTime(dateTime.date(), dateTime.time());
}

} // namespace sonavell
