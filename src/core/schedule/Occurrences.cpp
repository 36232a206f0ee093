#include "schedule/Occurrences.h"

#include "calendar/Calendar.h"
#include "schedule/RunSheet.h"
#include "schedule/SchoolDays.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <type_traits>

namespace sonavell {
namespace {

using namespace std::chrono;

constexpr std::uint64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr int kMinutesPerDay = 24 * 60;

const SchoolCalendar kNoCalendar {};

template <class Plan> constexpr std::size_t kListSlot = std::size_t(kKindOf<Plan>) - 1;

SystemTime minuteOf(const SystemTime& t)
{
    SystemTime minute = t;
    minute.second = 0;
    minute.milliseconds = 0;
    // The conversion fills in the weekday, which the weekly rule reads.
    return addSeconds(minute, 0);
}

// True when both values are the same instant; for valid values the same answer as
// compareTimes(a, b) == 0, without the conversion to ticks.
bool sameInstant(const SystemTime& a, const SystemTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour
        && a.minute == b.minute && a.second == b.second && a.milliseconds == b.milliseconds;
}

auto minuteFields(const SystemTime& t) { return std::tuple(t.year, t.month, t.day, t.hour, t.minute); }
auto minuteFields(const PackedTime& t) { return std::tuple(t.year(), t.month(), t.day(), t.hour(), t.minute()); }

// What `step`, previewPeriodic's answer for the plan at the minute (with `next`), becomes on a
// working day of the school's calendar: `fire` only when the plan falls on the day, belongs
// to its type (`belongs()`, asked only then) and has not fired at this minute; otherwise
// `refresh` or `none` as nextFireAt needs.
template <class Plan, class Belongs>
PeriodicStep stepOnWorkingDay(const Plan& plan, const RuleMinute& minute, const DayResolution& day, PeriodicStep step,
                              SystemTime& next, Belongs belongs)
{
    if (plan.disabled || minute.msOfDay() < 0)
        return step;
    // Only a weekly plan on a make-up day can fall on the day where its own rule says it does
    // not, or not where it says it does; for every other plan the rule's answer stands.
    bool shifted = false;
    if constexpr (std::is_same_v<Plan, EveryweekPlan>)
        shifted = day.ringsAsWeekday != weekdayOf(CalendarDate {days(minute.day())});
    if (!shifted) {
        if (step != PeriodicStep::fire || belongs())
            return step;
        return next == plan.nextFireAt ? PeriodicStep::none : PeriodicStep::refresh;
    }
    const std::optional<int> planMinute = minuteOfDay(plan);
    const CalendarDate date {days(minute.day())};
    if (planMinute && *planMinute * 60'000 == minute.msOfDay() && fallsOn(plan, date, day)) {
        SystemTime occurrence = systemTimeOf(date);
        occurrence.hour = std::uint16_t(*planMinute / 60);
        occurrence.minute = std::uint16_t(*planMinute % 60);
        if (compareTimes(plan.lastFiredAt, occurrence) != 0
            && (!plan.limitDateRange || dateWithin(plan.dateRange, minute.now())) && belongs()) {
            next = occurrence;
            return PeriodicStep::fire;
        }
    }
    if (step != PeriodicStep::fire)
        return step;
    return next == plan.nextFireAt ? PeriodicStep::none : PeriodicStep::refresh;
}

// One entry per occurrence, keyed by its minute counted from the span's start; the holiday
// is filled in from its day when it is handed out.
struct Found {
    std::uint32_t minute;
    int day;
    Occurrence occurrence;
};

// The next occurrence of one plan in the lazy merge: the scheduler's order within a minute
// is one-time, daily, weekly and monthly plans, each in list order, which PlanKind's order
// and the position give.
struct Pending {
    Found found;
    int nextDay; // where the plan's following occurrence is looked for

    bool operator>(const Pending& other) const
    {
        return std::tuple(found.minute, found.occurrence.kind, found.occurrence.index)
            > std::tuple(other.found.minute, other.found.occurrence.kind, other.found.occurrence.index);
    }
};

} // namespace

// A span of whole minutes and its days: where each begins, as "now" for the rules and in
// minutes from the span's start, how it resolves and its holiday, both looked up the first
// time an occurrence needs them.
struct Occurrences::Span {
    static constexpr int kUnknown = -2;

