#include "schedule/RunSheet.h"

#include "calendar/Calendar.h"
#include "schedule/FiredOccurrences.h"
#include "schedule/OccurrenceRules.h"
#include "schedule/Scheduler.h"
#include "schedule/SchoolDays.h"
#include "text/Text.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace sonavell {
namespace {

constexpr std::uint64_t kTicksPerMinute = 60 * kTicksPerSecond;

SystemTime minuteOf(const SystemTime& t)
{
    SystemTime minute = t;
    minute.wSecond = 0;
    minute.wMilliseconds = 0;
    // The conversion fills in the weekday, which the weekly rule reads.
    return addSeconds(minute, 0);
}

SystemTime nextTime(const EverydayPlan& plan, const SystemTime& t) { return nextDailyTime(plan, t); }
SystemTime nextTime(const EveryweekPlan& plan, const SystemTime& t) { return nextWeeklyTime(plan, t); }
SystemTime nextTime(const EverymonthPlan& plan, const SystemTime& t) { return nextMonthlyTime(plan, t); }

// isDateInRange compares the "%.4d-%.2d-%.2d" texts; for four-digit years (every valid value
// before 10000) that is the order of the numbers, which is much cheaper to test.
bool withinDates(const DateRange& range, const SystemTime& t)
{
    if (range.start.wYear > 9999 || range.end.wYear > 9999 || t.wYear > 9999 || range.start.wMonth > 99
        || range.end.wMonth > 99 || range.start.wDay > 99 || range.end.wDay > 99)
        return isDateInRange(range, t);
    auto key = [](const SystemTime& v) { return (std::uint32_t(v.wYear) * 100 + v.wMonth) * 100 + v.wDay; };
    return key(range.start) <= key(t) && key(t) <= key(range.end);
}

// The first enabled range covering the date, by isHoliday's date test, in one pass: the
// day's key is worked out once, not once for every range.
int firstHolidayOn(const std::vector<HolidayRange>& holidays, const SystemTime& day)
{
    const std::optional<std::uint32_t> dayKey = dateOrderKey(day);
    for (std::size_t i = 0; i < holidays.size(); ++i) {
        const HolidayRange& range = holidays[i];
        if (range.disabled != 0)
            continue;
        const std::optional<std::uint32_t> first = dateOrderKey(range.dateRange.start);
        const std::optional<std::uint32_t> last = dateOrderKey(range.dateRange.end);
        const bool covers = dayKey && first && last ? *first <= *dayKey && *dayKey <= *last
                                                    : dateWithin(range.dateRange, day);
        if (covers)
            return int(i);
    }
    return -1;
}

// True when both values are the same instant; for valid values the same answer as
// compareTimes(a, b) == 0, without the conversion to ticks.
bool sameInstant(const SystemTime& a, const SystemTime& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour
        && a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

bool sameDate(const SystemTime& a, const SystemTime& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

// The days of a span: where each begins, as "now" for the rules and in minutes from the
// span's start, and its holiday, looked up the first time a periodic occurrence needs it.
struct SpanDays {
    static constexpr int kUnknown = -2;

    std::vector<SystemTime> from;      // the span's start on the first day, else midnight
    std::vector<std::uint32_t> minute; // minutes from the span's start to `from`
    std::vector<int> firstMinuteOfDay; // the minute of the day at `from`
    mutable std::vector<int> holiday;  // kUnknown until asked
    const std::vector<HolidayRange>* holidays = nullptr;
    std::uint32_t spanMinutes = 0;
    // The school's calendar where one is in use, and each day as it resolves, null until asked.
    const SchoolCalendar* calendar = nullptr;
    std::unique_ptr<DayResolver> resolver;
    mutable std::vector<const DayResolution*> resolved;

    int count() const { return int(from.size()); }

    int holidayOf(int day) const
    {
        int& found = holiday[std::size_t(day)];
        // Holidays silence periodic plans for whole days; an override makes a day of a holiday
        // range a working day.
        if (found == kUnknown)
            found = calendar && !dayOf(day).silent() ? -1 : firstHolidayOn(*holidays, from[std::size_t(day)]);
        return found;
    }

    const DayResolution& dayOf(int day) const
    {
        const DayResolution*& found = resolved[std::size_t(day)];
        if (!found)
            found = &resolver->resolve(*calendarDateOf(from[std::size_t(day)]));
        return *found;
    }

    // A span shorter than a day holds each minute of the day at most once, so a plan whose
    // occurrences lie at a minute outside it has none in it: the pre-flight check asks for a
    // few minutes at every minute, and this spares it the rules for almost every plan.
    template <typename Plan>
    bool missesMinuteOf(const Plan& plan) const
    {
        constexpr int kMinutesPerDay = 24 * 60;
        if (spanMinutes >= std::uint32_t(kMinutesPerDay))
            return false;
        const std::optional<int> minute = minuteOfDay(plan);
        if (!minute)
            return false;
        const int fromStart = (*minute - firstMinuteOfDay.front() + kMinutesPerDay) % kMinutesPerDay;
        return std::uint32_t(fromStart) >= spanMinutes;
    }

    // The day of the span from `first` on that `t` falls on, or -1. The rules' answers lie
    // at most a month and a day ahead, so a walk along the dates is cheaper than arithmetic.
    int indexOf(const SystemTime& t, int first) const
    {
        for (std::size_t d = std::size_t(first); d < from.size(); ++d) {
            if (sameDate(from[d], t))
                return int(d);
        }
        return -1;
    }
};

// A span of whole minutes and its days.
struct Span {
    SystemTime start;
    std::uint64_t startTicks = 0;
    std::uint64_t endTicks = 0;
    // For calendar values the fields' order is the order in time: most one-time plans are
    // passed over by it without the conversion to ticks.
    std::tuple<std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t> startFields, endFields;
    SpanDays days;
};

auto minuteFields(const SystemTime& t) { return std::tuple(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute); }
auto minuteFields(const PackedTime& t) { return std::tuple(t.year(), t.month(), t.day(), t.hour(), t.minute()); }

// The span from the minute of `from` to the minute of `until`; none when it holds no minute.
std::optional<Span> spanOf(const PlanStore& plans, const SystemTime& from, const SystemTime& until,
                           const SchoolCalendar* calendar)
{
    Span span;
    span.start = minuteOf(from);
    const SystemTime end = minuteOf(until);
    const std::optional<std::uint64_t> startTicks = toTicks(span.start);
    const std::optional<std::uint64_t> endTicks = toTicks(end);
    if (!startTicks || !endTicks || *endTicks <= *startTicks)
        return std::nullopt;
    span.startTicks = *startTicks;
    span.endTicks = *endTicks;
    span.startFields = minuteFields(span.start);
    span.endFields = minuteFields(end);

    SpanDays& days = span.days;
    days.spanMinutes = std::uint32_t((*endTicks - *startTicks) / kTicksPerMinute);
    days.holidays = &plans.holiday();
    for (SystemTime day = span.start;;) {
        const std::uint32_t minute = days.minute.empty() ? 0
                                                         : days.minute.back() + std::uint32_t(24 * 60 - days.firstMinuteOfDay.back());
        if (minute >= days.spanMinutes)
            break;
        days.from.push_back(day);
        days.minute.push_back(minute);
        days.firstMinuteOfDay.push_back(day.wHour * 60 + day.wMinute);
        day = dayStart(day, 1);
    }
    days.holiday.assign(days.from.size(), SpanDays::kUnknown);
    if (calendar && !calendar->isEmpty()) {
        days.calendar = calendar;
        days.resolver = std::make_unique<DayResolver>(*calendar, plans.holiday());
        days.resolved.assign(days.from.size(), nullptr);
    }
    return span;
}

// One entry per occurrence, keyed by its minute counted from the span's start; the holiday
// is filled in from its day when it is handed out.
struct Found {
    std::uint32_t minute;
    int day;
    Occurrence occurrence;
};

// The one-time plan's occurrence, if it lies in the span and the scheduler would fire it.
std::optional<Found> onceIn(const Span& span, const OncePlan& plan, std::size_t index)
{
    // Only a plan set to a whole minute is ever due; any other has expired by then.
    const PackedTime& fireAt = plan.fireAt;
    if (!isValidCalendarValue(fireAt))
        return std::nullopt;
    if (const auto fields = minuteFields(fireAt); fields < span.startFields || fields >= span.endFields)
        return std::nullopt;
    const SystemTime minute = minuteOf(fireAt);
    const std::optional<std::uint64_t> ticks = toTicks(minute);
    if (!ticks || *ticks < span.startTicks || *ticks >= span.endTicks || onceState(plan, minute) != OnceState::due)
        return std::nullopt;
    return Found {std::uint32_t((*ticks - span.startTicks) / kTicksPerMinute), -1, {minute, PlanKind::once, index, -1}};
}

// Each periodic plan sounds at most once a day. The plan's first occurrence on day `d` of
// the span or later, with `d` moved past its day; false when it has none left. Asked from
// the start of the span, then from the day after each occurrence, a plan is read once for
// the whole span and a weekly or monthly plan skips the days between.
// nextIn on the days of the school's calendar: a weekly plan falls on a make-up day as on the
// weekday it follows, and a plan not of a working day's type has no occurrence on it. A
// silent day keeps the occurrences its own rules give, listed with the holiday.
template <typename Plan>
bool nextOnSchoolDays(const SpanDays& days, const Plan& plan, PlanKind kind, std::size_t index, int& d, Found& out)
{
    const std::optional<int> minuteOfDay = sonavell::minuteOfDay(plan);
    const std::set<std::u16string>* types = minuteOfDay ? planDayTypesOf(*days.calendar, plan) : nullptr;
    while (minuteOfDay && d < days.count()) {
        const int day = d++;
        const DayResolution& resolved = days.dayOf(day);
        const int first = days.firstMinuteOfDay[std::size_t(day)];
        if (*minuteOfDay < first || (types && !resolved.silent() && !types->contains(resolved.dayType)))
            continue;
        const std::uint32_t minute = days.minute[std::size_t(day)] + std::uint32_t(*minuteOfDay - first);
        if (minute >= days.spanMinutes)
            break;
        const CalendarDate date = *calendarDateOf(days.from[std::size_t(day)]);
        // A silent day keeps its own weekday, as for the holidays without a calendar.
        if (!fallsOn(plan, date, resolved))
            continue;
        SystemTime next = systemTimeOf(date);
        next.wHour = std::uint16_t(*minuteOfDay / 60);
        next.wMinute = std::uint16_t(*minuteOfDay % 60);
        if ((plan.limitDateRange == 0 || withinDates(plan.dateRange, next)) && !sameInstant(next, plan.lastFiredAt)) {
            out = {minute, day, {next, kind, index, -1}};
            return true;
        }
    }
    d = days.count();
    return false;
}

template <typename Plan>
bool nextIn(const SpanDays& days, const Plan& plan, PlanKind kind, std::size_t index, int& d, Found& out)
{
    if (days.calendar)
        return nextOnSchoolDays(days, plan, kind, index, d, out);
    while (d < days.count()) {
        const SystemTime next = nextTime(plan, days.from[std::size_t(d)]);
        const int day = days.indexOf(next, d);
        // A weekly plan without a weekday has no occurrence at all.
        if (day < d)
            break;
        const int minuteOfDay = next.wHour * 60 + next.wMinute;
        const int first = days.firstMinuteOfDay[std::size_t(day)];
        const std::uint32_t minute = days.minute[std::size_t(day)] + std::uint32_t(minuteOfDay - first);
        d = day + 1;
        if (minuteOfDay >= first && minute < days.spanMinutes
            && (plan.limitDateRange == 0 || withinDates(plan.dateRange, next)) && !sameInstant(next, plan.lastFiredAt)) {
            out = {minute, day, {next, kind, index, -1}};
            return true;
        }
    }
    d = days.count();
    return false;
}

template <typename Plan>
bool takesPart(const SpanDays& days, const Plan& plan)
{
    return plan.disabled == 0 && !days.missesMinuteOf(plan);
}

template <typename Plan>
void addPeriodic(const std::vector<Plan>& plans, PlanKind kind, const SpanDays& days, std::vector<Found>& out)
{
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (!takesPart(days, plans[i]))
            continue;
        Found found;
        for (int d = 0; nextIn(days, plans[i], kind, i, d, found);) {
            found.occurrence.holidayIndex = days.holidayOf(found.day);
            out.push_back(found);
        }
    }
}

Occurrence handedOut(const SpanDays& days, const Found& found)
{
    Occurrence occurrence = found.occurrence;
    if (occurrence.kind != PlanKind::once)
        occurrence.holidayIndex = days.holidayOf(found.day);
    return occurrence;
}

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

template <typename Plan>
void seedPeriodic(const std::vector<Plan>& plans, PlanKind kind, const SpanDays& days, std::vector<Pending>& out)
{
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (!takesPart(days, plans[i]))
            continue;
        Pending pending {{}, 0};
        if (nextIn(days, plans[i], kind, i, pending.nextDay, pending.found))
            out.push_back(pending);
    }
}

} // namespace

