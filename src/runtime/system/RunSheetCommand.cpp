#include "system/RunSheetCommand.h"

#include "calendar/Clock.h"
#include "plans/Folders.h"
#include "plans/PlanStore.h"
#include "playback/PlanSoundFile.h"
#include "playback/Zones.h"
#include "schedule/PlayerState.h"
#include "schedule/RunSheet.h"
#include "schedule/SchoolCalendarFile.h"
#include "system/Settings.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace sonavell {

int runSheetCommand(int days)
{
    SystemClock clock;
    PlanStore plans(planFolder(), clock);
    plans.setLeaveFilesAlone(true);
    plans.load(kAllPlanKinds);
    // What a running player has sounded in this minute is in its state file, not yet in
    // the plan files.
    const SystemTime now = clock.localTime();
    // So are the warnings of its pre-flight checks.
    std::vector<std::string> sounded;
    std::vector<StandingWarning> warnings;
    if (const std::optional<PlayerState> state = readPlayerState(playerStatePath(settingsFolder()))) {
        if (state->firedMinute.year == now.year && state->firedMinute.month == now.month
            && state->firedMinute.day == now.day && state->firedMinute.hour == now.hour
            && state->firedMinute.minute == now.minute)
            sounded = state->fired;
        warnings = standingWarningsOf(*state, now);
    }
    // The school's calendar as a player reads it; one that does not parse is said so, and the
    // sheet shows the days without it, as a player started now would ring them.
    const SchoolCalendarLoad calendar = loadSchoolCalendar(planFolder());
    if (calendar.refused) {
        if (calendar.error != 0)
            std::fprintf(stderr, "sonavell: %s cannot be read: %s; the sheet leaves it out\n", kSchoolCalendarFileName,
                         std::strerror(calendar.error));
        else
            std::fprintf(stderr, "sonavell: %s does not parse at line %d; the sheet leaves it out\n",
                         kSchoolCalendarFileName, calendar.errorLine);
    }
    std::string sheet = runSheetText(plans, now, days, std::move(sounded), warnings, &calendar.calendar);
    // A school with zones: where each bell plays, and each zone's state.
    const settings::ZoneSettings zones = settings::zones();
    for (const QString& problem : zones.problems)
        std::fprintf(stderr, "sonavell.conf: %s\n", qPrintable(problem));
    if (!zones.zones.empty())
        sheet += "\n" + zonesSheetText(zones.zones, loadPlanSounds(planFolder()).sounds, warnings);
    std::fwrite(sheet.data(), 1, sheet.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace sonavell