    Occurrences& owner;
    SystemTime start;
    std::uint64_t startTicks = 0;
    std::uint64_t endTicks = 0;
    // For calendar values the fields' order is the order in time: most one-time plans are
    // passed over by it without the conversion to ticks.
    std::tuple<std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t> startFields, endFields;
    std::uint32_t spanMinutes = 0;

    std::vector<SystemTime> from;      // the span's start on the first day, else midnight
    std::vector<CalendarDate> dates;
    std::vector<std::uint32_t> minute; // minutes from the span's start to `from`
    std::vector<int> firstMinuteOfDay; // the minute of the day at `from`
    std::vector<const DayResolution*> resolved; // null until asked
    std::vector<int> holiday;                   // kUnknown until asked
    // Without a calendar, each day as a weekday without a type, for the plans' rules: a
    // holiday keeps their occurrences, so the day is resolved only to list one.
    bool calendarInUse = false;
    std::vector<DayResolution> ownWeekdays;

    explicit Span(Occurrences& owner)
        : owner(owner)
    {
    }

    int count() const { return int(from.size()); }

    const DayResolution& dayOf(int d)
    {
        const DayResolution*& found = resolved[std::size_t(d)];
        if (!found)
            found = &owner.resolver(calendarInUse).resolve(dates[std::size_t(d)]);
        return *found;
    }

    const DayResolution& ruleDayOf(int d) { return calendarInUse ? dayOf(d) : ownWeekdays[std::size_t(d)]; }

    int holidayOf(int d)
    {
        int& found = holiday[std::size_t(d)];
        if (found == kUnknown)
            found = dayOf(d).silent() ? owner.silencingHoliday(dates[std::size_t(d)]) : -1;
        return found;
    }

    // A span shorter than a day holds each minute of the day at most once, so a plan whose
    // occurrences lie at a minute outside it has none in it: the pre-flight check asks for a
    // few minutes at every minute, and this spares it the rules for almost every plan.
    template <typename Plan>
    bool missesMinuteOf(const Plan& plan) const
    {
        if (spanMinutes >= std::uint32_t(kMinutesPerDay))
            return false;
        const std::optional<int> planMinute = minuteOfDay(plan);
        if (!planMinute)
            return true;
        const int fromStart = (*planMinute - firstMinuteOfDay.front() + kMinutesPerDay) % kMinutesPerDay;
        return std::uint32_t(fromStart) >= spanMinutes;
    }

    template <typename Plan>
    bool takesPart(const Plan& plan) const
    {
        return plan.disabled == 0 && !missesMinuteOf(plan);
    }

    // The one-time plan's occurrence, if it lies in the span and the scheduler would fire it.
    std::optional<Found> onceIn(const OncePlan& plan, std::size_t index) const
    {
        // Only a plan set to a whole minute is ever due; any other has expired by then.
        const PackedTime& fireAt = plan.fireAt;
        if (!isValidCalendarValue(fireAt))
            return std::nullopt;
        if (const auto fields = minuteFields(fireAt); fields < startFields || fields >= endFields)
            return std::nullopt;
        const SystemTime at = minuteOf(fireAt);
        const std::optional<std::uint64_t> ticks = toTicks(at);
        if (!ticks || *ticks < startTicks || *ticks >= endTicks || onceState(plan, at) != OnceState::due)
            return std::nullopt;
        return Found {std::uint32_t((*ticks - startTicks) / kTicksPerMinute), -1, {at, PlanKind::once, index, -1}};
    }

