#pragma once
// The plans' sounds as a file of their own in the plan folder, beside the plan files (whose
// bytes it never touches). UTF-8 text, one plan a line, fields apart by tabs, after a first
// line that names the format:
//   sonavell-plan-sound 1
//   plan   KEY   GAIN_DB   FADE_IN_S   FADE_OUT_S   CHIME
// GAIN_DB is -30 .. 6 and the fades 0 .. 10, each with at most one decimal ("-12", "1.5");
// CHIME is "-" for none, "chord" for the program's own chord.wav, or a file's absolute path.
// Lines of two more kinds may follow for the same key (an older program passes them over):
//   loudness   KEY                  the gain is matched to the program's loudness target
//   speech     KEY   LANG   TEXT    a text spoken instead of the file, LANG "zh" or "en"
// A plan's `plan` line is left out where only these differ from the default.
// Tabs, line breaks and '%' within a field are written as %09, %0A, %0D and %25. A line of a
// kind this program does not know is passed over, so that an older program reads a newer
// file; a known line that does not parse refuses the whole file with its line number.

#include "playback/PlanSound.h"
#include "plans/FileWriter.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sonavell {

inline constexpr const char* kPlanSoundFileName = "planSound.txt";

// Plans whose sound is the default are left out.
std::string formatPlanSounds(const PlanSounds& sounds);

struct PlanSoundParse {
    std::optional<PlanSounds> sounds;
    int errorLine = 0;      // 1-based; 0 with sounds
    std::string errorField; // what did not parse, as it stands in the file
};
PlanSoundParse parsePlanSounds(std::string_view text);

struct PlanSoundLoad {
    PlanSounds sounds;    // empty where there is no file
    bool refused = false; // the file exists and does not parse (or cannot be read)
    int errorLine = 0;
    int error = 0; // errno of a failed read
};
PlanSoundLoad loadPlanSounds(const std::filesystem::path& planFolder);

// All or nothing: a temporary beside the file, written and synced by `writer`, renamed over
// the old one, the folder synced. 0 or the errno of the failed step.
int savePlanSounds(const std::filesystem::path& planFolder, const PlanSounds& sounds,
                   FileWriter& writer = defaultFileWriter());

} // namespace sonavell
