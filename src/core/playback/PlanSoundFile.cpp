#include "playback/PlanSoundFile.h"

#include "text/TabFields.h"
#include "text/Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace sonavell {

namespace {

constexpr std::string_view kFirstLine = "sonavell-plan-sound 1";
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
    std::string text = std::to_string(std::abs(tenths) / 10);
    if (std::abs(tenths) % 10 != 0)
        text += "." + std::to_string(std::abs(tenths) % 10);
    return tenths < 0 ? "-" + text : text;
}

std::optional<int> parseTenths(std::string_view field, int low, int high)
{
    const bool negative = !field.empty() && field[0] == '-';
    if (negative)
        field.remove_prefix(1);
    const std::size_t point = field.find('.');
    const std::string_view whole = field.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : field.substr(point + 1);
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
    return std::string(kNoChime);
}

constexpr std::string_view kNoValue = "-";

struct OverlapName {
    PlanSound::Overlap overlap;
    std::string_view name;
};
constexpr OverlapName kOverlapNames[] = {
    {PlanSound::Overlap::mix, "mix"},
    {PlanSound::Overlap::duck, "duck"},
    {PlanSound::Overlap::preempt, "pre-empt"},
    {PlanSound::Overlap::wait, "wait"},
};

struct ClassName {
    PlanSound::PlayClass playClass;
    std::string_view name;
};
constexpr ClassName kClassNames[] = {
    {PlanSound::PlayClass::background, "background"},
    {PlanSound::PlayClass::bell, "bell"},
    {PlanSound::PlayClass::announcement, "announcement"},
    {PlanSound::PlayClass::emergency, "emergency"},
};

std::string_view overlapName(PlanSound::Overlap overlap)
{
    for (const OverlapName& known : kOverlapNames)
        if (known.overlap == overlap)
            return known.name;
    return "mix";
}

std::string_view className(PlanSound::PlayClass playClass)
{
    for (const ClassName& known : kClassNames)
        if (known.playClass == playClass)
            return known.name;
    return "bell";
}

std::optional<int> parseWhole(std::string_view field, int low, int high)
{
    int value = 0;
    if (field.empty() || field.size() > 4 || field[0] == '-' || field[0] == '+')
        return std::nullopt;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// The policy and its value; nullopt (with the field at fault) when they do not parse.
std::optional<std::string_view> parseOverlap(std::string_view policy, std::string_view value, PlanSound& sound)
{
    const auto known = std::find_if(std::begin(kOverlapNames), std::end(kOverlapNames),
                                    [policy](const OverlapName& name) { return name.name == policy; });
    if (known == std::end(kOverlapNames))
        return policy;
    sound.overlap = known->overlap;
    sound.overlapValue = 0;
    switch (known->overlap) {
    case PlanSound::Overlap::mix:
    case PlanSound::Overlap::preempt:
        if (value != kNoValue)
            return value;
        return std::nullopt;
    case PlanSound::Overlap::duck:
    case PlanSound::Overlap::wait: {
        const int high = known->overlap == PlanSound::Overlap::duck ? PlanSound::kMaxDuckDb : PlanSound::kMaxWaitSeconds;
        const std::optional<int> number = parseWhole(value, 1, high);
        if (!number)
            return value;
        sound.overlapValue = *number;
        return std::nullopt;
    }
    }
    return policy;
}

std::string zonesText(const std::vector<std::string>& zones)
{
    std::string text;
    for (const std::string& zone : zones)
        text += (text.empty() ? "" : ",") + zone;
    return escapedField(text);
}

// Names apart by commas, none empty and none twice.
std::optional<std::vector<std::string>> parseZones(std::string_view field)
{
    const std::optional<std::string> text = unescapedField(field);
    if (!text || text->empty())
        return std::nullopt;
    std::vector<std::string> zones;
    std::size_t start = 0;
    while (start <= text->size()) {
        std::size_t end = text->find(',', start);
        if (end == std::string::npos)
            end = text->size();
        std::string name = text->substr(start, end - start);
        if (!isZoneName(name) || std::find(zones.begin(), zones.end(), name) != zones.end())
            return std::nullopt;
        zones.push_back(std::move(name));
        start = end + 1;
    }
    return zones;
}

} // namespace

bool isZoneName(std::string_view name)
{
    if (name.empty() || name.size() > 64)
        return false;
    // Commas part the names of a line; '/' and '\\' part groups of sonavell.conf.
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == ',' || c == '/' || c == '\\' || c == '=' || c == '%' || (unsigned char)c < 0x20 || c == 0x7f
            || c == ' ';
    });
}

