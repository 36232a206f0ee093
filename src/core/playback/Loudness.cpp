/*
 * Works out the gain a loudness-matched file plays at, and keeps finished analyses in a map that
 * load() fills from a text file and save() writes back. An entry counts while the file's size and
 * modification time equal those kept with it, so store() and find() both stat the file. The mutex
 * guards the map alone: file access happens outside it, so a slow disk does not hold up the other
 * thread.
 */
#include "playback/Loudness.h"

#include "plans/FileWriter.h"
#include "text/TabFields.h"
#include "text/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include <sys/stat.h>

namespace sonavell {
namespace {

constexpr std::string_view kFirstLine = "sonavell-loudness 1";

// The whole field must be the number: an empty field or "12x" gives nothing.
template <typename Number>
std::optional<Number> numberOf(std::string_view field)
{
    Number value {};
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

std::string shortDecimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

} // namespace

int matchedGainTenths(int planGainTenths, double fileGainDb, double peak)
{
    // Peak 0.5 leaves 6.02 dB of headroom, so a lift of 8 dB becomes 6.02, or 60 tenths; with a
    // plan gain of -15 the result is 45. A peak above 1.0 has negative headroom and turns the lift
    // into a cut. A peak of 0 skips the limit, as its logarithm is not finite.
    double gain = fileGainDb;
    // A lift is limited by the file's own headroom: a clipped bell is worse than a quiet one.
    if (gain > 0 && peak > 0)
        gain = std::min(gain, -20.0 * std::log10(peak));
    const int tenths = int(std::lround(gain * 10.0)) + planGainTenths;
    return std::clamp(tenths, -300, kMaxMatchedGainTenths);
}

LoudnessCache::LoudnessCache(std::filesystem::path folder)
    : m_folder(std::move(folder))
{
}

std::optional<LoudnessCache::Identity> LoudnessCache::identityOf(const std::u16string& file)
{
    struct stat info {};
    if (::stat(toUtf8(file).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return Identity {std::int64_t(info.st_size),
                     std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// The new map is built aside and put in place at the end. A wrong first line returns before that
// and leaves the entries as they were, while an empty text leaves an empty map.
void LoudnessCache::load()
{
    const WholeFile whole = readWholeFile(m_folder / kFileName);
    std::map<std::u16string, Entry> entries;
    std::string_view text = whole.bytes;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // A last line without a line end takes the rest; the clamp keeps the cut within the text.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (first) {
            first = false;
            if (line != kFirstLine)
                return;
            continue;
        }
        const std::vector<std::string_view> fields = tabFields(line);
        if (fields.size() != 5)
            continue;
        const std::optional<std::string> path = unescapedField(fields[0]);
        const auto size = numberOf<std::int64_t>(fields[1]);
        const auto mtime = numberOf<std::int64_t>(fields[2]);
        const auto gain = numberOf<double>(fields[3]);
        const auto peak = numberOf<double>(fields[4]);
        if (!path || !size || !mtime || !gain || !peak)
            continue;
        entries[fromUtf8(*path)] = Entry {{*size, *mtime}, *gain, *peak};
    }
    std::lock_guard lock(m_mutex);
    m_entries = std::move(entries);
}

int LoudnessCache::save()
{
    std::string out(kFirstLine);
    out += '\n';
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [file, entry] : m_entries)
            out += escapedField(toUtf8(file)) + '\t' + std::to_string(entry.identity.size) + '\t'
                + std::to_string(entry.identity.mtimeNs) + '\t' + shortDecimal(entry.gainDb) + '\t'
                + shortDecimal(entry.peak) + '\n';
    }
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    return replaceWholeFile(m_folder, kFileName, out);
}

std::optional<LoudnessMeasure> LoudnessCache::find(const std::u16string& file) const
{
    const std::optional<Identity> identity = identityOf(file);
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(file);
    // A changed file's old entry stays in the map until store() replaces it.
    if (!identity || it == m_entries.end() || it->second.identity != *identity)
        return std::nullopt;
    return LoudnessMeasure {true, it->second.gainDb, it->second.peak, {}};
}

void LoudnessCache::store(const std::u16string& file, const LoudnessMeasure& measure)
{
    const std::optional<Identity> identity = identityOf(file);
    // A failed analysis leaves an earlier entry in place.
    if (!identity || !measure.ok)
        return;
    std::lock_guard lock(m_mutex);
    m_entries[file] = Entry {*identity, measure.gainDb, measure.peak};
}

} // namespace sonavell
