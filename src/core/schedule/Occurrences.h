#pragma once
// Which plans ring when, worked out in one place: how a date resolves (silent as a holiday,
// a day type, a make-up workday ringing as another weekday, an override), the occurrences of
// a span of minutes with the day each lies on, the first one due at a minute and the next one
// after it, and the step of a periodic plan in a tick. The scheduler, the preroll's
// look-ahead, the run sheets, the pre-flight check, the missed-play watch and the web console
// all ask it, so that each of them gives the same answer.
//
// The plain rules are OccurrenceRules and SchoolCalendar's; the index (the plans by minute of
// the day, their day types as bits, the holidays as sorted spans) is its fast path.
//
// For one thread: each owner keeps its own. It remembers the days it resolved while the
// calendar and the holiday list stay as they are.

#include "calendar/SystemTime.h"
#include "plans/PlanKind.h"
#include "plans/PlanStore.h"
#include "schedule/OccurrenceRules.h"
#include "schedule/ScheduleIndex.h"
#include "schedule/SchoolCalendar.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sonavell {

class SchoolDays;

struct Occurrence {
    SystemTime at;       // the minute, seconds 0, weekday filled in
    PlanKind kind = PlanKind::once;
    std::size_t index = 0; // position in its list
    // The first enabled holiday range, in list order, that silences the day of a periodic
    // occurrence: the plan stays silent then. -1 when it plays.
    int holidayIndex = -1;

    bool plays() const { return holidayIndex < 0; }
};

class Occurrences {
public:
    // `days`: the school's calendar as the player holds it, followed as it is replaced; null
    // for none.
    explicit Occurrences(const PlanStore& plans, const SchoolDays* days = nullptr);
    // A calendar that stays as it is while this object lives (a snapshot's, a command's);
    // null or empty for none.
    Occurrences(const PlanStore& plans, const SchoolCalendar* calendar);
    ~Occurrences();
    Occurrences(const Occurrences&) = delete;
    Occurrences& operator=(const Occurrences&) = delete;

    const PlanStore& plans() const { return m_plans; }
    // False where no calendar is in use: every day is then a weekday without a type or a
    // holiday, as before calendars.
    bool calendarInUse() const;

    // How the date resolves. Without a calendar, a holiday or a weekday without a type.
    const DayResolution& day(CalendarDate date);
    // The same for the date of t; null for a t that is no calendar date.
    const DayResolution* day(const SystemTime& t);
    // The first enabled holiday range in list order that silences the date, or -1 (also
    // for a holiday that the calendar overrides).
    int silencingHoliday(CalendarDate date);

    // Every occurrence in [from, until), both taken at their minute, by time and then
    // one-time, daily, weekly and monthly plans, each in list order: the scheduler's queue
    // order. Disabled plans, occurrences outside a plan's dates and a periodic occurrence that
    // has fired already are left out; a periodic occurrence on a silent day is listed with its
    // holiday, by the plan's own rule. On a working day a weekly plan falls as on the weekday
    // the day rings as, and a plan not of the day's type has no occurrence.
    std::vector<Occurrence> between(const SystemTime& from, const SystemTime& until);
    // The first `limit` of between(from, until), worked out lazily: a page of a month's
    // occurrences at the largest lists costs a small part of the whole month.
    std::vector<Occurrence> first(const SystemTime& from, const SystemTime& until, std::size_t limit);
    // The occurrences that should have sounded after the minute of `lastAlive` and before the
    // minute of `now`, at most `maxDays` back, silent days left out.
    std::vector<Occurrence> missed(const SystemTime& lastAlive, const SystemTime& now, int maxDays);
    // The first occurrence that sounds at the minute, in the queue's order; none when no plan
    // falls due then.
    std::optional<Occurrence> firstAt(const SystemTime& minute);
    // The first occurrence that sounds after the minute of `t`, looked for up to `maxDays`
    // ahead.
    std::optional<Occurrence> nextAfter(const SystemTime& t, int maxDays = 366);

    // What a tick does with an enabled periodic plan at the minute, its bookkeeping as the
    // rules keep it: `next` gets its next occurrence. The day is resolved only once a plan's
    // step needs it, and kept in `today` for the rest of the tick.
    struct Today {
        bool asked = false;
        const DayResolution* resolved = nullptr; // null for a minute that is no calendar date
        std::uint64_t typeBit = 0;
        bool silent() const { return resolved && resolved->silent(); }
    };
    struct TickStep {
        PeriodicStep step = PeriodicStep::none;
        // The plan's own rule would change it, but the day is silent: a holiday leaves every
        // periodic plan of the day as it was.
        bool silenced = false;
    };
    template <class Plan>
    TickStep stepAt(std::size_t index, const RuleMinute& minute, Today& today, SystemTime& next);

    // The index of a periodic list: made again when the list changed since it was made or
    // kept (true then), else as it was.
    template <class Plan> bool refreshIndex();
    // The list's changes since the index was made were its plans' nextFireAt and lastFiredAt
    // only, which the index does not hold.
    template <class Plan> void keepIndex();
    // Appends the positions of the enabled plans whose occurrences lie at that minute of the
    // day, ascending (refreshIndex first).
    template <class Plan> void appendPlansAt(int minuteOfDay, std::vector<std::uint32_t>& positions) const;

    // The plan's day types where it has some, else null (it belongs to all).
    template <class Plan> const std::set<std::u16string>* dayTypesOf(const Plan& plan) const;

private:
    struct Span;
    template <class Plan> bool belongs(std::size_t index, const Plan& plan, const Today& today);
    const SchoolCalendar& calendar() const;
    std::uint64_t calendarRevision() const;
    // Made again when the calendar or the holidays change; with the holidays' index if asked
    // for when it is made.
    DayResolver& resolver(bool withIndex);
    const HolidayCalendar& holidayIndex();

    struct ListIndex {
        std::optional<std::uint64_t> revision; // of the list when made or kept
        MinuteBuckets buckets;
        // Each plan's day types as SchoolDays' bits; empty unless a calendar with at most 64
        // types is in use.
        std::vector<std::uint64_t> typeBits;
        std::optional<std::uint64_t> typeBitsRevision;
    };
    template <class Plan> ListIndex& indexOf();
    template <class Plan> const ListIndex& indexOf() const;

    const PlanStore& m_plans;
    const SchoolDays* m_days = nullptr;
    const SchoolCalendar* m_fixedCalendar = nullptr;

    std::optional<std::uint64_t> m_resolverCalendar;
    std::uint64_t m_resolverHolidays = 0;
    std::unique_ptr<DayResolver> m_resolver;
    std::optional<std::uint64_t> m_holidayIndexRevision;
    HolidayCalendar m_holidays;
    std::array<ListIndex, 3> m_lists;
};

// Whether the plan's occurrences fall on the date of a day so resolved, by its own rule and
// ignoring its time of day and dates: a daily plan on every day, a weekly plan on the days of
// its weekdays (a make-up day counting as the weekday it follows), a monthly plan on its day
// of the month (its last day where the month is shorter).
bool fallsOn(const EverydayPlan& plan, CalendarDate date, const DayResolution& day);
bool fallsOn(const EveryweekPlan& plan, CalendarDate date, const DayResolution& day);
bool fallsOn(const EverymonthPlan& plan, CalendarDate date, const DayResolution& day);

} // namespace sonavell
