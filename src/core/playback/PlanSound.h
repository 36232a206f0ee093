#pragma once
// How a plan's bell sounds beside the global volume: its own gain, a fade-in and a fade-out,
// and a chime ahead of its content. A plan without one sounds as every plan did before: the
// default is no change at all, and the graph is built exactly as without it.

#include <map>
#include <string>

namespace sonavell {

struct PlanSound {
    // Tenths of a decibel, added to the global volume.
    static constexpr int kMinGainTenths = -300;
    static constexpr int kMaxGainTenths = 60;
    static constexpr int kMaxFadeMs = 10'000;

    enum class Chime { none, builtIn, file };

    int gainTenthsDb = 0;
    int fadeInMs = 0;  // from silence to the plan's level, linear in amplitude
    int fadeOutMs = 0; // to silence at the seconds limit and at a stop; never a hard cut
    Chime chime = Chime::none;
    std::u16string chimePath; // with Chime::file: the file played before the content
    // Played at the program's loudness target as analysed for each file, plus gainTenthsDb.
    bool loudnessMatched = false;
    // A spoken text played instead of the plan's file, its fields ({时间}...) filled for the
    // minute it rings; the plan's file still plays where the speech cannot be rendered.
    std::string speechLanguage; // "zh" or "en"; empty: no speech
    std::u16string speechText;

    bool hasSpeech() const { return !speechLanguage.empty(); }
    // What the `plan` line of the file holds: gain, fades and chime.
    bool playLineIsDefault() const
    {
        return gainTenthsDb == 0 && fadeInMs == 0 && fadeOutMs == 0 && chime == Chime::none && chimePath.empty();
    }
    bool isDefault() const { return *this == PlanSound {}; }
    bool operator==(const PlanSound&) const = default;
};

// The plans' sounds by plan key (planKey in schedule/SchoolCalendar.h).
using PlanSounds = std::map<std::string, PlanSound>;

} // namespace sonavell
