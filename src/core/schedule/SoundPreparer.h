#pragma once
// Gets the sounds of coming bells ready in the background, so that their minute never waits:
// a plan's spoken text is rendered into a clip in the cache folder, and the files of a
// loudness-matched plan are analysed. It looks a little further ahead than the pre-flight
// check, which then decodes the clip like any file. A text that cannot be rendered is a
// "预检警告" notice, and the plan's file plays instead.

#include "calendar/TickNeeds.h"
#include "playback/Loudness.h"
#include "playback/NoticeLog.h"
#include "playback/PlanSound.h"
#include "playback/PlayRequest.h"
#include "playback/PreparedSounds.h"
#include "playback/Speech.h"
#include "plans/PlanStore.h"
#include "schedule/Preflight.h"
#include "schedule/RunSheet.h"
#include "schedule/SchoolDays.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace sonavell {

class SoundPreparer final : public PreparedSounds {
public:
    static constexpr int kLeadMinutes = PreflightMonitor::kDefaultLeadMinutes + 2;
    // How long one round goes on analysing files: a large folder is spread over minutes, so
    // that the pre-flight check on the same worker never waits long.
    static constexpr std::chrono::seconds kAnalysisPerRound {10};
    // Clips not used for this long leave the cache.
    static constexpr int kClipKeepDays = 7;

    // `renderer` and `meter` may be null: no speech, no matching. Clips go to
    // `cacheFolder`/speech. They are shared with the worker, whose round may outlast this.
    SoundPreparer(const PlanStore& plans, NoticeLog& notices, BackgroundRunner& runner,
                  std::filesystem::path cacheFolder, std::shared_ptr<SpeechRenderer> renderer,
                  std::shared_ptr<LoudnessMeter> meter, std::shared_ptr<LoudnessCache> loudness);
    ~SoundPreparer() override;
    SoundPreparer(const SoundPreparer&) = delete;
    SoundPreparer& operator=(const SoundPreparer&) = delete;

    void setSchoolDays(const SchoolDays* days) { m_days = days; }
    // The plans' sounds in use (the play queue's); read on this thread at each round.
    void setPlanSounds(const PlanSounds* sounds) { m_sounds = sounds; }

    // Its round runs in this second of each minute or the next ones, off the minute's start,
    // where the bells fire.
    static constexpr int kRoundSecond = 30;

    // Once a second; does its work once per minute, and not while a round is running.
    void tick(const SystemTime& now);
    TickNeeds tickNeeds(const SystemTime& now) const;
    bool isPreparing() const { return m_preparing; }

    std::u16string clipFor(const PlanSound& sound, std::u16string_view planName,
                           const SystemTime& minute) const override;
    int gainTenthsFor(const PlanSound& sound, const std::u16string& file) const override;
    // clipFor the occurrence's plan, by its key among the plans' sounds.
    std::u16string clipForOccurrence(const Occurrence& occurrence) const;

    const std::filesystem::path& clipFolder() const { return m_clipFolder; }

private:
    struct Render {
        std::u16string text;
        std::string voice;
        std::filesystem::path file;
        std::u16string planName;
        SystemTime occurrence;
        std::u16string contentPath;
        bool measure = false;
        bool ok = true;
        std::u16string why;
    };
    struct Round {
        std::vector<Render> renders;
        std::vector<std::u16string> measures; // files or folders
        bool prune = false;
    };
    void finish(const Round& round);
    // Some plan speaks or matches its loudness.
    bool hasWork() const;

    const PlanStore& m_plans;
    NoticeLog& m_notices;
    BackgroundRunner& m_runner;
    std::filesystem::path m_clipFolder;
    std::shared_ptr<SpeechRenderer> m_renderer;
    std::shared_ptr<LoudnessMeter> m_meter;
    std::shared_ptr<LoudnessCache> m_loudness;
    const SchoolDays* m_days = nullptr;
    const PlanSounds* m_sounds = nullptr;
    bool m_preparing = false;
    bool m_hasMinute = false;
    SystemTime m_minute;
    int m_lastPruneHour = -1;
    std::set<std::string> m_noticed; // clips whose failure was told, each once
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace sonavell
