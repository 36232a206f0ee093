#pragma once
// The pre-flight check: every occurrence due within the lead time is checked once when it
// enters that window and again one minute before its minute, and every minute while it has
// a problem. A problem becomes a "预检警告" notice (one per problem); an occurrence whose
// problems are all gone before its minute gets a "预检恢复" notice. The slow part (file
// system, decoding, the output device) runs on a worker; the answers come back on the
// user-interface thread.

#include "calendar/TickNeeds.h"
#include "options/Options.h"
#include "playback/AudioGraph.h"
#include "playback/NoticeLog.h"
#include "plans/PlanStore.h"
#include "schedule/Occurrences.h"
#include "schedule/SchoolDays.h"
#include "schedule/PlayerState.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sonavell {

struct Occurrence; // schedule/RunSheet.h

// Whether an output opens, as the pre-flight check found it.
struct OutputCheck {
    bool opens = true;
    // The device as its setting names it; empty for the default device.
    std::u16string device;
    // Why it does not open, in the media framework's words; may be empty.
    std::u16string why;
};

// What the pre-flight check asks of the audio side. Called on the worker thread.
class PlaybackProbe {
public:
    virtual ~PlaybackProbe() = default;
    // The whole file through the playback chain into a sink that makes no sound.
    virtual AudioResult decodeSilently(const std::u16string& file) = 0;
    // The same for a plan's spoken clip, a WAV file, through the chain that plays it.
    virtual AudioResult decodeSpokenClip(const std::u16string& file) { return decodeSilently(file); }
    // Opens the output as a bell would (its stream too, without a sound) and closes it again.
    // `output` names one output among several; empty is the program's own output.
    virtual OutputCheck checkOutput(const std::u16string& output) = 0;
};

// The reason a pre-flight warning gives for an output that does not open.
std::u16string outputProblem(const OutputCheck& check);

// Runs `work` away from the user-interface thread, then `done` on it.
class BackgroundRunner {
public:
    virtual ~BackgroundRunner() = default;
    virtual void run(std::function<void()> work, std::function<void()> done) = 0;
};

// What the worker remembers of the files it decoded. A file decoded within the hour whose
// identity (device, inode, size, modification and change times) is still the same is not
// decoded again: a folder played at random is checked file by file, and a check one minute
// after the last must not decode a whole folder of songs twice.
class DecodeMemory {
public:
    static constexpr std::chrono::minutes kKeepFor {60};

    // Whether the file decodes: remembered, or decoded by the probe now.
    bool decodes(const std::u16string& file, PlaybackProbe& probe, bool spokenClip = false);

private:
    struct Entry {
        std::array<std::int64_t, 6> identity {};
        std::chrono::steady_clock::time_point decodedAt;
        bool decodes = false;
    };
    std::map<std::u16string, Entry> m_entries;
};

class PreflightMonitor {
public:
    static constexpr int kDefaultLeadMinutes = 10;

    PreflightMonitor(const PlanStore& plans, const Options& options, NoticeLog& notices, PlaybackProbe& probe,
                     BackgroundRunner& runner);
    ~PreflightMonitor();
    PreflightMonitor(const PreflightMonitor&) = delete;
    PreflightMonitor& operator=(const PreflightMonitor&) = delete;

    // 0 turns the check off.
    // The school's calendar: a plan its day's type leaves silent is neither checked nor warned about.
    void setSchoolDays(const SchoolDays* days);
    // The rendered clip an occurrence's speech plays from, empty for none: checked instead of
    // the plan's file, which plays only where there is no clip.
    void setSpokenClips(std::function<std::u16string(const Occurrence&)> clipOf) { m_spokenClipOf = std::move(clipOf); }
    void setLeadMinutes(int minutes) { m_leadMinutes = minutes < 0 ? 0 : minutes; }
    int leadMinutes() const { return m_leadMinutes; }

    // Once a second; does its work once per minute, and not while a check is running.
    void tick(const SystemTime& now);
    bool isChecking() const { return m_checking; }
    // The first second of every minute; the next second when the current minute's work is
    // still to do (a check that ran into it has ended since). Nothing when the check is off.
    TickNeeds tickNeeds(const SystemTime& now) const;

    // The problems found for an occurrence at its last check, as their reasons.
    std::vector<std::u16string> problemsOf(const std::u16string& planName, const SystemTime& occurrence) const;
    // Every upcoming occurrence with problems, in time order.
    std::vector<StandingWarning> standingWarnings() const;
    // Told whenever the standing warnings may have changed.
    void setChangeListener(std::function<void()> listener) { m_changeListener = std::move(listener); }

    struct Job {
        std::string key;
        std::u16string planName;
        SystemTime occurrence;
        std::u16string contentPath;
        // The output the occurrence plays on; empty: the program's own.
        std::u16string output;
        bool isFolder = false;
        bool randomOrder = false;
        bool spokenClip = false; // contentPath is the plan's rendered speech
        std::vector<std::u16string> problems; // filled in by the check
    };

private:
    struct Tracked {
        bool firstDone = false;
        bool lastDone = false;
        SystemTime occurrence;
        std::u16string planName;
        std::vector<std::u16string> problems;
    };

    void finish(const std::vector<Job>& jobs, const SystemTime& minute);

    const PlanStore& m_plans;
    std::unique_ptr<Occurrences> m_occurrences;
    const Options& m_options;
    NoticeLog& m_notices;
    PlaybackProbe& m_probe;
    BackgroundRunner& m_runner;
    int m_leadMinutes = kDefaultLeadMinutes;
    bool m_checking = false;
    bool m_hasMinute = false;
    SystemTime m_minute;
    std::map<std::string, Tracked> m_tracked;
    std::function<void()> m_changeListener;
    std::function<std::u16string(const Occurrence&)> m_spokenClipOf;
    // Used by the worker only, one check at a time.
    std::shared_ptr<DecodeMemory> m_decoded = std::make_shared<DecodeMemory>();
    // Cleared when the monitor goes, so that an answer still on its way finds nobody.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The checks of one occurrence's content, as the worker runs them: the content exists, a
// folder holds MP3 files, and the file that would play decodes (for a folder in name order
// its first file, for one at random every file). Fills job.problems.
void checkContent(PreflightMonitor::Job& job, PlaybackProbe& probe, DecodeMemory& decoded);

} // namespace sonavell
