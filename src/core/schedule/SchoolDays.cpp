#include "schedule/SchoolDays.h"

#include "calendar/Calendar.h"

#include <type_traits>

namespace sonavell {
namespace {

using namespace std::chrono;

constexpr std::u16string_view kWeekdayNames[7] = {u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};

SystemTime atMinuteOf(CalendarDate date, int minuteOfDay)
{
    SystemTime t = systemTimeOf(date);
    t.wHour = std::uint16_t(minuteOfDay / 60);
    t.wMinute = std::uint16_t(minuteOfDay % 60);
    return t;
}

} // namespace

void SchoolDays::replace(SchoolCalendar calendar)
{
    m_calendar = std::move(calendar);
    m_inUse = !m_calendar.isEmpty();
    ++m_revision;
}

bool fallsOn(const EverydayPlan&, CalendarDate, const DayResolution&)
{
    return true;
}

bool fallsOn(const EveryweekPlan& plan, CalendarDate, const DayResolution& day)
{
    return plan.weekdays[day.ringsAsWeekday % 7];
}

bool fallsOn(const EverymonthPlan& plan, CalendarDate date, const DayResolution&)
{
    const year_month_day ymd(date);
    const unsigned last = unsigned(year_month_day_last(ymd.year() / ymd.month() / std::chrono::last).day());
    const unsigned wanted = plan.dayOfMonth < 1 ? 0u : std::min(unsigned(plan.dayOfMonth), last);
    return unsigned(ymd.day()) == wanted;
}

template <class Plan>
PeriodicStep previewOnDay(const SchoolCalendar& calendar, const Plan& plan, const RuleMinute& minute,
                          const DayResolution& day, SystemTime& next)
{
    const PeriodicStep step = previewPeriodic(plan, minute, next);
    if (day.silent() || plan.disabled || minute.msOfDay() < 0)
        return step;
    const CalendarDate date {days(minute.day())};
    // Only a weekly plan on a make-up day can fall on the day where its own rule says it does
    // not, or not where it says it does; for every other plan the rule's answer stands.
    bool shifted = false;
    if constexpr (std::is_same_v<Plan, EveryweekPlan>)
        shifted = day.ringsAsWeekday != weekdayOf(date);
    if (!shifted) {
        if (step != PeriodicStep::fire || ringsOnDay(calendar, plan, day))
            return step;
        return next == plan.nextFireAt ? PeriodicStep::none : PeriodicStep::refresh;
    }
    const std::optional<int> planMinute = minuteOfDay(plan);
    if (planMinute && *planMinute * 60'000 == minute.msOfDay() && fallsOn(plan, date, day)) {
        const SystemTime occurrence = atMinuteOf(date, *planMinute);
        if (compareTimes(plan.lastFiredAt, occurrence) != 0
            && (!plan.limitDateRange || dateWithin(plan.dateRange, minute.now()))
            && ringsOnDay(calendar, plan, day)) {
            next = occurrence;
            return PeriodicStep::fire;
        }
    }
    if (step != PeriodicStep::fire)
        return step;
    return next == plan.nextFireAt ? PeriodicStep::none : PeriodicStep::refresh;
}

template PeriodicStep previewOnDay(const SchoolCalendar&, const EverydayPlan&, const RuleMinute&, const DayResolution&,
                                   SystemTime&);
template PeriodicStep previewOnDay(const SchoolCalendar&, const EveryweekPlan&, const RuleMinute&, const DayResolution&,
                                   SystemTime&);
template PeriodicStep previewOnDay(const SchoolCalendar&, const EverymonthPlan&, const RuleMinute&, const DayResolution&,
                                   SystemTime&);

const DayResolution* ResolvedDays::resolve(const SchoolDays* days, const PlanStore& plans, CalendarDate date)
{
    if (!days || !days->inUse())
        return nullptr;
    if (!m_resolver || m_calendarRevision != days->revision() || m_holidayRevision != plans.revision(PlanKind::holiday)) {
        m_resolver = std::make_unique<DayResolver>(days->calendar(), plans.holiday());
        m_calendarRevision = days->revision();
        m_holidayRevision = plans.revision(PlanKind::holiday);
    }
    return &m_resolver->resolve(date);
}

const DayResolution* ResolvedDays::resolve(const SchoolDays* days, const PlanStore& plans, const SystemTime& t)
{
    if (!days || !days->inUse())
        return nullptr;
    const std::optional<CalendarDate> date = calendarDateOf(t);
    return date ? resolve(days, plans, *date) : nullptr;
}

std::u16string dayText(const DayResolution& day)
{
    const std::u16string_view followed = kWeekdayNames[day.ringsAsWeekday % 7];
    switch (day.reason) {
    case DayReason::holiday: return u"节假日：" + day.name;
    case DayReason::overridden: return day.dayType.empty() ? u"覆盖" : day.dayType + u"（覆盖）";
    case DayReason::makeupWorkday:
        if (day.dayType.empty())
            return u"调休上班（按" + std::u16string(followed) + u"）";
        return day.dayType + u"（调休上班，按" + std::u16string(followed) + u"）";
    case DayReason::rotation: return day.dayType + u"（轮换）";
    case DayReason::weekday: break;
    }
    return day.dayType;
}

} // namespace sonavell
