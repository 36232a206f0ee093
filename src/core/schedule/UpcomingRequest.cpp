#include "schedule/UpcomingRequest.h"

#include "schedule/OccurrenceRules.h"
#include "schedule/Scheduler.h"

namespace sonavell {
namespace {

template <typename Plan>
std::optional<PlayRequest> firstPeriodicDue(const std::vector<Plan>& plans, const SystemTime& minute)
{
    // Only a plan whose occurrences lie at this minute of the day can fire in it; the test of
    // two numbers spares the rules for all the others.
    const int minuteOfTheDay = minute.wHour * 60 + minute.wMinute;
    const RuleMinute at(minute);
    for (const Plan& plan : plans) {
        if (minuteOfDay(plan) != minuteOfTheDay)
            continue;
        SystemTime next;
        if (previewPeriodic(plan, at, next) == PeriodicStep::fire)
            return makePlayRequest(plan.name, plan.content);
    }
    return std::nullopt;
}

} // namespace

std::optional<PlayRequest> firstRequestDueAt(const PlanStore& plans, const SystemTime& minute)
{
    for (const OncePlan& plan : plans.once()) {
        if (onceState(plan, minute) == OnceState::due)
            return makePlayRequest(plan.name, plan.content);
    }
    std::optional<PlayRequest> request = firstPeriodicDue(plans.everyday(), minute);
    if (!request)
        request = firstPeriodicDue(plans.everyweek(), minute);
    if (!request)
        request = firstPeriodicDue(plans.everymonth(), minute);
    // A holiday stops every periodic plan of the day.
    if (request && isHoliday(plans.holiday(), minute))
        return std::nullopt;
    return request;
}

} // namespace sonavell
