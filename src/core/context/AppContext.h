#pragma once
// The one application object: the five plan lists, the play queue with its log, the
// options and the scheduler, wired together. The windows reach each other's data through it.

#include "audit/AuditLog.h"
#include "options/Options.h"
#include "calendar/Clock.h"
#include "playback/AudioGraph.h"
#include "playback/PlayLog.h"
#include "playback/PlayQueue.h"
#include "playback/RandomSource.h"
#include "plans/PlanStore.h"
#include "schedule/Scheduler.h"
#include "schedule/SchoolDays.h"
#include "schedule/UpcomingRequest.h"

#include <filesystem>

namespace sonavell {

struct AppPaths {
    std::filesystem::path planFolder;     // the ten plan files
    std::filesystem::path settingsFolder; // options.ini and playLog.txt
};

class AppContext {
public:
    AppContext(const AppPaths& paths, const Clock& clock, AudioGraphFactory& audio, RandomSource& random)
        : clock(clock)
        , audio(audio)
        , options(paths.settingsFolder)
        , plans(paths.planFolder, clock)
        , playLog(options.logFilePath(), clock)
        , audit(options.logFilePath().parent_path() / "auditLog.txt", clock)
        , playQueue(audio, playLog, clock, random, [this] { return options.playbackVolume(); })
        , scheduler(plans, playQueue, clock, &schoolDays)
        , upcoming(plans, &schoolDays)
    {
        // The next minute's first bell prerolls ahead, so that it sounds on the minute.
        playQueue.setUpcoming([this](const SystemTime& minute) { return upcoming.firstDueAt(minute); });
    }

    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    const Clock& clock;
    AudioGraphFactory& audio;
    Options options;
    PlanStore plans;
    // The school's calendar (schoolCalendar.txt beside the plans); empty without the file.
    SchoolDays schoolDays;
    PlayLog playLog;
    // Who changed what, beside the play log.
    AuditLog audit;
    PlayQueue playQueue;
    Scheduler scheduler;
    UpcomingRequests upcoming;
};

} // namespace sonavell
