/*
 * Answers questions about what the plans will play or have missed, and renders the answer as
 * tab-separated text. The query functions each build a temporary Occurrences over the plan store,
 * so nothing is kept between calls. An Occurrence carries only its kind, its time and positions in
 * the store's lists, and the helpers look names and contents up through those positions. The plan
 * lists must therefore stay unchanged from the query until the last lookup. runSheetText ties the
 * pieces together for the printed sheet.
 */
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

std::vector<Occurrence> occurrencesBetween(const PlanStore& plans, const SystemTime& from, const SystemTime& until,
                                           const SchoolCalendar* calendar)
{
    return Occurrences(plans, calendar).between(from, until);
}

std::vector<Occurrence> occurrencesFrom(const PlanStore& plans, const SystemTime& from, const SystemTime& until,
                                        std::size_t limit, const SchoolCalendar* calendar)
{
    return Occurrences(plans, calendar).first(from, until, limit);
}

std::vector<Occurrence> missedBetween(const PlanStore& plans, const SystemTime& lastAlive, const SystemTime& now,
                                      int maxDays, const SchoolCalendar* calendar)
{
    return Occurrences(plans, calendar).missed(lastAlive, now, maxDays);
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

// The result refers to the store's own record, so use it before that list changes. Kinds without a
// case of their own read the one-time list.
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

// Warnings matter only for an occurrence that plays; a silenced one shows its holiday whatever the
// warnings say, and its holidayIndex must then be a valid position in the holiday list.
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
    // The match is by plan name and minute, ignoring seconds. The first match wins, so two plans
    // of one name at the same minute get the same reasons.
    for (const StandingWarning& warning : warnings) {
        if (warning.planName == planName && warning.occurrence.year == occurrence.year
            && warning.occurrence.month == occurrence.month && warning.occurrence.day == occurrence.day
            && warning.occurrence.hour == occurrence.hour && warning.occurrence.minute == occurrence.minute)
            return warning.reasons;
    }
    return {};
}

SystemTime dayStart(const SystemTime& t, int days)
{
    // Clearing the time first makes whole days land on midnight, with month ends carried by the
    // addition: 28 February 2024 15:30 and 2 days give 1 March 00:00. The count is cast to
    // unsigned, so `days` must not be negative.
    SystemTime midnight = t;
    midnight.hour = 0;
    midnight.minute = 0;
    midnight.second = 0;
    midnight.milliseconds = 0;
    return addSeconds(midnight, std::uint32_t(days) * kSecondsPerDay);
}

std::string runSheetText(const PlanStore& plans, const SystemTime& now, int days, std::vector<std::string> soundedKeys,
                         const std::vector<StandingWarning>& warnings, const SchoolCalendar* calendar)
{
    Occurrences occurrences(plans, calendar);
    auto soundedAlready = [&](const Occurrence& o) {
        // These cheap tests come first, so a key is built only for periodic occurrences in the
        // very minute of `now`.
        if (o.kind == PlanKind::once || soundedKeys.empty() || o.at.year != now.year || o.at.month != now.month
            || o.at.day != now.day || o.at.hour != now.hour || o.at.minute != now.minute)
            return false;
        const std::string key = occurrenceKey(o.kind, makePlayRequest(occurrenceName(plans, o), occurrenceContent(plans, o)));
        // Equal plans give equal keys, so each key may hide one occurrence only: with one key and
        // two such plans, the first is left out and the second stays listed.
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
    // The end is exclusive: from 5 May 14:30 with 3 days it is 8 May 00:00, so 7 May 23:59 is the
    // last minute listed.
    for (const Occurrence& o : occurrences.between(now, dayStart(now, days))) {
        if (soundedAlready(o))
            continue;
        sheet += formatDateTime(o.at);
        sheet += u'\t';
        sheet += planKindText(o.kind);
        sheet += u'\t';
        const std::u16string name = occurrenceName(plans, o);
        sheet += oneField(name);
        sheet += u'\t';
        // The lookup takes the name as stored, since one with its tabs replaced would no longer
        // match its warning; the cleaning is applied to the finished status.
        sheet += oneField(occurrenceStatus(plans, o, warningReasonsOf(warnings, name, o.at)));
        // Where the school uses a calendar, a fifth field: the day's type and why.
        if (occurrences.calendarInUse()) {
            sheet += u'\t';
            // The day is dereferenced unchecked, which relies on the calendarInUse() test above.
            sheet += oneField(dayText(*occurrences.day(o.at)));
        }
        sheet += u'\n';
    }
    return toUtf8(sheet);
}

} // namespace sonavell
