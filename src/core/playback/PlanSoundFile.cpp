/*
 * Turns the map of plan sounds into tab-separated text and back, and loads and saves that text as
 * a whole file. One plan can spread over a plan, a loudness and a speech line; the parser merges
 * them by key, in whatever order they stand. The first known line that does not parse ends the
 * parse with no sounds at all, just its line number and the field at fault. Ranges are checked
 * when reading but not when writing, so callers must keep values within PlanSound's limits: a gain
 * of 61 tenths would be written as "6.1" and refuse the file at the next load.
 */
#include "playback/PlanSoundFile.h"

#include "text/TabFields.h"
#include "text/Text.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace sonavell {

namespace {

constexpr std::string_view kFirstLine = "sonavell-plan-sound 1";
// Neither marker can be mistaken for a chime file, since a path must begin with '/'.
constexpr std::string_view kNoChime = "-";
constexpr std::string_view kBuiltInChime = "chord";
// The longest spoken text, in UTF-8 bytes: an announcement, not a book.
constexpr std::size_t kMaxSpeechBytes = 2000;

bool knownSpeechLanguage(std::string_view language)
{
    return language == "zh" || language == "en";
}

// Tenths as a decimal with at most one fractional digit: -125 is "-12.5", 60 is "6".
std::string tenthsText(int tenths)
{
    // The sign is put on at the end, because the division loses it for small values: -5 / 10 is 0,
    // yet the text must be "-0.5".
    std::string text = std::to_string(std::abs(tenths) / 10);
    if (std::abs(tenths) % 10 != 0)
        text += "." + std::to_string(std::abs(tenths) % 10);
    return tenths < 0 ? "-" + text : text;
}

// "-12.5" loses its sign, splits into "12" and "5", makes 120 + 5 and is negated to -125. Both
// limits are inclusive: with a high of 60, "6" passes and "6.1" does not.
std::optional<int> parseTenths(std::string_view field, int low, int high)
{
    const bool negative = !field.empty() && field[0] == '-';
    if (negative)
        field.remove_prefix(1);
    const std::size_t point = field.find('.');
    const std::string_view whole = field.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : field.substr(point + 1);
    // Four characters at most keep the later multiplication by ten far from overflow. A point
    // needs a digit on both sides, so ".5" and "6." are refused.
    if (whole.empty() || whole.size() > 4 || (point != std::string_view::npos && fraction.size() != 1))
        return std::nullopt;
    int units = 0;
    const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), units);
    if (error != std::errc() || end != whole.data() + whole.size())
        return std::nullopt;
    int tenths = units * 10;
    if (!fraction.empty()) {
        if (fraction[0] < '0' || fraction[0] > '9')
            return std::nullopt;
        tenths += fraction[0] - '0';
    }
    if (negative)
        tenths = -tenths;
    if (tenths < low || tenths > high)
        return std::nullopt;
    return tenths;
}

std::string chimeText(const PlanSound& sound)
{
    switch (sound.chime) {
    case PlanSound::Chime::none: return std::string(kNoChime);
    case PlanSound::Chime::builtIn: return std::string(kBuiltInChime);
    case PlanSound::Chime::file: return escapedField(toUtf8(sound.chimePath));
    }
    // Reached just for a value outside the enum, which is written as no chime.
    return std::string(kNoChime);
}

} // namespace

std::string formatPlanSounds(const PlanSounds& sounds)
{
    std::string out(kFirstLine);
    out += '\n';
    // The map is walked in key order, so equal sounds give equal bytes.
    for (const auto& [key, sound] : sounds) {
        if (sound.isDefault())
            continue;
        // Fades go out in tenths of a second: 1500 ms becomes 15 and then "1.5". The division
        // drops what is below 100 ms, so 1550 ms is written as "1.5" too.
        if (!sound.playLineIsDefault())
            out += "plan\t" + escapedField(key) + "\t" + tenthsText(sound.gainTenthsDb) + "\t"
                + tenthsText(sound.fadeInMs / 100) + "\t" + tenthsText(sound.fadeOutMs / 100) + "\t"
                + chimeText(sound) + "\n";
        if (sound.loudnessMatched)
            out += "loudness\t" + escapedField(key) + "\n";
        if (sound.hasSpeech())
            out += "speech\t" + escapedField(key) + "\t" + sound.speechLanguage + "\t"
                + escapedField(toUtf8(sound.speechText)) + "\n";
    }
    return out;
}