std::vector<Occurrence> occurrencesBetween(const PlanStore& plans, const SystemTime& from, const SystemTime& until,
                                           const SchoolCalendar* calendar)
{
    const std::optional<Span> span = spanOf(plans, from, until, calendar);
    if (!span)
        return {};
    const SpanDays& days = span->days;

    std::vector<Found> found;
    const std::vector<OncePlan>& once = plans.once();
    for (std::size_t i = 0; i < once.size(); ++i) {
        if (const std::optional<Found> occurrence = onceIn(*span, once[i], i))
            found.push_back(*occurrence);
    }
    // At most one occurrence a day for each plan, and one a month for a monthly plan.
    const std::size_t dayCount = days.from.size();
    // Only a span of days is sure to hold most plans; a few minutes hold a few of them.
    if (days.spanMinutes >= 24 * 60)
        found.reserve(found.size() + (plans.everyday().size() + plans.everyweek().size()) * dayCount
                      + plans.everymonth().size() * (dayCount / 28 + 2));
    addPeriodic(plans.everyday(), PlanKind::everyday, days, found);
    addPeriodic(plans.everyweek(), PlanKind::everyweek, days, found);
    addPeriodic(plans.everymonth(), PlanKind::everymonth, days, found);

    // A stable counting sort by minute keeps, within each minute, one-time plans before daily,
    // weekly and monthly ones, each in list order: the scheduler's queue order.
    std::vector<std::uint32_t> firstOfMinute(days.spanMinutes + 1, 0);
    for (const Found& f : found)
        ++firstOfMinute[f.minute + 1];
    for (std::uint32_t m = 0; m < days.spanMinutes; ++m)
        firstOfMinute[m + 1] += firstOfMinute[m];
    std::vector<Occurrence> all(found.size());
    for (const Found& f : found)
        all[firstOfMinute[f.minute]++] = f.occurrence;
    return all;
}

