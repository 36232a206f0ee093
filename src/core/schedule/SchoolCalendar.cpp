/*
 * Turns a date into a day type and a weekday to ring as, and tells whether the plan with a given
 * key rings on such a day. resolveDayPlainly and DayResolver take the same steps through fixedDay,
 * isHolidayWeek and workingDay, so a rule changed in one of them has to change in the other too.
 * belongsToDay then looks up the plan's key in the calendar's map. DayResolver alone keeps state
 * between calls: two caches that fill as dates are asked for.
 */
#include "schedule/SchoolCalendar.h"

#include "schedule/OccurrenceRules.h"
#include "schedule/ScheduleIndex.h"
#include "text/Text.h"

namespace sonavell {

using namespace std::chrono;

unsigned weekdayOf(CalendarDate date)
{
    // Sunday is 0 here, as the seven-element arrays indexed by this value need; the ISO numbering
    // would make Sunday 7 and read past their end.
    return weekday(date).c_encoding();
}

std::optional<CalendarDate> calendarDateOf(const SystemTime& t)
{
    const year_month_day ymd {year(t.year), month(t.month), day(t.day)};
    // Without this test the conversion below would roll an impossible day over: 31 April would
    // become 1 May.
    if (!ymd.ok())
        return std::nullopt;
    return sys_days(ymd);
}

SystemTime systemTimeOf(CalendarDate date)
{
    const year_month_day ymd(date);
    SystemTime t;
    t.year = std::uint16_t(int(ymd.year()));
    t.month = std::uint16_t(unsigned(ymd.month()));
    t.day = std::uint16_t(unsigned(ymd.day()));
    t.dayOfWeek = std::uint16_t(weekdayOf(date));
    return t;
}

namespace {

// The key is stored in planDayTypes and written to the calendar file. A change to its fields,
// their order or the separator leaves stored entries matching no plan, and those plans then ring
// on all day types.
template <class Plan>
std::string keyOf(PlanKind kind, const Plan& plan, std::string_view extra)
{
    // Fields apart by a character no name or path holds.
    std::string key(countFileName(kind).substr(0, countFileName(kind).size() - 2));
    key += '\x1f';
    key += toUtf8(plan.name.view());
    key += '\x1f';
    // The minute of the day: 7:30 is written as 450.
    key += std::to_string(plan.hour * 60 + plan.minute);
    key += '\x1f';
    key += extra;
    key += '\x1f';
    key += toUtf8(plan.content.contentPath.view());
    return key;
}

// A week of the rotation whose working days are all silent: Monday to Friday each in an
// enabled holiday range and none of them a make-up workday or overridden.
// holidayOn, the dates that the index finds no holiday on passed over at once.
const HolidayRange* holidayOn(const std::vector<HolidayRange>& holidays, const HolidayCalendar* index, CalendarDate date)
{
    // The index can only rule a date out. Otherwise the list is searched, because the caller may
    // need the range itself for its name.
    if (index && index->contains(systemTimeOf(date)) == false)
        return nullptr;
    return holidayOn(holidays, date);
}

bool isHolidayWeek(const SchoolCalendar& calendar, const std::vector<HolidayRange>& holidays, CalendarDate monday,
                   const HolidayCalendar* index = nullptr)
{
    // Saturday and Sunday are not looked at. With a holiday from Monday to Friday and an override
    // on Wednesday, the loop stops at i = 2 and the week counts.
    for (int i = 0; i < 5; ++i) {
        const CalendarDate date = monday + days(i);
        if (calendar.overrides.contains(date) || calendar.makeupWorkdays.contains(date) || !holidayOn(holidays, index, date))
            return false;
    }
    return true;
}

// The Monday of the date's week.
CalendarDate mondayOf(CalendarDate date)
{
    // Sunday (0) goes back six days, Monday (1) none, Wednesday (3) two, so a Sunday closes the
    // week that began six days earlier.
    return date - days((weekdayOf(date) + 6) % 7);
}

// Whole weeks from the anchor's week to the date's, or nullopt before the anchor's week.
std::optional<std::int64_t> weeksSinceAnchor(const WeekRotation& rotation, CalendarDate date)
{
    const std::int64_t weeks = (mondayOf(date) - mondayOf(rotation.anchor)).count() / 7;
    // The second test is for the anchor's own week, where weeks is 0: with a Wednesday anchor,
    // that week's Monday and Tuesday have no rotation week, and the following Monday is already
    // week 1.
    if (weeks < 0 || date < rotation.anchor)
        return std::nullopt;
    return weeks;
}

// The day type of a working day that is neither overridden nor a holiday: the rotation's for
// `week` (when it gives one), else the weekday's default.
DayResolution workingDay(const SchoolCalendar& calendar, unsigned dayOfWeek, std::optional<std::size_t> week)
{
    DayResolution day;
    day.ringsAsWeekday = dayOfWeek;
    // A given week must be a valid index into an existing rotation; both callers get it from a
    // remainder by weeks.size(). An empty cell falls through to the weekday's default.
    if (week && !calendar.rotation->weeks[*week][dayOfWeek].empty()) {
        day.reason = DayReason::rotation;
        day.dayType = calendar.rotation->weeks[*week][dayOfWeek];
        return day;
    }
    day.reason = DayReason::weekday;
    day.dayType = calendar.weekdayTypes[dayOfWeek];
    return day;
}

// What the override, the holidays and the make-up days say of the date, before any rotation
// or weekday default; nullopt where they say nothing.
std::optional<DayResolution> fixedDay(const SchoolCalendar& calendar, const std::vector<HolidayRange>& holidays,
                                      CalendarDate date, const HolidayCalendar* index = nullptr)
{
    const unsigned dayOfWeek = weekdayOf(date);
    // Looked up before the holidays, so an overridden date inside a holiday range still rings,
    // with the weekly plans of its own weekday.
    if (const auto found = calendar.overrides.find(date); found != calendar.overrides.end())
        return DayResolution {DayReason::overridden, found->second, dayOfWeek, {}};
    if (const HolidayRange* holiday = holidayOn(holidays, index, date))
        return DayResolution {DayReason::holiday, {}, dayOfWeek, holiday->name.str()};
    return std::nullopt;
}

} // namespace

std::string planKey(PlanKind kind, const EverydayPlan& plan)
{
    return keyOf(kind, plan, "");
}

std::string planKey(PlanKind kind, const EveryweekPlan& plan)
{
    std::string weekdays;
    for (bool on : plan.weekdays)
        weekdays += on ? '1' : '0';
    return keyOf(kind, plan, weekdays);
}

std::string planKey(PlanKind kind, const EverymonthPlan& plan)
{
    return keyOf(kind, plan, std::to_string(plan.dayOfMonth));
}

const HolidayRange* holidayOn(const std::vector<HolidayRange>& holidays, CalendarDate date)
{
    // The result points into the caller's vector and holds only until that vector changes.
    const int found = firstHolidayOn(holidays, systemTimeOf(date));
    return found < 0 ? nullptr : &holidays[std::size_t(found)];
}

DayResolution resolveDayPlainly(const SchoolCalendar& calendar, const std::vector<HolidayRange>& holidays,
                                CalendarDate date)
{
    // Returning here keeps a make-up entry inside a holiday range from making that date ring.
    if (std::optional<DayResolution> fixed = fixedDay(calendar, holidays, date))
        return *fixed;

    unsigned dayOfWeek = weekdayOf(date);
    std::u16string makeupName;
    const auto makeup = calendar.makeupWorkdays.find(date);
    if (makeup != calendar.makeupWorkdays.end()) {
        // The remainder keeps the value within the seven-element arrays, whatever number the field
        // was given.
        dayOfWeek = makeup->second.ringsAsWeekday % 7;
        makeupName = makeup->second.name;
    }

    std::optional<std::size_t> week;
    if (calendar.rotation && !calendar.rotation->weeks.empty()) {
        if (const std::optional<std::int64_t> since = weeksSinceAnchor(*calendar.rotation, date)) {
            std::int64_t counted = *since;
            if (!calendar.rotation->holidayWeeksCount) {
                const CalendarDate first = mondayOf(calendar.rotation->anchor);
                // The date's own week is left out; only the weeks before it can hold the cycle
                // back. With two weeks in the cycle, since = 3 and one holiday week among weeks 0
                // to 2, counted is 2 and the index 0 instead of 1.
                for (std::int64_t w = 0; w < *since; ++w)
                    counted -= isHolidayWeek(calendar, holidays, first + weeks(w)) ? 1 : 0;
            }
            week = std::size_t(counted % std::int64_t(calendar.rotation->weeks.size()));
        }
    }

    DayResolution day = workingDay(calendar, dayOfWeek, week);
    // workingDay has set its own reason by now, so this must come after it. The day type it found,
    // from the rotation or the weekday, stays.
    if (makeup != calendar.makeupWorkdays.end()) {
        day.reason = DayReason::makeupWorkday;
        day.name = makeupName;
    }
    return day;
}

bool belongsToDay(const SchoolCalendar& calendar, const std::string& planKey, const DayResolution& day)
{
    // Tested first, since a plan without listed day types would otherwise ring on a holiday.
    if (day.silent())
        return false;
    const auto found = calendar.planDayTypes.find(planKey);
    if (found == calendar.planDayTypes.end() || found->second.empty())
        return true;
    return found->second.contains(day.dayType);
}

// Only references and a pointer are kept, so the calendar, the holidays and the index must outlive
// the resolver.
DayResolver::DayResolver(const SchoolCalendar& calendar, const std::vector<HolidayRange>& holidays,
                         const HolidayCalendar* index)
    : m_calendar(calendar)
    , m_holidays(holidays)
    , m_index(index)
{
}

std::optional<std::size_t> DayResolver::rotationWeek(CalendarDate date)
{
    const std::optional<WeekRotation>& rotation = m_calendar.rotation;
    if (!rotation || rotation->weeks.empty())
        return std::nullopt;
    const std::optional<std::int64_t> since = weeksSinceAnchor(*rotation, date);
    if (!since)
        return std::nullopt;
    std::int64_t counted = *since;
    if (!rotation->holidayWeeksCount) {
        // m_skippedBefore[w]: holiday weeks among weeks 0 .. w-1.
        const CalendarDate first = mondayOf(rotation->anchor);
        if (m_skippedBefore.empty())
            m_skippedBefore.push_back(0);
        // Entry w + 1 is entry w plus one if week w is a holiday week, so each week is judged
        // once. If only week 1 is one, since = 3 fills 0, 0, 1, 1 and counted becomes 3 - 1 = 2.
        while (std::int64_t(m_skippedBefore.size()) <= *since) {
            const std::int64_t w = std::int64_t(m_skippedBefore.size()) - 1;
            m_skippedBefore.push_back(m_skippedBefore.back() + (isHolidayWeek(m_calendar, m_holidays, first + weeks(w), m_index) ? 1 : 0));
        }
        counted -= m_skippedBefore[std::size_t(*since)];
    }
    return std::size_t(counted % std::int64_t(rotation->weeks.size()));
}

const DayResolution& DayResolver::resolve(CalendarDate date)
{
    const std::int64_t key = date.time_since_epoch().count();
    if (const auto found = m_days.find(key); found != m_days.end())
        return found->second;

    DayResolution day;
    if (std::optional<DayResolution> fixed = fixedDay(m_calendar, m_holidays, date, m_index)) {
        day = std::move(*fixed);
    } else if (const auto makeup = m_calendar.makeupWorkdays.find(date); makeup != m_calendar.makeupWorkdays.end()) {
        // The weekday comes from the make-up entry but the rotation week from the date itself: a
        // Saturday ringing as Monday takes the Monday cell of its own week.
        day = workingDay(m_calendar, makeup->second.ringsAsWeekday % 7, rotationWeek(date));
        day.reason = DayReason::makeupWorkday;
        day.name = makeup->second.name;
    } else {
        day = workingDay(m_calendar, weekdayOf(date), rotationWeek(date));
    }
    // References to elements of an unordered_map survive later insertions, so a result stays valid
    // while the resolver lives.
    return m_days.emplace(key, std::move(day)).first->second;
}

} // namespace sonavell
