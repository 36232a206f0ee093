#include "system/RunSheetCommand.h"

#include "calendar/Clock.h"
#include "plans/Folders.h"
#include "plans/PlanStore.h"
#include "schedule/PlayerState.h"
#include "schedule/RunSheet.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace sonavell {
namespace {

constexpr int kDefaultDays = 7;
constexpr int kMaxDays = 31;

std::optional<int> parseDays(const char* text)
{
    const std::string value(text);
    if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int days = std::stoi(value);
    if (days < 1 || days > kMaxDays)
        return std::nullopt;
    return days;
}

} // namespace

std::optional<int> runSheetCommand(int argc, char* argv[])
{
    if (argc < 2 || std::strcmp(argv[1], "--run-sheet") != 0)
        return std::nullopt;
    int days = kDefaultDays;
    if (argc > 3) {
        std::fprintf(stderr, "usage: %s --run-sheet [DAYS]\n", argv[0]);
        return 2;
    }
    if (argc == 3) {
        const std::optional<int> parsed = parseDays(argv[2]);
        if (!parsed) {
            std::fprintf(stderr, "%s: --run-sheet DAYS: a whole number from 1 to %d\n", argv[0], kMaxDays);
            return 2;
        }
        days = *parsed;
    }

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
        if (state->firedMinute.wYear == now.wYear && state->firedMinute.wMonth == now.wMonth
            && state->firedMinute.wDay == now.wDay && state->firedMinute.wHour == now.wHour
            && state->firedMinute.wMinute == now.wMinute)
            sounded = state->fired;
        warnings = standingWarningsOf(*state, now);
    }
    const std::string sheet = runSheetText(plans, now, days, std::move(sounded), warnings);
    std::fwrite(sheet.data(), 1, sheet.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace sonavell