std::vector<Occurrence> occurrencesFrom(const PlanStore& plans, const SystemTime& from, const SystemTime& until,
                                        std::size_t limit, const SchoolCalendar* calendar)
{
    const std::optional<Span> span = limit > 0 ? spanOf(plans, from, until, calendar) : std::nullopt;
    if (!span)
        return {};
    const SpanDays& days = span->days;

    // Every plan's first occurrence in the span; each one handed out makes way for the next
    // of its plan.
    std::vector<Pending> heap;
    heap.reserve(plans.once().size() + plans.everyday().size() + plans.everyweek().size() + plans.everymonth().size());
    const std::vector<OncePlan>& once = plans.once();
    for (std::size_t i = 0; i < once.size(); ++i) {
        if (const std::optional<Found> occurrence = onceIn(*span, once[i], i))
            heap.push_back({*occurrence, days.count()});
    }
    seedPeriodic(plans.everyday(), PlanKind::everyday, days, heap);
    seedPeriodic(plans.everyweek(), PlanKind::everyweek, days, heap);
    seedPeriodic(plans.everymonth(), PlanKind::everymonth, days, heap);
    std::make_heap(heap.begin(), heap.end(), std::greater<>());

    std::vector<Occurrence> first;
    first.reserve(std::min(limit, heap.size()));
    while (first.size() < limit && !heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        Pending& pending = heap.back();
        first.push_back(handedOut(days, pending.found));
        const PlanKind kind = pending.found.occurrence.kind;
        const std::size_t index = pending.found.occurrence.index;
        bool more = false;
        switch (kind) {
        case PlanKind::everyday: more = nextIn(days, plans.everyday()[index], kind, index, pending.nextDay, pending.found); break;
        case PlanKind::everyweek: more = nextIn(days, plans.everyweek()[index], kind, index, pending.nextDay, pending.found); break;
        case PlanKind::everymonth: more = nextIn(days, plans.everymonth()[index], kind, index, pending.nextDay, pending.found); break;
        default: break;
        }
        if (more)
            std::push_heap(heap.begin(), heap.end(), std::greater<>());
        else
            heap.pop_back();
    }
    return first;
}