    // Each periodic plan sounds at most once a day. The plan's first occurrence on day `d` of
    // the span or later, with `d` moved past its day; false when it has none left. Asked from
    // the start of the span, then from the day after each occurrence, a plan is read once for
    // the whole span. A silent day keeps the occurrences of the plan's own rule (its own
    // weekday, whatever its type), listed with the holiday.
    template <typename Plan>
    bool nextIn(const Plan& plan, std::size_t index, int& d, Found& out)
    {
        const std::optional<int> planMinute = minuteOfDay(plan);
        const std::set<std::u16string>* types = planMinute ? owner.dayTypesOf(plan) : nullptr;
        while (planMinute && d < count()) {
            const int day = d++;
            const int first = firstMinuteOfDay[std::size_t(day)];
            if (*planMinute < first)
                continue;
            const std::uint32_t at = minute[std::size_t(day)] + std::uint32_t(*planMinute - first);
            if (at >= spanMinutes)
                break;
            const DayResolution& resolution = ruleDayOf(day);
            if (types && !resolution.silent() && !types->contains(resolution.dayType))
                continue;
            const CalendarDate date = dates[std::size_t(day)];
            if (!fallsOn(plan, date, resolution))
                continue;
            SystemTime next = from[std::size_t(day)];
            next.hour = std::uint16_t(*planMinute / 60);
            next.minute = std::uint16_t(*planMinute % 60);
            if ((plan.limitDateRange == 0 || dateWithin(plan.dateRange, next)) && !sameInstant(next, plan.lastFiredAt)) {
                out = {at, day, {next, kKindOf<Plan>, index, -1}};
                return true;
            }
        }
        d = count();
        return false;
    }

