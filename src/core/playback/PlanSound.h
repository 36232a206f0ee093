#pragma once
// How a plan's bell sounds beside the global volume: its own gain, a fade-in and a fade-out,
// a chime ahead of its content, and how it meets other requests that sound at the same time
// (its overlap policy and its priority class). A plan without one sounds as every plan did before: the
// default is no change at all, and the graph is built exactly as without it.

#include <map>
#include <string>
#include <vector>

namespace sonavell {

struct PlanSound {
    // Tenths of a decibel, added to the global volume.
    static constexpr int kMinGainTenths = -300;
    static constexpr int kMaxGainTenths = 60;
    static constexpr int kMaxFadeMs = 10'000;

    enum class Chime { none, builtIn, file };

    // What a request does to the others (or they to it) when it starts while they sound.
    enum class Overlap {
        mix,     // side by side, as every request always played
        duck,    // the others of its class or below drop by overlapValue dB while it plays
        preempt, // the others of its class or below end when it starts
        wait,    // it starts when those of its class or above end, at most overlapValue s late
    };
    // Highest last: a policy acts on the requests of its own class and below.
    enum class PlayClass { background, bell, announcement, emergency };
    static constexpr int kMaxDuckDb = 60;
    static constexpr int kMaxWaitSeconds = 3600;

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
    Overlap overlap = Overlap::mix;
    int overlapValue = 0; // duck: dB (1 .. 60); wait: seconds (1 .. 3600); else 0
    PlayClass playClass = PlayClass::bell;
    // The zones (names of sonavell.conf's [zones]) it plays in; empty: every zone.
    std::vector<std::string> zones;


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