std::vector<Occurrence> missedBetween(const PlanStore& plans, const SystemTime& lastAlive, const SystemTime& now,
                                      int maxDays, const SchoolCalendar* calendar)
{
    const SystemTime until = minuteOf(now);
    SystemTime from = addSeconds(minuteOf(lastAlive), 60);
    const std::optional<std::uint64_t> untilTicks = toTicks(until);
    const std::optional<std::uint64_t> startTicks = toTicks(from);
    if (!untilTicks || !startTicks)
        return {};
    const std::uint64_t limit = std::uint64_t(maxDays) * kSecondsPerDay * kTicksPerSecond;
    if (*untilTicks > limit && *startTicks < *untilTicks - limit)
        from = fromTicks(*untilTicks - limit);
    std::vector<Occurrence> missed;
    for (const Occurrence& occurrence : occurrencesBetween(plans, from, until, calendar)) {
        if (occurrence.plays())
            missed.push_back(occurrence);
    }
    return missed;
}

std::u16string occurrenceName(const PlanStore& plans, const Occurrence& o)
{
    switch (o.kind) {
    case PlanKind::once: return textOf(plans.once()[o.index].name);
    case PlanKind::everyday: return textOf(plans.everyday()[o.index].name);
    case PlanKind::everyweek: return textOf(plans.everyweek()[o.index].name);
    case PlanKind::everymonth: return textOf(plans.everymonth()[o.index].name);
    case PlanKind::holiday: break;
    }
    return {};
}

