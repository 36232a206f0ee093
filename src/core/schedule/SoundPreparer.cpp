/*
 * Prepares speech clips and loudness measures for the bells of the coming minutes. Once a minute
 * tick() gathers the work into a Round, a background worker renders and measures from it, and
 * finish() turns failed renders into notices. m_preparing stays set from the hand-over until
 * finish(), so rounds do not overlap. clipFor and gainTenthsFor start no work: they look at the
 * clips on disk and the loudness cache, and answer with an empty path or the plan's own gain where
 * nothing is ready.
 */
#include "schedule/SoundPreparer.h"

#include "calendar/Calendar.h"
#include "playback/PlayQueue.h"
#include "schedule/RunSheet.h"
#include "schedule/SchoolCalendar.h"
#include "text/Text.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <sys/stat.h>

namespace sonavell {
namespace {

// The date counts too, so the same time on the next day is another minute.
bool sameMinute(const SystemTime& a, const SystemTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour
        && a.minute == b.minute;
}

// A list whose plans planKey cannot take gives an empty key, chosen at compile time. The
// occurrence's index must still fit the store's list, so use it before the plans change.
std::string keyOf(const PlanStore& plans, const Occurrence& o)
{
    return plans.visit(o.kind, [&](const auto& list) -> std::string {
        if constexpr (requires { planKey(o.kind, list[o.index]); })
            return planKey(o.kind, list[o.index]);
        else
            return {};
    });
}

// stat follows links, so a link to a regular file counts; a folder, a missing file or a failed
// stat does not.
bool isPlainFile(const std::filesystem::path& file)
{
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Written beside its place and renamed there: a clip that exists is whole.
SpeechRender renderClip(SpeechRenderer& renderer, const std::u16string& text, const std::string& voice,
                        const std::filesystem::path& file)
{
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::filesystem::path partial = file;
    // "a.wav" is written as "a.wav.part" in the same folder, which keeps the rename within one
    // file system and hides a half-written clip from clipFor.
    partial += ".part";
    SpeechRender render = renderer.render(text, voice, partial);
    // The renderer's word is not enough: without a file on disk the render counts as failed.
    if (render.ok && !isPlainFile(partial)) {
        render.ok = false;
        render.why = u"no clip was written";
    }
    if (render.ok) {
        std::filesystem::rename(partial, file, error);
        if (error) {
            render.ok = false;
            render.why = fromUtf8(error.message());
        }
    }
    // Covers a failed render and a failed rename alike. The rename's message is already in why, so
    // error can be reused.
    if (!render.ok)
        std::filesystem::remove(partial, error);
    return render;
}

void pruneClips(const std::filesystem::path& folder, int keepDays)
{
    std::error_code error;
    const auto oldest = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * keepDays);
    for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::directory_iterator();
         it.increment(error)) {
        std::error_code timeError;
        // A failed last_write_time returns the earliest possible time, which would look old; the
        // timeError test, made after the call, keeps such a file.
        if (it->path().extension() == ".wav" && it->last_write_time(timeError) < oldest && !timeError)
            std::filesystem::remove(it->path(), timeError);
    }
}

} // namespace

SoundPreparer::SoundPreparer(const PlanStore& plans, NoticeLog& notices, BackgroundRunner& runner,
                             std::filesystem::path cacheFolder, std::shared_ptr<SpeechRenderer> renderer,
                             std::shared_ptr<LoudnessMeter> meter, std::shared_ptr<LoudnessCache> loudness)
    : m_plans(plans)
    , m_notices(notices)
    , m_runner(runner)
    , m_clipFolder(std::move(cacheFolder) / "speech")
    , m_renderer(std::move(renderer))
    , m_meter(std::move(meter))
    , m_loudness(std::move(loudness))
{
}

// The finishing callback shares this flag and tests it before touching the object, so a round that
// ends later is dropped. It is a plain bool, so both must happen on one thread.
SoundPreparer::~SoundPreparer()
{
    *m_alive = false;
}

