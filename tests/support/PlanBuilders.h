#pragma once
// Plan records for tests, built the way the add dialogs build them: zero-filled, enabled,
// a content path named after the plan, and for periodic plans a lastFiredAt long past.

#include "FakeClock.h"
#include "plans/PlanStore.h"

#include <initializer_list>
#include <string>

namespace sonavell::test {

inline std::u16string u16(std::string_view text)
{
    return std::u16string(text.begin(), text.end()); // test names are ASCII
}

template <typename Record>
void nameAndContent(Record& plan, std::string_view name)
{
    setText(plan.name, u16(name));
    setText(plan.content.contentPath, u16("/music/" + std::string(name) + ".mp3"));
    plan.content.limitValue = 120;
}

inline OncePlan oncePlan(std::string_view name, const SystemTime& fireAt, bool disabled = false)
{
    OncePlan plan;
    nameAndContent(plan, name);
    plan.fireAt = fireAt;
    plan.disabled = disabled ? 1 : 0;
    return plan;
}

// The moment a periodic plan was "created": a year before any time the tests use.
inline SystemTime longAgo() { return at(2000, 1, 1, 12, 34, 56); }

template <typename Record>
void periodic(Record& plan, std::string_view name, int hour, int minute)
{
    nameAndContent(plan, name);
    plan.hour = hour;
    plan.minute = minute;
    plan.lastFiredAt = longAgo();
    plan.dateRange = {longAgo(), longAgo()};
}

inline EverydayPlan dailyPlan(std::string_view name, int hour, int minute)
{
    EverydayPlan plan;
    periodic(plan, name, hour, minute);
    return plan;
}

// Days as the weekday numbers 0 (Sunday) .. 6 (Saturday).
inline EveryweekPlan weeklyPlan(std::string_view name, std::initializer_list<int> days, int hour, int minute)
{
    EveryweekPlan plan;
    periodic(plan, name, hour, minute);
    for (const int day : days)
        plan.weekdays[std::size_t(day)] = 1;
    return plan;
}

inline EverymonthPlan monthlyPlan(std::string_view name, int dayOfMonth, int hour, int minute)
{
    EverymonthPlan plan;
    periodic(plan, name, hour, minute);
    plan.dayOfMonth = dayOfMonth;
    return plan;
}

template <typename Record>
Record limitedTo(Record plan, const SystemTime& first, const SystemTime& last)
{
    plan.limitDateRange = 1;
    plan.dateRange = {first, last};
    return plan;
}

// One field of a record's time set to `value`, as a damaged or hand-made file may hold it.
inline void setField(PackedTime& time, std::uint16_t SystemTime::*field, int value)
{
    SystemTime changed = time;
    changed.*field = std::uint16_t(value);
    time = changed;
}

template <typename Record>
Record disabled(Record plan)
{
    plan.disabled = 1;
    return plan;
}

inline HolidayRange holiday(std::string_view name, const SystemTime& first, const SystemTime& last,
                            bool isDisabled = false)
{
    HolidayRange range;
    setText(range.name, u16(name));
    range.dateRange = {first, last};
    range.disabled = isDisabled ? 1 : 0;
    return range;
}

// The store's list of the records' kind becomes `records`, through the store's own changes.
template <typename Record>
void fill(PlanStore& store, std::vector<Record> records)
{
    constexpr PlanKind kind = kKindOf<Record>;
    store.erase(kind, 0, store.size(kind));
    for (Record& record : records)
        store.append(std::move(record));
}

// Record `index` of the kind, changed by `change` and put back with replace.
template <typename Record, typename Change>
void modify(PlanStore& store, std::size_t index, Change change)
{
    Record record = store.listOf<Record>().at(index);
    change(record);
    store.replace(index, std::move(record));
}

} // namespace sonavell::test
