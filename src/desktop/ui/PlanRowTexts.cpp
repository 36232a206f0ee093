/*
 * Turns records into the strings of a list row, with no state of its own. A planRowTexts overload
 * builds its kind's when and date texts and hands them to commonRow, which adds the cells that the
 * plan kinds share; a holiday row is put together on its own. The order of the strings is the
 * order of the columns, so adding or moving one here shifts the cells on the page.
 */
#include "ui/PlanRowTexts.h"

#include "ui/Texts.h"
#include "calendar/Calendar.h"

#include <QLocale>

namespace sonavell {
namespace {

QString qs(std::u16string_view text)
{
    // The length is passed because a string view need not end in a zero.
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// The minute of a "when" text: "8点5分" in Chinese, "8:05" where the program speaks English.
QString minuteArg(std::int32_t minute)
{
    const bool clockStyle = QLocale().language() == QLocale::English;
    // Minute 5 is padded to 05 in the clock style, but stays 5 in the other.
    return clockStyle ? QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0')) : QString::number(minute);
}

QString dateLimitText(bool limitDateRange, const DateRange& range)
{
    return limitDateRange ? qs(formatDateRange(range)) : texts::noDateLimit();
}

// Columns 1, 2, 4, 5 and 6 are alike on every plan page; `when` and `dates` differ.
template <class Plan>
QStringList commonRow(const Plan& plan, int row, const QString& when, const QString& dates)
{
    return {
        QString::number(row + 1),
        qs(plan.name),
        stateText(plan.disabled),
        when,
        qs(plan.content.contentPath),
        limitText(plan.content),
        orderText(plan.content.randomOrder),
        dates,
    };
}

} // namespace

QString whenText(const OncePlan& plan)
{
    return qs(formatDateTime(plan.fireAt));
}

QString whenText(const EverydayPlan& plan)
{
    return texts::whenEveryday().arg(plan.hour).arg(minuteArg(plan.minute));
}

QString whenText(const EveryweekPlan& plan)
{
    // Each arg fills the lowest marker still left, so the calls must run hour, minute, weekdays,
    // wherever the text places its markers.
    return texts::whenEveryweek().arg(plan.hour).arg(minuteArg(plan.minute)).arg(qs(formatWeekdays(plan.weekdays)));
}

QString whenText(const EverymonthPlan& plan)
{
    return texts::whenEverymonth().arg(plan.dayOfMonth).arg(plan.hour).arg(minuteArg(plan.minute));
}

QString limitText(const PlanContent& content)
{
    // limitValue holds either a count or seconds, and limitByCount alone says which: 120 with the
    // flag unset reads as 120 seconds.
    return content.limitByCount ? texts::limitTimes(content.limitValue) : texts::limitSeconds().arg(content.limitValue);
}

QString orderText(bool randomOrder)
{
    return randomOrder ? texts::randomOrder() : texts::sequentialOrder();
}

QString stateText(bool disabled)
{
    return disabled ? texts::disabled() : texts::enabled();
}

QStringList planRowTexts(const OncePlan& plan, int row)
{
    // The one-time page keeps the date-range column, always empty.
    return commonRow(plan, row, whenText(plan), QString());
}

QStringList planRowTexts(const EverydayPlan& plan, int row)
{
    return commonRow(plan, row, whenText(plan), dateLimitText(plan.limitDateRange, plan.dateRange));
}

QStringList planRowTexts(const EveryweekPlan& plan, int row)
{
    return commonRow(plan, row, whenText(plan), dateLimitText(plan.limitDateRange, plan.dateRange));
}

QStringList planRowTexts(const EverymonthPlan& plan, int row)
{
    return commonRow(plan, row, whenText(plan), dateLimitText(plan.limitDateRange, plan.dateRange));
}

QStringList holidayRowTexts(const HolidayRange& range)
{
    return {
        qs(range.name),
        stateText(range.disabled),
        qs(formatDate(range.dateRange.start)),
        qs(formatDate(range.dateRange.end)),
    };
}

} // namespace sonavell