PlanSoundParse parsePlanSounds(std::string_view input)
{
    PlanSounds sounds;
    int lineNumber = 0;
    // Takes lineNumber by reference, so each refusal carries the number of the line being read at
    // that moment.
    const auto refuse = [&](std::string_view field) { return PlanSoundParse {std::nullopt, lineNumber, std::string(field)}; };
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        const std::string_view line = input.substr(start, end - start);
        // After a last line without a line end this is past the input's size, which ends the loop.
        start = end + 1;
        ++lineNumber;
        if (lineNumber == 1) {
            if (line != kFirstLine)
                return refuse(line);
            continue;
        }
        if (line.empty())
            continue;
        const std::vector<std::string_view> fields = tabFields(line);
        const bool loudness = fields[0] == "loudness";
        const bool speech = fields[0] == "speech";
        if (fields[0] != "plan" && !loudness && !speech)
            continue; // a newer program's kind: passed over
        // The counts include the kind and the key. An extra field on a known line refuses the file
        // just as a lacking one does.
        if (fields.size() != (loudness ? 2u : speech ? 4u : 6u))
            return refuse(line);
        const std::optional<std::string> key = unescapedField(fields[1]);
        if (!key || key->empty())
            return refuse(fields[1]);
        if (loudness) {
            // Creates the entry with default values if no other line has named this key yet.
            sounds[*key].loudnessMatched = true;
            continue;
        }
        if (speech) {
            const std::optional<std::string> text = unescapedField(fields[3]);
            if (!knownSpeechLanguage(fields[2]))
                return refuse(fields[2]);
            // The length is that of the unescaped text. Text that does not survive the way to
            // UTF-16 and back byte for byte is refused, so what is kept can be written again
            // unchanged.
            if (!text || text->empty() || text->size() > kMaxSpeechBytes || toUtf8(fromUtf8(*text)) != *text)
                return refuse(fields[3]);
            PlanSound& sound = sounds[*key];
            sound.speechLanguage = std::string(fields[2]);
            sound.speechText = fromUtf8(*text);
            continue;
        }
        // The other kinds of the same key may stand before or after this line.
        PlanSound sound = sounds[*key];
        // Clears the chime of an earlier plan line for the same key. With the gain and fades set
        // below, the last plan line wins as a whole, while loudness and speech stay.
        sound.chime = PlanSound::Chime::none;
        sound.chimePath.clear();
        const std::optional<int> gain = parseTenths(fields[2], PlanSound::kMinGainTenths, PlanSound::kMaxGainTenths);
        const std::optional<int> fadeIn = parseTenths(fields[3], 0, PlanSound::kMaxFadeMs / 100);
        const std::optional<int> fadeOut = parseTenths(fields[4], 0, PlanSound::kMaxFadeMs / 100);
        // Checked from left to right, so the leftmost bad field is the one reported.
        if (!gain)
            return refuse(fields[2]);
        if (!fadeIn)
            return refuse(fields[3]);
        if (!fadeOut)
            return refuse(fields[4]);
        sound.gainTenthsDb = *gain;
        sound.fadeInMs = *fadeIn * 100;
        sound.fadeOutMs = *fadeOut * 100;
        if (fields[5] == kBuiltInChime) {
            sound.chime = PlanSound::Chime::builtIn;
        } else if (fields[5] != kNoChime) {
            const std::optional<std::string> path = unescapedField(fields[5]);
            // Only an absolute path: a relative one would depend on where the program started.
            if (!path || path->empty() || (*path)[0] != '/')
                return refuse(fields[5]);
            sound.chime = PlanSound::Chime::file;
            sound.chimePath = fromUtf8(*path);
        }
        sounds[*key] = std::move(sound);
    }
    // Empty input never entered the loop. The number is raised to 1 because 0 stands for a parse
    // that succeeded.
    if (lineNumber == 0) {
        lineNumber = 1;
        return refuse("");
    }
    return PlanSoundParse {std::move(sounds), 0, {}};
}

PlanSoundLoad loadPlanSounds(const std::filesystem::path& planFolder)
{
    PlanSoundLoad load;
    const WholeFile whole = readWholeFile(planFolder / kPlanSoundFileName);
    // No file is the normal state of a folder without plan sounds: an empty map, not refused.
    if (whole.missing)
        return load;
    // A failed read sets `error` and a failed parse sets `errorLine`; the other stays 0. In both
    // cases the sounds are empty, so saving them afterwards would replace a file whose content was
    // never taken in.
    if (whole.error) {
        load.refused = true;
        load.error = whole.error;
        return load;
    }
    PlanSoundParse parsed = parsePlanSounds(whole.bytes);
    if (!parsed.sounds) {
        load.refused = true;
        load.errorLine = parsed.errorLine;
        return load;
    }
    load.sounds = std::move(*parsed.sounds);
    return load;
}

// With nothing but default sounds the file is still written, holding its first line alone, which
// loads as an empty map.
int savePlanSounds(const std::filesystem::path& planFolder, const PlanSounds& sounds, FileWriter& writer)
{
    return replaceWholeFile(planFolder, kPlanSoundFileName, formatPlanSounds(sounds), writer);
}

} // namespace sonavell