const PlanContent& occurrenceContent(const PlanStore& plans, const Occurrence& o)
{
    switch (o.kind) {
    case PlanKind::everyday: return plans.everyday()[o.index].content;
    case PlanKind::everyweek: return plans.everyweek()[o.index].content;
    case PlanKind::everymonth: return plans.everymonth()[o.index].content;
    default: return plans.once()[o.index].content;
    }
}

std::u16string_view planKindText(PlanKind kind)
{
    switch (kind) {
    case PlanKind::once: return u"一次";
    case PlanKind::everyday: return u"每天";
    case PlanKind::everyweek: return u"每周";
    case PlanKind::everymonth: return u"每月";
    case PlanKind::holiday: break;
    }
    return {};
}

std::u16string occurrenceStatus(const PlanStore& plans, const Occurrence& o, const std::vector<std::u16string>& warnings)
{
    if (o.plays() && !warnings.empty()) {
        std::u16string status = u"预检警告：";
        for (std::size_t i = 0; i < warnings.size(); ++i)
            status += (i ? u"、" : u"") + warnings[i];
        return status;
    }
    if (o.plays())
        return u"将播放";
    return u"节假日：" + textOf(plans.holiday()[std::size_t(o.holidayIndex)].name);
}

std::vector<std::u16string> warningReasonsOf(const std::vector<StandingWarning>& warnings,
                                             const std::u16string& planName, const SystemTime& occurrence)
{
    for (const StandingWarning& warning : warnings) {
        if (warning.planName == planName && warning.occurrence.wYear == occurrence.wYear
            && warning.occurrence.wMonth == occurrence.wMonth && warning.occurrence.wDay == occurrence.wDay
            && warning.occurrence.wHour == occurrence.wHour && warning.occurrence.wMinute == occurrence.wMinute)
            return warning.reasons;
    }
    return {};
}

