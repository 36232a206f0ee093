/*
 * Turns plan lists and holiday ranges into lookup tables, so a query reads one minute's slice or
 * searches sorted spans. The tables are snapshots: after a list or a disabled flag changes,
 * rebuild must run again, or the positions no longer match the list. A position is only a
 * candidate, as date limits and earlier firings are not tested here.
 */
#include "schedule/ScheduleIndex.h"

#include "calendar/Calendar.h"
#include "schedule/OccurrenceRules.h"

#include <algorithm>
#include <iterator>

namespace sonavell {

template <class Plan>
void MinuteBuckets::rebuild(const std::vector<Plan>& plans)
{
    // Counting sort by minute: the positions of a minute stay ascending.
    std::array<std::uint32_t, kMinutesPerDay + 1> counts {};
    // -1 marks a plan that gets no bucket: disabled, or without a minute of the day.
    std::vector<std::int16_t> minutes(plans.size(), -1);
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const std::optional<int> minute = plans[i].disabled ? std::nullopt : minuteOfDay(plans[i]);
        if (minute) {
            minutes[i] = std::int16_t(*minute);
            ++counts[std::size_t(*minute) + 1];
        }
    }
    for (int m = 0; m < kMinutesPerDay; ++m)
        counts[std::size_t(m) + 1] += counts[std::size_t(m)];
    // Saved before the placing loop below, which advances counts as its write cursors.
    m_starts = counts;
    m_positions.assign(counts[kMinutesPerDay], 0);
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (minutes[i] >= 0)
            m_positions[counts[std::size_t(minutes[i])]++] = std::uint32_t(i);
    }
}

// The template's body is visible only here, so each plan type used elsewhere needs its
// instantiation.
template void MinuteBuckets::rebuild(const std::vector<EverydayPlan>&);
template void MinuteBuckets::rebuild(const std::vector<EveryweekPlan>&);
template void MinuteBuckets::rebuild(const std::vector<EverymonthPlan>&);

void MinuteBuckets::appendPlansAt(int minuteOfDay, std::vector<std::uint32_t>& positions) const
{
    if (minuteOfDay < 0 || minuteOfDay >= kMinutesPerDay || m_positions.empty())
        return;
    const auto first = m_positions.begin() + m_starts[std::size_t(minuteOfDay)];
    const auto last = m_positions.begin() + m_starts[std::size_t(minuteOfDay) + 1];
    positions.insert(positions.end(), first, last);
}

void HolidayCalendar::rebuild(const std::vector<HolidayRange>& holidays)
{
    std::vector<Span> spans;
    m_withoutKeys.clear();
    for (const HolidayRange& range : holidays) {
        if (range.disabled)
            continue;
        const std::optional<std::uint32_t> first = dateOrderKey(range.dateRange.start);
        const std::optional<std::uint32_t> last = dateOrderKey(range.dateRange.end);
        // A range with both keys but its end before its start covers no day and is dropped.
        if (!first || !last)
            m_withoutKeys.push_back(range.dateRange);
        else if (*first <= *last)
            spans.push_back({*first, *last});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    m_spans.clear();
    for (const Span& span : spans) {
        // Spans 3-9, 5-7 and 12-14 become 3-9 and 12-14; the max keeps the 9 when a span lies
        // inside the previous one.
        if (!m_spans.empty() && span.first <= m_spans.back().last)
            m_spans.back().last = std::max(m_spans.back().last, span.last);
        else
            m_spans.push_back(span);
    }
}

std::optional<bool> HolidayCalendar::contains(const SystemTime& t) const
{
    const std::optional<std::uint32_t> day = dateOrderKey(t);
    if (!day)
        return std::nullopt;
    for (const DateRange& range : m_withoutKeys) {
        if (isDateInRange(range, t))
            return true;
    }
    // The last span that starts on or before the day.
    auto after = std::upper_bound(m_spans.begin(), m_spans.end(), *day,
                                  [](std::uint32_t key, const Span& span) { return key < span.first; });
    // Disjoint spans leave one candidate: for day 10 that is 3-9, which ends too early.
    return after != m_spans.begin() && std::prev(after)->last >= *day;
}

} // namespace sonavell
