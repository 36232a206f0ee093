#pragma once
// What lets a tick read only what can be due: the enabled periodic plans of a list bucketed
// by the minute of the day of their occurrences, and the enabled holiday ranges as a sorted
// run of dates.

#include "plans/PlanRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace sonavell {

class MinuteBuckets {
public:
    template <class Plan> void rebuild(const std::vector<Plan>& plans);

    // Appends the positions of the plans whose occurrences lie at that minute of the day,
    // ascending.
    void appendPlansAt(int minuteOfDay, std::vector<std::uint32_t>& positions) const;

private:
    static constexpr int kMinutesPerDay = 1440;
    // Positions by minute: those of minute m are m_positions[m_starts[m] .. m_starts[m + 1]).
    std::vector<std::uint32_t> m_positions;
    std::array<std::uint32_t, kMinutesPerDay + 1> m_starts {};
};

class HolidayCalendar {
public:
    HolidayCalendar() = default;
    explicit HolidayCalendar(const std::vector<HolidayRange>& holidays) { rebuild(holidays); }
    void rebuild(const std::vector<HolidayRange>& holidays);

    // The date of t lies in an enabled range, the same answer as isHoliday; nullopt for a t
    // whose date has no order key (see dateOrderKey), which no clock reads.
    std::optional<bool> contains(const SystemTime& t) const;

private:
    struct Span {
        std::uint32_t first;
        std::uint32_t last;
    };
    std::vector<Span> m_spans;               // disjoint, ascending
    std::vector<DateRange> m_withoutKeys;     // ranges whose dates take the texts
};

} // namespace sonavell
