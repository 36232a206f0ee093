/*
 * Tries out the bells of the next minutes and logs a notice when one could not be heard. Once a
 * minute tick collects the occurrences that need a check, turns them into jobs and hands these to
 * the runner; the work there tests content and outputs through the probe, and finish compares the
 * results with m_tracked to log new problems and cleared ones. m_checking allows one round at a
 * time. The work touches only the shared jobs, the shared DecodeMemory and the probe, never the
 * monitor itself, which may be gone before the round ends.
 */
#include "schedule/Preflight.h"

#include "calendar/Calendar.h"
#include "playback/PlayQueue.h"
#include "schedule/RunSheet.h"
#include "schedule/SchoolCalendar.h"
#include "text/Text.h"

#include <algorithm>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace sonavell {
namespace {

bool sameMinute(const SystemTime& a, const SystemTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour
        && a.minute == b.minute;
}

// The key under which m_tracked follows an occurrence from round to round. It holds the path, so a
// plan given other content is checked as new, but not the list position, which shifts when plans
// are added or removed.
std::string keyOf(const Occurrence& o, const std::u16string& name, const std::u16string& path)
{
    return toUtf8(formatDateTime(o.at)) + '\x1f' + char('0' + int(o.kind)) + '\x1f' + toUtf8(name) + '\x1f'
        + toUtf8(path);
}

// Keeps the order of discovery and lists a reason once: a folder with ten undecodable files yields
// one problem.
void addProblem(std::vector<std::u16string>& problems, std::u16string_view reason)
{
    if (std::find(problems.begin(), problems.end(), reason) == problems.end())
        problems.emplace_back(reason);
}

// The index counts within the list of the occurrence's own kind and holds only while that list is
// unchanged. A one-time plan gets an empty key.
std::string planKeyOf(const PlanStore& plans, const Occurrence& o)
{
    switch (o.kind) {
    case PlanKind::everyday: return planKey(o.kind, plans.everyday()[o.index]);
    case PlanKind::everyweek: return planKey(o.kind, plans.everyweek()[o.index]);
    case PlanKind::everymonth: return planKey(o.kind, plans.everymonth()[o.index]);
    default: return {};
    }
}

} // namespace

std::u16string outputProblem(const OutputCheck& check)
{
    if (check.device.empty())
        return std::u16string(noticeReason::noOutputDevice);
    return std::u16string(noticeReason::outputMissingPrefix) + check.device;
}

