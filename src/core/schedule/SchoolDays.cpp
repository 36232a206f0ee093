/*
 * Finds a plan's day types without building its text key. replace() takes in a calendar and
 * rebuilds three tables from it: decodable keys by a hash of their fields, keys by their text, and
 * a bit for each day type. The dayTypesOf calls reach lookUp, which compares a plan's own fields
 * with the decoded ones. The sets handed out lie inside the calendar held here, so a pointer to
 * one must not be kept across a replace(). dayText stands apart and words a resolved day.
 */
#include "schedule/SchoolDays.h"

#include "calendar/Calendar.h"
#include "text/Text.h"

#include <algorithm>
#include <charconv>
#include <type_traits>

namespace sonavell {
namespace {

using namespace std::chrono;

constexpr std::u16string_view kWeekdayNames[7] = {u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};

// Only narrows the search: different plans may share a hash, so lookUp still compares the fields.
// Storing and looking up must both hash through here, with the fields mixed in the same order.
std::size_t fieldsHash(const SchoolDays::PlanFields& fields)
{
    std::size_t hash = std::hash<std::u16string_view>()(fields.name);
    const auto mix = [&](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2); };
    mix(std::hash<std::u16string_view>()(fields.contentPath));
    mix(std::size_t(fields.kind));
    mix(std::size_t(fields.minute));
    mix(std::size_t(fields.extra));
    return hash;
}

// True for proper pairs as well as lone halves. decodedKey and lookUp must use the same test, or a
// plan would be sought in the table that does not hold it.
bool hasSurrogate(std::u16string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; });
}

// A number as std::to_string writes it, or nullopt.
std::optional<std::int64_t> numberText(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "007" parses as 7 but is written back as "7", so it is refused, as is a number with anything
    // after it.
    if (error != std::errc() || end != text.data() + text.size() || std::to_string(value) != text)
        return std::nullopt;
    return value;
}

} // namespace

// The fields of a key as planKey writes it, where they give the same key back.
std::optional<SchoolDays::TypedPlan> SchoolDays::decodedKey(const std::string& key, const std::set<std::u16string>* types)
{
    std::vector<std::string_view> fields;
    std::string_view rest = key;
    for (std::size_t apart; (apart = rest.find('\x1f')) != std::string_view::npos; rest.remove_prefix(apart + 1))
        fields.push_back(rest.substr(0, apart));
    // The last field has no separator after it. Empty fields are kept, so an everyday plan's empty
    // fourth field still counts towards the five.
    fields.push_back(rest);
    if (fields.size() != 5)
        return std::nullopt;
    TypedPlan typed {};
    bool known = false;
    for (PlanKind kind : {PlanKind::everyday, PlanKind::everyweek, PlanKind::everymonth}) {
        const std::string_view count = countFileName(kind);
        if (fields[0] == count.substr(0, count.size() - 2)) {
            typed.kind = kind;
            known = true;
        }
    }
    const std::optional<std::int64_t> minute = numberText(fields[2]);
    if (!known || !minute)
        return std::nullopt;
    typed.minute = *minute;
    if (typed.kind == PlanKind::everyweek) {
        if (fields[3].size() != 7 || fields[3].find_first_not_of("01") != std::string_view::npos)
            return std::nullopt;
        // Sunday comes first and takes the lowest bit: "0111110" gives 2 + 4 + 8 + 16 + 32 = 62,
        // the number dayTypesOf builds for a plan of Monday to Friday.
        for (std::size_t d = 0; d < 7; ++d)
            typed.extra |= fields[3][d] == '1' ? std::int64_t(1) << d : 0;
    } else if (typed.kind == PlanKind::everymonth) {
        const std::optional<std::int64_t> day = numberText(fields[3]);
        if (!day)
            return std::nullopt;
        typed.extra = *day;
    } else if (!fields[3].empty()) {
        return std::nullopt;
    }
    typed.name = fromUtf8(fields[1]);
    typed.contentPath = fromUtf8(fields[4]);
    // Bytes that are not valid UTF-8 do not survive the way there and back. Such a key is left out
    // of m_typed and stays findable by its text.
    if (toUtf8(typed.name) != fields[1] || toUtf8(typed.contentPath) != fields[4] || hasSurrogate(typed.name)
        || hasSurrogate(typed.contentPath))
        return std::nullopt;
    typed.types = types;
    return typed;
}

const std::set<std::u16string>* SchoolDays::dayTypesOf(const EveryweekPlan& plan) const
{
    std::int64_t weekdays = 0;
    for (std::size_t d = 0; d < 7; ++d)
        weekdays |= plan.weekdays[d] ? std::int64_t(1) << d : 0;
    return typesOf(plan, weekdays);
}

template <class Plan>
const std::set<std::u16string>* SchoolDays::lookUp(PlanKind kind, const Plan& plan, const PlanFields& fields) const
{
    // A name or path with a surrogate does not come back from UTF-8 as it was: looked up by
    // the key that planKey writes for it. Every other plan's key decodes to its own fields.
    if (hasSurrogate(fields.name) || hasSurrogate(fields.contentPath)) {
        const auto found = m_byKey.find(planKey(kind, plan));
        return found == m_byKey.end() ? nullptr : found->second;
    }
    // Walks the entries that share the hash until one agrees in all five fields; null means the
    // plan belongs to every day type.
    const auto [first, last] = m_typed.equal_range(fieldsHash(fields));
    for (auto it = first; it != last; ++it) {
        const TypedPlan& typed = it->second;
        if (typed.kind == fields.kind && typed.minute == fields.minute && typed.extra == fields.extra
            && typed.name == fields.name && typed.contentPath == fields.contentPath)
            return typed.types;
    }
    return nullptr;
}

// The template's body is in this file while the header calls it, so a further plan type needs its
// own line here to link.
template const std::set<std::u16string>* SchoolDays::lookUp(PlanKind, const EverydayPlan&, const PlanFields&) const;
template const std::set<std::u16string>* SchoolDays::lookUp(PlanKind, const EveryweekPlan&, const PlanFields&) const;
template const std::set<std::u16string>* SchoolDays::lookUp(PlanKind, const EverymonthPlan&, const PlanFields&) const;

void SchoolDays::replace(SchoolCalendar calendar)
{
    // Comes before the tables are filled, because they store pointers into m_calendar's own sets.
    m_calendar = std::move(calendar);
    m_inUse = !m_calendar.isEmpty();
    ++m_revision;
    m_typed.clear();
    m_byKey.clear();
    m_typeBits.clear();
    for (const auto& [key, types] : m_calendar.planDayTypes) {
        // A plan listed with no types is treated like one not listed: lookups give null.
        if (types.empty())
            continue;
        for (const std::u16string& type : types) {
            // The first type gets 1, the second 2, the third 4. From the 65th on the bit is 0,
            // since a shift by 64 is undefined, and typesFitInBits() turns false.
            if (!m_typeBits.contains(type))
                m_typeBits.emplace(type, m_typeBits.size() < 64 ? std::uint64_t(1) << m_typeBits.size() : 0);
        }
        m_byKey.emplace(key, &types);
        if (std::optional<TypedPlan> typed = decodedKey(key, &types)) {
            // The hash reads views of typed's strings, so it is taken before they are moved away.
            const std::size_t hash = fieldsHash({typed->kind, typed->minute, typed->extra, typed->name, typed->contentPath});
            m_typed.emplace(hash, std::move(*typed));
        }
    }
}

// An override or make-up workday without a day type has wording of its own, as nothing would stand
// before the bracket. An ordinary weekday gives its bare type, which may be empty.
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