    Occurrence handedOut(const Found& found)
    {
        Occurrence occurrence = found.occurrence;
        if (occurrence.kind != PlanKind::once)
            occurrence.holidayIndex = holidayOf(found.day);
        return occurrence;
    }
};

Occurrences::Occurrences(const PlanStore& plans, const SchoolDays* days)
    : m_plans(plans)
    , m_days(days)
{
}

Occurrences::Occurrences(const PlanStore& plans, const SchoolCalendar* calendar)
    : m_plans(plans)
    , m_fixedCalendar(calendar && !calendar->isEmpty() ? calendar : nullptr)
{
}

Occurrences::~Occurrences() = default;

const SchoolCalendar& Occurrences::calendar() const
{
    if (m_days)
        return m_days->inUse() ? m_days->calendar() : kNoCalendar;
    return m_fixedCalendar ? *m_fixedCalendar : kNoCalendar;
}

bool Occurrences::calendarInUse() const
{
    return &calendar() != &kNoCalendar;
}

std::uint64_t Occurrences::calendarRevision() const
{
    return m_days ? m_days->revision() : 0;
}

const HolidayCalendar& Occurrences::holidayIndex()
{
    if (m_holidayIndexRevision != m_plans.revision(PlanKind::holiday)) {
        m_holidays.rebuild(m_plans.holiday());
        m_holidayIndexRevision = m_plans.revision(PlanKind::holiday);
    }
    return m_holidays;
}

DayResolver& Occurrences::resolver(bool withIndex)
{
    if (!m_resolver || m_resolverCalendar != calendarRevision() || m_resolverHolidays != m_plans.revision(PlanKind::holiday)) {
        // Without a calendar the empty one resolves every date as before calendars: a holiday
        // or a weekday without a type. Building the holidays' index costs as much as looking
        // through every range on a few days: a span without a calendar resolves only the days
        // it lists a periodic occurrence on, but a calendar resolves every day of its span
        // and a rotation the weeks before it too.
        m_resolver = std::make_unique<DayResolver>(calendar(), m_plans.holiday(), withIndex ? &holidayIndex() : nullptr);
        m_resolverCalendar = calendarRevision();
        m_resolverHolidays = m_plans.revision(PlanKind::holiday);
    }
    return *m_resolver;
}

const DayResolution& Occurrences::day(CalendarDate date)
{
    return resolver(true).resolve(date);
}

const DayResolution* Occurrences::day(const SystemTime& t)
{
    const std::optional<CalendarDate> date = calendarDateOf(t);
    return date ? &day(*date) : nullptr;
}

int Occurrences::silencingHoliday(CalendarDate date)
{
    if (!day(date).silent())
        return -1;
    return firstHolidayOn(m_plans.holiday(), systemTimeOf(date));
}

template <class Plan>
const std::set<std::u16string>* Occurrences::dayTypesOf(const Plan& plan) const
{
    if (m_days)
        return m_days->inUse() ? m_days->dayTypesOf(plan) : nullptr;
    return m_fixedCalendar ? planDayTypesOf(*m_fixedCalendar, plan) : nullptr;
}

template const std::set<std::u16string>* Occurrences::dayTypesOf(const EverydayPlan&) const;
template const std::set<std::u16string>* Occurrences::dayTypesOf(const EveryweekPlan&) const;
template const std::set<std::u16string>* Occurrences::dayTypesOf(const EverymonthPlan&) const;

// ---- Spans ---------------------------------------------------------------------------------

std::vector<Occurrence> Occurrences::between(const SystemTime& fromTime, const SystemTime& until)
{
    return first(fromTime, until, ~std::size_t(0));
}

std::vector<Occurrence> Occurrences::first(const SystemTime& fromTime, const SystemTime& until, std::size_t limit)
{
    if (limit == 0)
        return {};
    Span span(*this);
    span.start = minuteOf(fromTime);
    const SystemTime end = minuteOf(until);
    const std::optional<std::uint64_t> startTicks = toTicks(span.start);
    const std::optional<std::uint64_t> endTicks = toTicks(end);
    if (!startTicks || !endTicks || *endTicks <= *startTicks)
        return {};
    span.startTicks = *startTicks;
    span.endTicks = *endTicks;
    span.startFields = minuteFields(span.start);
    span.endFields = minuteFields(end);
    span.spanMinutes = std::uint32_t((*endTicks - *startTicks) / kTicksPerMinute);
    for (SystemTime day = span.start;;) {
        const std::uint32_t minute = span.minute.empty()
            ? 0
            : span.minute.back() + std::uint32_t(kMinutesPerDay - span.firstMinuteOfDay.back());
        if (minute >= span.spanMinutes)
            break;
        span.from.push_back(day);
        span.dates.push_back(*calendarDateOf(day));
        span.minute.push_back(minute);
        span.firstMinuteOfDay.push_back(day.hour * 60 + day.minute);
        day = dayStart(day, 1);
    }
    span.resolved.assign(span.from.size(), nullptr);
    span.holiday.assign(span.from.size(), Span::kUnknown);
    span.calendarInUse = calendarInUse();
    if (!span.calendarInUse) {
        for (const CalendarDate date : span.dates)
            span.ownWeekdays.push_back({DayReason::weekday, {}, weekdayOf(date), {}});
    }

    const PlanStore& plans = m_plans;
    const std::vector<OncePlan>& once = plans.once();
    if (limit == ~std::size_t(0)) {
        // The whole span: every occurrence, then a stable counting sort by minute keeps, within
        // each minute, one-time plans before daily, weekly and monthly ones, each in list order.
        std::vector<Found> found;
        for (std::size_t i = 0; i < once.size(); ++i) {
            if (const std::optional<Found> occurrence = span.onceIn(once[i], i))
                found.push_back(*occurrence);
        }
        // At most one occurrence a day for each plan, and one a month for a monthly plan;
        // only a span of days is sure to hold most plans.
        const std::size_t dayCount = span.from.size();
        if (span.spanMinutes >= std::uint32_t(kMinutesPerDay))
            found.reserve(found.size() + (plans.everyday().size() + plans.everyweek().size()) * dayCount
                          + plans.everymonth().size() * (dayCount / 28 + 2));
        const auto add = [&](const auto& list) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (!span.takesPart(list[i]))
                    continue;
                Found next;
                for (int d = 0; span.nextIn(list[i], i, d, next);)
                    found.push_back(next);
            }
        };
        add(plans.everyday());
        add(plans.everyweek());
        add(plans.everymonth());
        std::vector<std::uint32_t> firstOfMinute(span.spanMinutes + 1, 0);
        for (const Found& f : found)
            ++firstOfMinute[f.minute + 1];
        for (std::uint32_t m = 0; m < span.spanMinutes; ++m)
            firstOfMinute[m + 1] += firstOfMinute[m];
        std::vector<Occurrence> all(found.size());
        for (const Found& f : found)
            all[firstOfMinute[f.minute]++] = span.handedOut(f);
        return all;
    }

    // Every plan's first occurrence in the span; each one handed out makes way for the next
    // of its plan.
    std::vector<Pending> heap;
    heap.reserve(once.size() + plans.everyday().size() + plans.everyweek().size() + plans.everymonth().size());
    for (std::size_t i = 0; i < once.size(); ++i) {
        if (const std::optional<Found> occurrence = span.onceIn(once[i], i))
            heap.push_back({*occurrence, span.count()});
    }
    const auto seed = [&](const auto& list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!span.takesPart(list[i]))
                continue;
            Pending pending {{}, 0};
            if (span.nextIn(list[i], i, pending.nextDay, pending.found))
                heap.push_back(pending);
        }
    };
    seed(plans.everyday());
    seed(plans.everyweek());
    seed(plans.everymonth());
    std::make_heap(heap.begin(), heap.end(), std::greater<>());

    std::vector<Occurrence> head;
    head.reserve(std::min(limit, heap.size()));
    while (head.size() < limit && !heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        Pending& pending = heap.back();
        head.push_back(span.handedOut(pending.found));
        const PlanKind kind = pending.found.occurrence.kind;
        const std::size_t index = pending.found.occurrence.index;
        bool more = false;
        switch (kind) {
        case PlanKind::everyday: more = span.nextIn(plans.everyday()[index], index, pending.nextDay, pending.found); break;
        case PlanKind::everyweek: more = span.nextIn(plans.everyweek()[index], index, pending.nextDay, pending.found); break;
        case PlanKind::everymonth: more = span.nextIn(plans.everymonth()[index], index, pending.nextDay, pending.found); break;
        default: break;
        }
        if (more)
            std::push_heap(heap.begin(), heap.end(), std::greater<>());
        else
            heap.pop_back();
    }
    return head;
}