// Decoding is costly, so the answer is remembered, a failure as well as a success, until the file
// changes or kKeepFor has passed since the decoding. Asking again does not extend that time.
bool DecodeMemory::decodes(const std::u16string& file, PlaybackProbe& probe, bool spokenClip)
{
    const auto now = std::chrono::steady_clock::now();
    // Clears the old entries of all files, so that those no plan uses any more leave the memory
    // too.
    std::erase_if(m_entries, [&](const auto& item) { return now - item.second.decodedAt > kKeepFor; });
    struct stat info {};
    // Only plain files are handed over: opening a FIFO or a device would hang the check.
    if (::stat(toUtf8(file).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        m_entries.erase(file);
        return false;
    }
    // Size and times alone could miss a swap: a file put in place with the same size and
    // modification time still differs in inode or change time. Nanoseconds tell apart two writes
    // within one second.
    const std::array<std::int64_t, 6> identity = {
        std::int64_t(info.st_dev), std::int64_t(info.st_ino), std::int64_t(info.st_size),
        std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
        std::int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec,
        std::int64_t(::access(toUtf8(file).c_str(), R_OK) == 0),
    };
    if (auto it = m_entries.find(file); it != m_entries.end() && it->second.identity == identity)
        return it->second.decodes;
    Entry entry;
    entry.identity = identity;
    entry.decodedAt = now;
    entry.decodes = (spokenClip ? probe.decodeSpokenClip(file) : probe.decodeSilently(file)).ok();
    m_entries[file] = entry;
    return entry.decodes;
}

void checkContent(PreflightMonitor::Job& job, PlaybackProbe& probe, DecodeMemory& decoded)
{
    // With an error code the lookups do not throw; a path that cannot be examined counts as
    // missing.
    std::error_code error;
    const std::filesystem::path path = toPath(job.contentPath);
    std::vector<std::u16string> files;
    if (job.isFolder) {
        if (!std::filesystem::is_directory(path, error)) {
            addProblem(job.problems, noticeReason::contentMissing);
            return;
        }
        const std::vector<PlayedFile> inFolder = folderFilesByName(job.contentPath);
        if (inFolder.empty()) {
            addProblem(job.problems, noticeReason::contentMissing);
            return;
        }
        // In name order a new request starts with the first file; at random any may come.
        for (const PlayedFile& file : inFolder) {
            files.push_back(file.fullPath);
            if (!job.randomOrder)
                break;
        }
    } else {
        // Tested apart from decoding, so that a missing file is reported as missing. A folder
        // under a plan for a single file does exist and ends as not decodable, since only regular
        // files are decoded.
        if (job.contentPath.empty() || !std::filesystem::exists(path, error)) {
            addProblem(job.problems, noticeReason::contentMissing);
            return;
        }
        files.push_back(job.contentPath);
    }
    for (const std::u16string& file : files) {
        if (!decoded.decodes(file, probe, job.spokenClip))
            addProblem(job.problems, noticeReason::notDecodable);
    }
}

PreflightMonitor::PreflightMonitor(const PlanStore& plans, const Options& options, NoticeLog& notices,
                                   PlaybackProbe& probe, BackgroundRunner& runner)
    : m_plans(plans)
    , m_occurrences(std::make_unique<Occurrences>(plans))
    , m_options(options)
    , m_notices(notices)
    , m_probe(probe)
    , m_runner(runner)
{
}

void PreflightMonitor::setSchoolDays(const SchoolDays* days)
{
    // The calendar is given at construction only, so a new object is made, which also forgets the
    // days resolved without it. The watched occurrences and their problems stay.
    m_occurrences = std::make_unique<Occurrences>(m_plans, days);
}

// The runner may still hold the answer of a round; its callback reads this flag, which it shares,
// before it touches the monitor.
PreflightMonitor::~PreflightMonitor()
{
    *m_alive = false;
}

std::vector<std::u16string> PreflightMonitor::problemsOf(const std::u16string& planName,
                                                         const SystemTime& occurrence) const
{
    // A search, because the caller knows neither the kind nor the path that the key needs. An
    // occurrence not watched gives the same empty answer as one without problems.
    for (const auto& [key, tracked] : m_tracked) {
        if (tracked.planName == planName && sameMinute(tracked.occurrence, occurrence))
            return tracked.problems;
    }
    return {};
}

std::vector<StandingWarning> PreflightMonitor::standingWarnings() const
{
    std::vector<StandingWarning> warnings;
    for (const auto& [key, tracked] : m_tracked) {
        if (!tracked.problems.empty())
            warnings.push_back({tracked.occurrence, tracked.planName, tracked.problems});
    }
    std::stable_sort(warnings.begin(), warnings.end(), [](const StandingWarning& a, const StandingWarning& b) {
        return compareTimes(a.occurrence, b.occurrence) < 0;
    });
    return warnings;
}

TickNeeds PreflightMonitor::tickNeeds(const SystemTime& now) const
{
    if (m_leadMinutes == 0)
        return {};
    // While a check runs, its answer arrives as an event and the needs are asked again then.
    if (!m_checking && (!m_hasMinute || !sameMinute(now, m_minute)))
        return TickNeeds::eachSecond();
    return TickNeeds::minuteStart();
}

void PreflightMonitor::tick(const SystemTime& now)
{
    // Leaves before m_minute is set, so a minute that begins during a round is not taken as done.
    if (m_leadMinutes == 0 || m_checking)
        return;
    SystemTime minute = now;
    minute.second = 0;
    minute.milliseconds = 0;
    if (m_hasMinute && sameMinute(minute, m_minute))
        return;
    // Marked before the search, so that a minute with nothing to check is not searched again at
    // each tick.
    m_hasMinute = true;
    m_minute = minute;

    // Occurrences whose minute has come leave the watch: the play log tells the rest.
    if (std::erase_if(m_tracked, [&](const auto& item) { return compareTimes(item.second.occurrence, minute) <= 0; })
        && m_changeListener)
        m_changeListener();

    std::vector<Job> jobs;
    // One minute more than the lead, because between leaves out its end: with a lead of 10 at
    // 08:00 the end is 08:11, and a bell at 08:10 is still found.
    const SystemTime until = addSeconds(minute, std::uint32_t(m_leadMinutes + 1) * 60);
    for (const Occurrence& o : m_occurrences->between(minute, until)) {
        // The minute itself belongs to the scheduler, and a holiday plays nothing.
        if (!o.plays() || sameMinute(o.at, minute))
            continue;
        const PlanContent& content = occurrenceContent(m_plans, o);
        Job job;
        job.planName = occurrenceName(m_plans, o);
        job.contentPath = textOf(content.contentPath);
        if (m_spokenClipOf) {
            if (std::u16string clip = m_spokenClipOf(o); !clip.empty()) {
                job.contentPath = std::move(clip);
                job.spokenClip = true;
            }
        }
        // Made once the clip is chosen, so that a changed clip is a new entry with checks of its
        // own.
        job.key = keyOf(o, job.planName, job.contentPath);
        const Tracked* tracked = nullptr;
        if (auto it = m_tracked.find(job.key); it != m_tracked.end())
            tracked = &it->second;
        const bool lastMinute = compareTimes(o.at, addSeconds(minute, 60)) <= 0;
        // A bell at 08:10 with a lead of 10 is checked at 08:00 and, if all was well, once more at
        // 08:09. One with problems is checked again every minute, so that its recovery is noticed.
        const bool due = !tracked || !tracked->problems.empty() || (lastMinute && !tracked->lastDone);
        if (!due)
            continue;
        job.occurrence = o.at;
        job.isFolder = content.isFolder != 0 && !job.spokenClip;
        job.randomOrder = content.randomOrder != 0 && !job.spokenClip;
        if (m_outputsOf)
            job.outputs = m_outputsOf(planKeyOf(m_plans, o));
        // The volume belongs to this thread: it is read now, not on the worker.
        if (m_options.mute != 0)
            job.problems.emplace_back(noticeReason::muted);
        else if (m_options.volume <= kSilentVolume)
            job.problems.emplace_back(noticeReason::volumeZero);
        jobs.push_back(std::move(job));
    }
    // Must come before m_checking is set: without a round no finish would clear it, and the checks
    // would stop for good.
    if (jobs.empty())
        return;

    m_checking = true;
    // The work writes its findings into this same vector and finish reads them there; both
    // callbacks hold it, so it outlives this call.
    auto shared = std::make_shared<std::vector<Job>>(std::move(jobs));
    // Captured by itself so that the work needs no `this`. The probe is not owned here and must
    // last until a running round ends.
    PlaybackProbe& probe = m_probe;
    std::shared_ptr<bool> alive = m_alive;
    std::shared_ptr<DecodeMemory> memory = m_decoded;
    m_runner.run(
        [shared, memory, &probe] {
            DecodeMemory& decoded = *memory;
            // Each output once a round, however many occurrences play on it.
            std::map<std::u16string, OutputCheck> outputs;
            for (Job& job : *shared) {
                // Set aside so that the reasons come out as content, outputs, then volume. The
                // moved-from list has no promised contents, hence the clear.
                std::vector<std::u16string> volumeProblems = std::move(job.problems);
                job.problems.clear();
                checkContent(job, probe, decoded);
                // A job without named outputs is checked with one empty name, or the loop below
                // would skip the output test.
                if (job.outputs.empty())
                    job.outputs.emplace_back();
                // A zone that cannot play is a problem of its own; the others still play.
                for (const std::u16string& name : job.outputs) {
                    auto output = outputs.find(name);
                    if (output == outputs.end())
                        output = outputs.emplace(name, probe.checkOutput(name)).first;
                    if (!output->second.opens)
                        addProblem(job.problems, outputProblem(output->second));
                }
                for (const std::u16string& problem : volumeProblems)
                    addProblem(job.problems, problem);
            }
        },
        [this, shared, alive, minute] {
            if (*alive)
                finish(*shared, minute);
        });
}

// Takes the minute the round began, not the time it ended: a check begun at 08:09 for 08:10 counts
// as the last one even if it finishes later. An entry whose minute has come meanwhile is removed
// by the next round's tick.
void PreflightMonitor::finish(const std::vector<Job>& jobs, const SystemTime& minute)
{
    m_checking = false;
    for (const Job& job : jobs) {
        Tracked& tracked = m_tracked[job.key];
        const bool wasFailing = !tracked.problems.empty();
        tracked.occurrence = job.occurrence;
        tracked.planName = job.planName;
        tracked.firstDone = true;
        if (compareTimes(job.occurrence, addSeconds(minute, 60)) <= 0)
            tracked.lastDone = true;
        // Compared with the previous round's list, so this must run before that list is replaced:
        // after "muted", a round finding "muted" and "not decodable" logs only the second.
        for (const std::u16string& problem : job.problems) {
            if (std::find(tracked.problems.begin(), tracked.problems.end(), problem) != tracked.problems.end())
                continue;
            Notice notice;
            notice.category = NoticeCategory::preflightWarning;
            notice.planName = job.planName;
            notice.occurrence = job.occurrence;
            notice.contentPath = job.contentPath;
            notice.reason = problem;
            m_notices.add(std::move(notice));
        }
        tracked.problems = job.problems;
        // Logged only when the last problem is gone; if one of two remains, the list shrinks
        // without a notice.
        if (wasFailing && job.problems.empty()) {
            Notice notice;
            notice.category = NoticeCategory::preflightCleared;
            notice.planName = job.planName;
            notice.occurrence = job.occurrence;
            notice.contentPath = job.contentPath;
            m_notices.add(std::move(notice));
        }
    }
    // Called after each round, changed or not, and with m_checking already cleared, so that a
    // listener asking tickNeeds gets the needs of an idle monitor.
    if (m_changeListener)
        m_changeListener();
}

} // namespace sonavell
