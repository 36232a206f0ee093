#pragma once
// The once-a-second check that fires plans: every plan due in the current minute becomes a
// request in the play queue, and fired or expired one-time plans leave their list. It plays
// nothing itself.
//
// A tick reads only what can have changed since the last complete check: the periodic
// plans whose minute of the day lies between that check and now, and the one-time plans
// only when the earliest of them is due. A list that anybody else changed is checked whole
// at the next tick.

#include "calendar/Clock.h"
#include "calendar/TickNeeds.h"
#include "playback/PlayRequest.h"
#include "plans/PlanStore.h"
#include "schedule/OccurrenceGate.h"
#include "schedule/OccurrenceRules.h"
#include "schedule/Occurrences.h"
#include "schedule/SchoolDays.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace sonavell {

// The one-time page as the scheduler sees it.
class OncePageView {
public:
    virtual ~OncePageView() = default;
    // Element `index` of the one-time list, counted as the rows now stand, has left it: drop
    // that row and renumber the rest from 1. The sweep that removes fired plans erases them
    // from the list in one go afterwards, so the list may still hold the record meanwhile.
    virtual void removeOnceRow(int index) = 0;
};

class Scheduler {
public:
    // `days`: the school's calendar beside the plans; without one, periodic plans ring on
    // every day that is not a holiday.
    Scheduler(PlanStore& plans, RequestQueue& queue, const Clock& clock, const SchoolDays* days = nullptr);

    void setOncePageView(OncePageView* view) { m_oncePage = view; }
    void setOccurrenceGate(OccurrenceGate* gate) { m_gate = gate; }
    void tick();
    // The first second of every minute; and the next second whenever a minute has not been
    // checked yet or the lists changed since its check (a plan added for this minute fires
    // in the next second, as when every second ticks).
    TickNeeds tickNeeds() const;

private:
    void checkOncePlans(SystemTime& now);
    // False when a holiday ends the tick; nothing periodic has been touched then.
    bool checkPeriodicPlans(const SystemTime& now);
    template <class Plan> bool checkList(const RuleMinute& minute, Occurrences::Today& today);
    template <class Plan> std::vector<std::uint32_t> candidates(const SystemTime& now);

    PlanStore& m_plans;
    RequestQueue& m_queue;
    const Clock& m_clock;
    const SchoolDays* m_days;
    Occurrences m_occurrences;
    OncePageView* m_oncePage = nullptr;
    OccurrenceGate* m_gate = nullptr;

    bool m_checked = false;
    SystemTime m_checkedMinute;
    std::uint64_t m_checkedRevision = 0;
    // A calendar replaced within a minute is looked at in the next second, as a list is.
    std::uint64_t m_checkedDaysRevision = 0;
    std::uint64_t daysRevision() const { return m_days ? m_days->revision() : 0; }

    // The one-time list as of its last sweep: the earliest fireAt of an enabled plan, in ticks.
    std::optional<std::uint64_t> m_onceSweptRevision;
    std::optional<std::uint64_t> m_earliestOnce;

    // The minute of the last tick that checked every periodic plan that could change; all
    // enabled plans held their occurrence after it then.
    std::optional<SystemTime> m_periodicMinute;
    // Per periodic list: changed by somebody else since the last complete check.
    std::array<bool, 3> m_checkWhole {true, true, true};
};

// A request for a fired plan, as the scheduler hands it to the queue.
PlayRequest makePlayRequest(const PlanName& name, const PlanContent& content);

} // namespace sonavell