std::vector<Occurrence> Occurrences::missed(const SystemTime& lastAlive, const SystemTime& now, int maxDays)
{
    const SystemTime until = minuteOf(now);
    SystemTime fromTime = addSeconds(minuteOf(lastAlive), 60);
    const std::optional<std::uint64_t> untilTicks = toTicks(until);
    const std::optional<std::uint64_t> startTicks = toTicks(fromTime);
    if (!untilTicks || !startTicks)
        return {};
    const std::uint64_t limit = std::uint64_t(maxDays) * kSecondsPerDay * kTicksPerSecond;
    if (*untilTicks > limit && *startTicks < *untilTicks - limit)
        fromTime = fromTicks(*untilTicks - limit);
    std::vector<Occurrence> sounding = between(fromTime, until);
    std::erase_if(sounding, [](const Occurrence& o) { return !o.plays(); });
    return sounding;
}

std::optional<Occurrence> Occurrences::firstAt(const SystemTime& minute)
{
    const SystemTime start = minuteOf(minute);
    // On a silent day only a one-time plan sounds, and those come first in the minute.
    for (const Occurrence& o : first(start, addSeconds(start, 60), 1)) {
        if (o.plays())
            return o;
    }
    return std::nullopt;
}

std::optional<Occurrence> Occurrences::nextAfter(const SystemTime& t, int maxDays)
{
    // Day by day: a silent day's periodic occurrences come before a one-time plan later on it.
    SystemTime from = addSeconds(minuteOf(t), 60);
    for (int d = 0; d <= maxDays; ++d) {
        const SystemTime until = dayStart(from, 1);
        for (const Occurrence& o : between(from, until)) {
            if (o.plays())
                return o;
        }
        from = until;
    }
    return std::nullopt;
}

// ---- The tick ------------------------------------------------------------------------------

template <class Plan>
Occurrences::ListIndex& Occurrences::indexOf()
{
    return m_lists[kListSlot<Plan>];
}

template <class Plan>
const Occurrences::ListIndex& Occurrences::indexOf() const
{
    return m_lists[kListSlot<Plan>];
}