std::string formatPlanSounds(const PlanSounds& sounds)
{
    std::string out(kFirstLine);
    out += '\n';
    for (const auto& [key, sound] : sounds) {
        if (sound.isDefault())
            continue;
        if (!sound.zones.empty())
            out += "zones\t" + escapedField(key) + "\t" + zonesText(sound.zones) + "\n";
        if (!sound.playLineIsDefault())
            out += "plan\t" + escapedField(key) + "\t" + tenthsText(sound.gainTenthsDb) + "\t"
                + tenthsText(sound.fadeInMs / 100) + "\t" + tenthsText(sound.fadeOutMs / 100) + "\t"
                + chimeText(sound) + "\n";
        if (sound.loudnessMatched)
            out += "loudness\t" + escapedField(key) + "\n";
        if (sound.hasSpeech())
            out += "speech\t" + escapedField(key) + "\t" + sound.speechLanguage + "\t"
                + escapedField(toUtf8(sound.speechText)) + "\n";
        if (sound.overlap != PlanSound::Overlap::mix) {
            const bool valued = sound.overlap == PlanSound::Overlap::duck || sound.overlap == PlanSound::Overlap::wait;
            out += "overlap\t" + escapedField(key) + "\t" + std::string(overlapName(sound.overlap)) + "\t"
                + (valued ? std::to_string(sound.overlapValue) : std::string(kNoValue)) + "\n";
        }
        if (sound.playClass != PlanSound::PlayClass::bell)
            out += "class\t" + escapedField(key) + "\t" + std::string(className(sound.playClass)) + "\n";
    }
    return out;
}

PlanSoundParse parsePlanSounds(std::string_view input)
{
    PlanSounds sounds;
    int lineNumber = 0;
    const auto refuse = [&](std::string_view field) { return PlanSoundParse {std::nullopt, lineNumber, std::string(field)}; };
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        const std::string_view line = input.substr(start, end - start);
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
        const std::string_view kind = fields[0];
        if (kind != "plan" && kind != "loudness" && kind != "speech" && kind != "overlap" && kind != "class"
            && kind != "zones")
            continue; // a newer program's kind: passed over
        const std::size_t expected = kind == "plan" ? 6
            : kind == "overlap" || kind == "speech" ? 4
            : kind == "class" || kind == "zones"    ? 3
                                                    : 2;
        if (fields.size() != expected)
            return refuse(line);
        const std::optional<std::string> key = unescapedField(fields[1]);
        if (!key || key->empty())
            return refuse(fields[1]);
        // Each kind sets its own part of the plan's sound, in whatever order the lines come.
        PlanSound& sound = sounds[*key];
        if (kind == "loudness") {
            sound.loudnessMatched = true;
            continue;
        }
        if (kind == "speech") {
            const std::optional<std::string> text = unescapedField(fields[3]);
            if (!knownSpeechLanguage(fields[2]))
                return refuse(fields[2]);
            if (!text || text->empty() || text->size() > kMaxSpeechBytes || toUtf8(fromUtf8(*text)) != *text)
                return refuse(fields[3]);
            sound.speechLanguage = std::string(fields[2]);
            sound.speechText = fromUtf8(*text);
            continue;
        }
        if (kind == "overlap") {
            if (const std::optional<std::string_view> wrong = parseOverlap(fields[2], fields[3], sound))
                return refuse(*wrong);
            continue;
        }
        if (kind == "zones") {
            std::optional<std::vector<std::string>> zones = parseZones(fields[2]);
            if (!zones)
                return refuse(fields[2]);
            sound.zones = std::move(*zones);
            continue;
        }
        if (kind == "class") {
            const auto name = std::find_if(std::begin(kClassNames), std::end(kClassNames),
                                           [&](const ClassName& known) { return known.name == fields[2]; });
            if (name == std::end(kClassNames))
                return refuse(fields[2]);
            sound.playClass = name->playClass;
            continue;
        }
        const std::optional<int> gain = parseTenths(fields[2], PlanSound::kMinGainTenths, PlanSound::kMaxGainTenths);
        const std::optional<int> fadeIn = parseTenths(fields[3], 0, PlanSound::kMaxFadeMs / 100);
        const std::optional<int> fadeOut = parseTenths(fields[4], 0, PlanSound::kMaxFadeMs / 100);
        if (!gain)
            return refuse(fields[2]);
        if (!fadeIn)
            return refuse(fields[3]);
        if (!fadeOut)
            return refuse(fields[4]);
        sound.chime = PlanSound::Chime::none;
        sound.chimePath.clear();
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
    }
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
    if (whole.missing)
        return load;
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

int savePlanSounds(const std::filesystem::path& planFolder, const PlanSounds& sounds, FileWriter& writer)
{
    return replaceWholeFile(planFolder, kPlanSoundFileName, formatPlanSounds(sounds), writer);
}

} // namespace sonavell