// The clip's name comes from the filled-in text and the voice, so this must be asked with the same
// plan name and minute that tick() used, or it looks for another file.
std::u16string SoundPreparer::clipFor(const PlanSound& sound, std::u16string_view planName,
                                      const SystemTime& minute) const
{
    if (!sound.hasSpeech() || !m_renderer)
        return {};
    const std::string voice = speechVoice(sound.speechLanguage);
    const std::filesystem::path file
        = m_clipFolder / speechClipName(filledSpeechText(sound.speechText, sound.speechLanguage, planName, minute), voice);
    return isPlainFile(file) ? fromPath(file) : std::u16string();
}

std::u16string SoundPreparer::clipForOccurrence(const Occurrence& occurrence) const
{
    if (!m_sounds || occurrence.kind == PlanKind::once)
        return {};
    const auto found = m_sounds->find(keyOf(m_plans, occurrence));
    if (found == m_sounds->end())
        return {};
    return clipFor(found->second, occurrenceName(m_plans, occurrence), occurrence.at);
}

int SoundPreparer::gainTenthsFor(const PlanSound& sound, const std::u16string& file) const
{
    if (!sound.loudnessMatched)
        return sound.gainTenthsDb;
    // Until a round has stored a measure for the file, it plays at the plan's own gain.
    const std::optional<LoudnessMeasure> measure = m_loudness ? m_loudness->find(file) : std::nullopt;
    if (!measure)
        return sound.gainTenthsDb;
    return matchedGainTenths(sound.gainTenthsDb, measure->gainDb, measure->peak);
}

bool SoundPreparer::hasWork() const
{
    return m_sounds && std::any_of(m_sounds->begin(), m_sounds->end(), [](const auto& item) {
        return item.second.hasSpeech() || item.second.loudnessMatched;
    });
}

TickNeeds SoundPreparer::tickNeeds(const SystemTime& now) const
{
    // Without a spoken or matched plan, a player at rest is not woken for it.
    if (!m_preparing && !hasWork())
        return {};
    // While this minute's round is still due, any second from 30 to 59 will do, so a missed second
    // 30 is made up. Otherwise second 30 alone is enough.
    if (!m_preparing && (!m_hasMinute || !sameMinute(now, m_minute)))
        return TickNeeds::seconds(kRoundSecond, 59);
    return TickNeeds::seconds(kRoundSecond, kRoundSecond);
}

