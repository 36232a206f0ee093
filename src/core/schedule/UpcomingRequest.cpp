#include "schedule/UpcomingRequest.h"

#include "schedule/OccurrenceRules.h"
#include "schedule/Scheduler.h"

namespace sonavell {
namespace {

template <typename Plan>
std::optional<PlayRequest> firstPeriodicDue(const std::vector<Plan>& plans, const SystemTime& minute)
{
    for (const Plan& plan : plans) {
        SystemTime next;
        if (previewPeriodic(plan, minute, next) == PeriodicStep::fire)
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
