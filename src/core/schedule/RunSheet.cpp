#include "schedule/RunSheet.h"

#include "calendar/Calendar.h"
#include "schedule/OccurrenceRules.h"
#include "text/Text.h"

#include <algorithm>
#include <map>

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

// The first enabled range covering the date, by the same date test as isHoliday.
int firstHolidayOn(const std::vector<HolidayRange>& holidays, const SystemTime& day)
{
    if (!isHoliday(holidays, day))
        return -1;
    for (std::size_t i = 0; i < holidays.size(); ++i) {
        if (holidays[i].disabled == 0 && isDateInRange(holidays[i].dateRange, day))
            return int(i);
    }
    return -1;
}

struct Span {
    SystemTime from;
    SystemTime until;
    std::uint64_t fromTicks = 0;
    std::uint64_t minutes = 0;
};

// Occurrences are gathered kind after kind, each list in its order, into one bucket per
// minute: reading the buckets in turn gives the scheduler's queue order without a sort.
class Gatherer {
public:
    explicit Gatherer(const Span& span) : m_span(span), m_buckets(span.minutes) {}

    void add(const SystemTime& at, PlanKind kind, std::size_t index)
    {
        const std::optional<std::uint64_t> ticks = toTicks(at);
        if (!ticks || *ticks < m_span.fromTicks)
            return;
        const std::uint64_t offset = (*ticks - m_span.fromTicks) / kTicksPerMinute;
        if (offset >= m_buckets.size())
            return;
        m_buckets[offset].push_back({at, kind, index, -1});
    }

    std::vector<Occurrence> take()
    {
        std::vector<Occurrence> all;
        for (std::vector<Occurrence>& bucket : m_buckets)
            all.insert(all.end(), bucket.begin(), bucket.end());
        return all;
    }

private:
    const Span& m_span;
    std::vector<std::vector<Occurrence>> m_buckets;
};

template <typename Plan>
void addPeriodic(const std::vector<Plan>& plans, PlanKind kind, const Span& span, Gatherer& out)
{
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const Plan& plan = plans[i];
        if (plan.disabled != 0)
            continue;
        SystemTime t = span.from;
        for (;;) {
            const SystemTime next = nextTime(plan, t);
            // A weekly plan without a weekday has no occurrence at all.
            if (compareTimes(next, t) < 0 || compareTimes(next, span.until) >= 0)
                break;
            const bool inDates = plan.limitDateRange == 0 || isDateInRange(plan.dateRange, next);
            if (inDates && compareTimes(next, plan.lastFiredAt) != 0)
                out.add(next, kind, i);
            t = addSeconds(next, 60);
        }
    }
}

} // namespace

std::vector<Occurrence> occurrencesBetween(const PlanStore& plans, const SystemTime& from, const SystemTime& until)
{
    Span span;
    span.from = minuteOf(from);
    span.until = minuteOf(until);
    const std::optional<std::uint64_t> fromTicks = toTicks(span.from);
    const std::optional<std::uint64_t> untilTicks = toTicks(span.until);
    if (!fromTicks || !untilTicks || *untilTicks <= *fromTicks)
        return {};
    span.fromTicks = *fromTicks;
    span.minutes = (*untilTicks - *fromTicks) / kTicksPerMinute;

    Gatherer gatherer(span);
    const std::vector<OncePlan>& once = plans.once();
    for (std::size_t i = 0; i < once.size(); ++i) {
        // Only a plan set to a whole minute is ever due; any other has expired by then.
        const SystemTime minute = minuteOf(once[i].fireAt);
        if (isValidCalendarValue(once[i].fireAt) && onceState(once[i], minute) == OnceState::due)
            gatherer.add(minute, PlanKind::once, i);
    }
    addPeriodic(plans.everyday(), PlanKind::everyday, span, gatherer);
    addPeriodic(plans.everyweek(), PlanKind::everyweek, span, gatherer);
    addPeriodic(plans.everymonth(), PlanKind::everymonth, span, gatherer);
    std::vector<Occurrence> all = gatherer.take();

    // Holidays silence periodic plans for whole days; each day is looked up once.
    std::map<std::uint32_t, int> holidayOfDay;
    for (Occurrence& occurrence : all) {
        if (occurrence.kind == PlanKind::once)
            continue;
        const std::uint32_t day = std::uint32_t(occurrence.at.wYear) * 10000 + occurrence.at.wMonth * 100u
            + occurrence.at.wDay;
        auto [it, added] = holidayOfDay.try_emplace(day, -1);
        if (added)
            it->second = firstHolidayOn(plans.holiday(), occurrence.at);
        occurrence.holidayIndex = it->second;
    }
    return all;
}

std::vector<Occurrence> missedBetween(const PlanStore& plans, const SystemTime& lastAlive, const SystemTime& now,
                                      int maxDays)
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
    for (const Occurrence& occurrence : occurrencesBetween(plans, from, until)) {
        if (occurrence.kind != PlanKind::once && occurrence.plays())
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

std::u16string occurrenceStatus(const PlanStore& plans, const Occurrence& o)
{
    if (o.plays())
        return u"将播放";
    return u"节假日：" + textOf(plans.holiday()[std::size_t(o.holidayIndex)].name);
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

std::string runSheetText(const PlanStore& plans, const SystemTime& now, int days)
{
    // A tab or a line break inside a name would split its line.
    auto oneField = [](std::u16string text) {
        std::replace_if(text.begin(), text.end(), [](char16_t c) { return c == u'\t' || c == u'\r' || c == u'\n'; },
                        u' ');
        return text;
    };
    std::u16string sheet;
    for (const Occurrence& o : occurrencesBetween(plans, now, dayStart(now, days))) {
        sheet += formatDateTime(o.at);
        sheet += u'\t';
        sheet += planKindText(o.kind);
        sheet += u'\t';
        sheet += oneField(occurrenceName(plans, o));
        sheet += u'\t';
        sheet += oneField(occurrenceStatus(plans, o));
        sheet += u'\n';
    }
    return toUtf8(sheet);
}

} // namespace sonavell