SystemTime dayStart(const SystemTime& t, int days)
{
    SystemTime midnight = t;
    midnight.wHour = 0;
    midnight.wMinute = 0;
    midnight.wSecond = 0;
    midnight.wMilliseconds = 0;
    return addSeconds(midnight, std::uint32_t(days) * kSecondsPerDay);
}

std::string runSheetText(const PlanStore& plans, const SystemTime& now, int days, std::vector<std::string> soundedKeys,
                         const std::vector<StandingWarning>& warnings, const SchoolCalendar* calendar)
{
    if (calendar && calendar->isEmpty())
        calendar = nullptr;
    std::optional<DayResolver> resolver;
    if (calendar)
        resolver.emplace(*calendar, plans.holiday());
    auto soundedAlready = [&](const Occurrence& o) {
        if (o.kind == PlanKind::once || soundedKeys.empty() || o.at.wYear != now.wYear || o.at.wMonth != now.wMonth
            || o.at.wDay != now.wDay || o.at.wHour != now.wHour || o.at.wMinute != now.wMinute)
            return false;
        const std::string key = occurrenceKey(o.kind, makePlayRequest(occurrenceName(plans, o), occurrenceContent(plans, o)));
        const auto it = std::find(soundedKeys.begin(), soundedKeys.end(), key);
        if (it == soundedKeys.end())
            return false;
        soundedKeys.erase(it); // a plan listed twice sounded twice
        return true;
    };
    // A tab or a line break inside a name would split its line.
    auto oneField = [](std::u16string text) {
        std::replace_if(text.begin(), text.end(), [](char16_t c) { return c == u'\t' || c == u'\r' || c == u'\n'; },
                        u' ');
        return text;
    };
    std::u16string sheet;
    for (const Occurrence& o : occurrencesBetween(plans, now, dayStart(now, days), calendar)) {
        if (soundedAlready(o))
            continue;
        sheet += formatDateTime(o.at);
        sheet += u'\t';
        sheet += planKindText(o.kind);
        sheet += u'\t';
        const std::u16string name = occurrenceName(plans, o);
        sheet += oneField(name);
        sheet += u'\t';
        sheet += oneField(occurrenceStatus(plans, o, warningReasonsOf(warnings, name, o.at)));
        // Where the school uses a calendar, a fifth field: the day's type and why.
        if (resolver) {
            sheet += u'\t';
            sheet += oneField(dayText(resolver->resolve(*calendarDateOf(o.at))));
        }
        sheet += u'\n';
    }
    return toUtf8(sheet);
}

} // namespace sonavell
