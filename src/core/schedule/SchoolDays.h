#pragma once
// The school's calendar as a player holds it, beside the plan lists, with the day types of
// its plans found fast. What rings on a day is Occurrences' answer. A player without a
// calendar file holds the empty calendar, and every rule then gives the answer it gave
// before calendars.

#include "plans/PlanStore.h"
#include "schedule/OccurrenceRules.h"
#include "schedule/SchoolCalendar.h"

#include "calendar/Calendar.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace sonavell {

class SchoolDays {
public:
    SchoolDays() = default;
    // The lookup points into the calendar it holds.
    SchoolDays(const SchoolDays&) = delete;
    SchoolDays& operator=(const SchoolDays&) = delete;

    const SchoolCalendar& calendar() const { return m_calendar; }
    // False for the empty calendar: nothing then differs from a school without one.
    bool inUse() const { return m_inUse; }
    // Grows with every replacement.
    std::uint64_t revision() const { return m_revision; }

    void replace(SchoolCalendar calendar);

    // The plan's day types where it has some, else null (it belongs to all): the answer of a
    // lookup by planKey, found by the plan's own fields without building its key, as the
    // scheduler asks for every plan that falls due.
    const std::set<std::u16string>* dayTypesOf(const EverydayPlan& plan) const { return typesOf(plan, 0); }
    const std::set<std::u16string>* dayTypesOf(const EveryweekPlan& plan) const;
    const std::set<std::u16string>* dayTypesOf(const EverymonthPlan& plan) const
    {
        return typesOf(plan, plan.dayOfMonth);
    }

    // The day types of the plans as bits, for a test of a plan against a day in one step: a
    // day type's bit, 0 for one that no plan has; a plan's bits, 0 for a plan of all types.
    // Only while typesFitInBits(): at most 64 types among the plans.
    bool typesFitInBits() const { return m_typeBits.size() <= 64; }
    std::uint64_t dayTypeBit(const std::u16string& type) const
    {
        const auto found = m_typeBits.find(type);
        return found == m_typeBits.end() ? 0 : found->second;
    }
    template <class Plan>
    std::uint64_t dayTypeBits(const Plan& plan) const
    {
        std::uint64_t bits = 0;
        if (const std::set<std::u16string>* types = dayTypesOf(plan)) {
            for (const std::u16string& type : *types)
                bits |= dayTypeBit(type);
        }
        return bits;
    }

    // A plan's identity as planKey has it, its fields decoded.
    struct PlanFields {
        PlanKind kind = PlanKind::everyday;
        std::int64_t minute = 0;        // hour * 60 + minute
        std::int64_t extra = 0;         // weekdays as bits (Sunday lowest), the day of the month, or 0
        std::u16string_view name;
        std::u16string_view contentPath;
    };

private:
    template <class Plan>
    const std::set<std::u16string>* typesOf(const Plan& plan, std::int64_t extra) const
    {
        if (m_byKey.empty())
            return nullptr;
        return lookUp(kKindOf<Plan>, plan, {kKindOf<Plan>, std::int64_t(plan.hour) * 60 + plan.minute, extra,
                                            plan.name.view(), plan.content.contentPath.view()});
    }
    template <class Plan>
    const std::set<std::u16string>* lookUp(PlanKind kind, const Plan& plan, const PlanFields& fields) const;

    struct TypedPlan {
        PlanKind kind;
        std::int64_t minute;
        std::int64_t extra;
        std::u16string name;
        std::u16string contentPath;
        const std::set<std::u16string>* types;
    };

    SchoolCalendar m_calendar;
    bool m_inUse = false;
    std::uint64_t m_revision = 0;
    static std::optional<TypedPlan> decodedKey(const std::string& key, const std::set<std::u16string>* types);

    // By a hash of the fields, the keys that decode to fields and back; and every key by its text.
    std::unordered_multimap<std::size_t, TypedPlan> m_typed;
    std::unordered_map<std::string, const std::set<std::u16string>*> m_byKey;
    std::unordered_map<std::u16string, std::uint64_t> m_typeBits;
};

// The calendar where one is in use, else null (what the run sheet's functions take).
inline const SchoolCalendar* calendarInUse(const SchoolDays* days)
{
    return days && days->inUse() ? &days->calendar() : nullptr;
}

// The day types of the plan where it has some, else null (it belongs to all).
template <class Plan>
const std::set<std::u16string>* planDayTypesOf(const SchoolCalendar& calendar, const Plan& plan)
{
    if (calendar.planDayTypes.empty())
        return nullptr;
    const auto found = calendar.planDayTypes.find(planKey(kKindOf<Plan>, plan));
    return found == calendar.planDayTypes.end() || found->second.empty() ? nullptr : &found->second;
}

// The words of a resolved day for the run sheets: "考试日（覆盖）", "调休上班（按周一）",
// "正常日（调休上班，按周一）", "半天（轮换）", "节假日：春节", or just the day type of a weekday;
// empty for a weekday without a type.
std::u16string dayText(const DayResolution& day);

} // namespace sonavell