void SoundPreparer::tick(const SystemTime& now)
{
    if (m_preparing || now.second < kRoundSecond || !hasWork())
        return;
    SystemTime minute = now;
    minute.second = 0;
    minute.milliseconds = 0;
    if (m_hasMinute && sameMinute(minute, m_minute))
        return;
    // Noted before the work is gathered, so a minute that turns out to need nothing is not
    // searched again every second.
    m_hasMinute = true;
    m_minute = minute;

    auto round = std::make_shared<Round>();
    {
        // Two plans that speak the same text in the same voice share one render, and a failure
        // notice then names the first of them.
        std::set<std::filesystem::path> rendered;
        std::set<std::u16string> measured;
        // With a lead of 5 minutes, a round at 07:50 would look as far as 07:56.
        const SystemTime until = addSeconds(minute, std::uint32_t(kLeadMinutes + 1) * 60);
        for (const Occurrence& o : occurrencesBetween(m_plans, minute, until, calendarInUse(m_days))) {
            if (!o.plays() || o.kind == PlanKind::once)
                continue;
            const auto found = m_sounds->find(keyOf(m_plans, o));
            if (found == m_sounds->end())
                continue;
            const PlanSound& sound = found->second;
            const PlanContent& content = occurrenceContent(m_plans, o);
            const std::u16string contentPath = textOf(content.contentPath);
            if (sound.hasSpeech() && m_renderer) {
                Render render;
                render.planName = occurrenceName(m_plans, o);
                render.text = filledSpeechText(sound.speechText, sound.speechLanguage, render.planName, o.at);
                render.voice = speechVoice(sound.speechLanguage);
                render.file = m_clipFolder / speechClipName(render.text, render.voice);
                render.occurrence = o.at;
                render.contentPath = contentPath;
                // The worker uses the meter and the cache without testing them for null, so this
                // condition and the one on the plan's file below must stay.
                render.measure = sound.loudnessMatched && m_meter && m_loudness;
                if (rendered.insert(render.file).second)
                    round->renders.push_back(std::move(render));
            }
            if (sound.loudnessMatched && m_meter && m_loudness && measured.insert(contentPath).second)
                round->measures.push_back(contentPath);
        }
    }
    // The hour starts at -1, so the first round prunes, and after that the first one in which the
    // hour has changed.
    if (m_lastPruneHour != minute.hour) {
        m_lastPruneHour = minute.hour;
        round->prune = m_renderer != nullptr;
    }
    if (round->renders.empty() && round->measures.empty() && !round->prune)
        return;

    // Set before run(): if a runner finished the round within the call, setting it afterwards
    // would undo finish() and block all later rounds.
    m_preparing = true;
    std::shared_ptr<bool> alive = m_alive;
    // The worker's part captures shared pointers and copies, not this, so it can outlast the
    // object. Only the second part uses this, behind the alive flag.
    m_runner.run(
        [round, renderer = m_renderer, meter = m_meter, loudness = m_loudness, clipFolder = m_clipFolder] {
            // Tested before each file, so a measurement under way is not cut short. Rendering uses
            // up this time but is not stopped by it; files left over wait for a later round.
            const auto stopAnalysing = std::chrono::steady_clock::now() + kAnalysisPerRound;
            bool changed = false;
            auto measureFile = [&](const std::u16string& file) {
                if (std::chrono::steady_clock::now() >= stopAnalysing || loudness->find(file))
                    return;
                const LoudnessMeasure measure = meter->measure(file);
                loudness->store(file, measure);
                changed = changed || measure.ok;
            };
            // Pruning goes first: an expired clip that is needed again is removed here and
            // rendered afresh below.
            if (round->prune)
                pruneClips(clipFolder, kClipKeepDays);
            for (Render& render : round->renders) {
                std::error_code error;
                if (isPlainFile(render.file)) {
                    // Used again: kept from the pruning.
                    std::filesystem::last_write_time(render.file, std::filesystem::file_time_type::clock::now(), error);
                } else {
                    const SpeechRender result = renderClip(*renderer, render.text, render.voice, render.file);
                    render.ok = result.ok;
                    render.why = result.why;
                }
                // ok starts as true, so a clip that was already there is measured too if the cache
                // lacks it.
                if (render.ok && render.measure)
                    measureFile(fromPath(render.file));
            }
            for (const std::u16string& content : round->measures) {
                std::error_code error;
                // A path that does not exist gives false here and goes to the meter as a single
                // file.
                if (std::filesystem::is_directory(toPath(content), error)) {
                    for (const PlayedFile& file : folderFilesByName(content))
                        measureFile(file.fullPath);
                } else {
                    measureFile(content);
                }
            }
            if (changed)
                loudness->save();
        },
        [this, round, alive] {
            if (*alive)
                finish(*round);
        });
}

void SoundPreparer::finish(const Round& round)
{
    m_preparing = false;
    for (const Render& render : round.renders) {
        const std::string name = render.file.filename().string();
        if (render.ok) {
            // Forgets an earlier failure, so that if this clip fails again later it is reported
            // again.
            m_noticed.erase(name);
            continue;
        }
        // insert reports false for a name already in the set: a clip that keeps failing gives one
        // notice, not one a minute.
        if (!m_noticed.insert(name).second)
            continue;
        Notice notice;
        notice.category = NoticeCategory::preflightWarning;
        notice.planName = render.planName;
        notice.occurrence = render.occurrence;
        notice.contentPath = render.contentPath;
        notice.reason = std::u16string(noticeReason::speechFailed) + render.why;
        m_notices.add(std::move(notice));
    }
}

} // namespace sonavell
