#include "ui/PlanRowTexts.h"

#include "ui/Texts.h"
#include "calendar/Calendar.h"

namespace sonavell {
namespace {

QString qs(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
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
    return texts::t(u"每天的%1点%2分").arg(plan.hour).arg(plan.minute);
}

QString whenText(const EveryweekPlan& plan)
{
    return texts::t(u"%1点%2分（周%3）").arg(plan.hour).arg(plan.minute).arg(qs(formatWeekdays(plan.weekdays)));
}

QString whenText(const EverymonthPlan& plan)
{
    return texts::t(u"每月%1号的%2点%3分").arg(plan.dayOfMonth).arg(plan.hour).arg(plan.minute);
}

QString limitText(const PlanContent& content)
{
    return (content.limitByCount ? texts::t(u"%1 次") : texts::t(u"%1 秒")).arg(content.limitValue);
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