template <class Plan>
bool Occurrences::refreshIndex()
{
    ListIndex& index = indexOf<Plan>();
    const std::vector<Plan>& plans = m_plans.listOf<Plan>();
    bool made = false;
    if (index.revision != m_plans.revision(kKindOf<Plan>)) {
        index.buckets.rebuild(plans);
        index.revision = m_plans.revision(kKindOf<Plan>);
        index.typeBits.clear();
        made = true;
    }
    // A plan's day types are looked up once for each state of the list and the calendar, not
    // once a day: at the largest lists the lookup would be most of the cost of a tick.
    if (m_days && m_days->inUse() && m_days->typesFitInBits()
        && (index.typeBits.size() != plans.size() || index.typeBitsRevision != m_days->revision())) {
        index.typeBits.resize(plans.size());
        for (std::size_t i = 0; i < plans.size(); ++i)
            index.typeBits[i] = m_days->dayTypeBits(plans[i]);
        index.typeBitsRevision = m_days->revision();
    }
    return made;
}

template <class Plan>
void Occurrences::keepIndex()
{
    indexOf<Plan>().revision = m_plans.revision(kKindOf<Plan>);
}

template <class Plan>
void Occurrences::appendPlansAt(int minuteOfDay, std::vector<std::uint32_t>& positions) const
{
    indexOf<Plan>().buckets.appendPlansAt(minuteOfDay, positions);
}

template <class Plan>
bool Occurrences::belongs(std::size_t i, const Plan& plan, const Today& today)
{
    const ListIndex& index = indexOf<Plan>();
    if (m_days && index.typeBits.size() == m_plans.listOf<Plan>().size()
        && index.typeBitsRevision == m_days->revision())
        return index.typeBits[i] == 0 || (index.typeBits[i] & today.typeBit) != 0;
    const std::set<std::u16string>* types = dayTypesOf(plan);
    return !types || types->contains(today.resolved->dayType);
}

template <class Plan>
Occurrences::TickStep Occurrences::stepAt(std::size_t i, const RuleMinute& minute, Today& today, SystemTime& next)
{
    const Plan& plan = m_plans.listOf<Plan>()[i];
    PeriodicStep step = previewPeriodic(plan, minute, next);
    // A weekly plan can fall due on a make-up day where its own rule says nothing happens.
    const bool inUse = calendarInUse();
    if (step == PeriodicStep::none && !(inUse && std::is_same_v<Plan, EveryweekPlan>))
        return {};
    // The day is resolved once a plan needs it: a tick in which no plan fires and no
    // nextFireAt changes comes out the same on a holiday and on any other day.
    if (!today.asked) {
        today.asked = true;
        today.resolved = day(minute.now());
        if (today.resolved && m_days && inUse)
            today.typeBit = m_days->dayTypeBit(today.resolved->dayType);
    }
    if (today.silent())
        return {step, step != PeriodicStep::none};
    // A plan not of the day's type keeps its bookkeeping as if it had been passed over; a
    // weekly plan on a make-up day fires as on the weekday the day follows.
    if (inUse && today.resolved)
        step = stepOnWorkingDay(plan, minute, *today.resolved, step, next, [&] { return belongs(i, plan, today); });
    return {step};
}

#define SONAVELL_PERIODIC(Plan)                                                                                        \
    template bool Occurrences::refreshIndex<Plan>();                                                                   \
    template void Occurrences::keepIndex<Plan>();                                                                      \
    template void Occurrences::appendPlansAt<Plan>(int, std::vector<std::uint32_t>&) const;                            \
    template Occurrences::TickStep Occurrences::stepAt<Plan>(std::size_t, const RuleMinute&, Today&, SystemTime&);
SONAVELL_PERIODIC(EverydayPlan)
SONAVELL_PERIODIC(EveryweekPlan)
SONAVELL_PERIODIC(EverymonthPlan)
#undef SONAVELL_PERIODIC

// ---- A plan on a day -----------------------------------------------------------------------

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

} // namespace sonavell
