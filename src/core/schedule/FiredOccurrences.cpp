/*
 * Remembers which requests were admitted in the current minute, so that a player restarted within
 * it does not sound them twice. restore loads the stored state, admit compares how often a request
 * was asked for with how often it was admitted, and flush writes the state out. Changes stay in
 * memory, marked dirty, until flush; an admission not yet flushed is unknown to the next run.
 */
#include "schedule/FiredOccurrences.h"

#include "calendar/Calendar.h"
#include "plans/Folders.h"

#include <algorithm>
#include <cstring>

namespace sonavell {
namespace {

void addText(std::string& bytes, const std::u16string& text)
{
    // Each text with its length, so that no two different plans give the same bytes.
    const std::uint32_t units = std::uint32_t(text.size());
    bytes.append(reinterpret_cast<const char*>(&units), sizeof units);
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

void addNumber(std::string& bytes, std::int32_t value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

SystemTime minuteOf(SystemTime t)
{
    t.second = 0;
    t.milliseconds = 0;
    t.dayOfWeek = 0;
    return t;
}

// A year of 0 marks a time never set, which equals no minute, not even another unset one.
bool sameMinute(const SystemTime& a, const SystemTime& b)
{
    return compareTimes(minuteOf(a), minuteOf(b)) == 0 && a.year != 0;
}

} // namespace

// Keys are stored and compared after a restart, so a change in the fields, their order or their
// width makes stored keys stop matching. The kind stands in front of the digest in plain digits,
// where forgetAnswers can find it.
std::string occurrenceKey(PlanKind kind, const PlayRequest& request)
{
    std::string bytes;
    addText(bytes, request.planName);
    addText(bytes, request.contentPath);
    addNumber(bytes, request.isFolder);
    addNumber(bytes, request.limitByCount);
    addNumber(bytes, request.limitValue);
    addNumber(bytes, request.randomOrder);
    const Md5Digest digest = md5Of(std::as_bytes(std::span(bytes.data(), bytes.size())));
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key = std::to_string(int(kind)) + ":";
    for (std::uint8_t byte : digest) {
        key += kHex[byte >> 4];
        key += kHex[byte & 15];
    }
    return key;
}

FiredOccurrences::FiredOccurrences(std::filesystem::path stateFile, const Clock& clock)
    : m_file(std::move(stateFile))
    , m_clock(clock)
{
}

void FiredOccurrences::restore()
{
    if (std::optional<PlayerState> stored = readPlayerState(m_file))
        m_state = std::move(*stored);
    // Those of an earlier run are its own; this run's checks say their own.
    m_state.warnings.clear();
    // Counting starts at zero again, so this run's first requests are matched against the restored
    // ones.
    m_answered.clear();
}

void FiredOccurrences::setWarnings(std::vector<StandingWarning> warnings)
{
    if (warnings == m_state.warnings)
        return;
    m_state.warnings = std::move(warnings);
    m_dirty = true;
}

bool FiredOccurrences::admit(PlanKind kind, const SystemTime& minute, const PlayRequest& request)
{
    // A new minute, earlier or later, discards both lists; they are meaningful only for one minute
    // together.
    if (!sameMinute(minute, m_state.firedMinute)) {
        m_state.firedMinute = minuteOf(minute);
        m_state.fired.clear();
        m_answered.clear();
    }
    const std::string key = occurrenceKey(kind, request);
    const int asked = m_answered[key]++;
    const auto sounded = std::count(m_state.fired.begin(), m_state.fired.end(), key);
    // Counts rather than a plain lookup let identical plans each sound. Say two share a key and
    // one sounded before a restart: the first request finds 0 < 1 and is refused, the second finds
    // 1 < 1 false and is admitted.
    if (asked < sounded)
        return false;
    m_state.fired.push_back(key);
    m_state.lastAlive = m_clock.localTime();
    m_dirty = true;
    return true;
}

void FiredOccurrences::forgetAnswers(PlanKind kind)
{
    // The colon ends the number, so kind 1 does not also match keys of a kind 10. The fired list
    // stays: a request asked for again this minute is refused if it has already been admitted.
    const std::string prefix = std::to_string(int(kind)) + ":";
    std::erase_if(m_answered, [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

void FiredOccurrences::markAlive(bool always)
{
    const SystemTime now = m_clock.localTime();
    // Without `always` the state becomes dirty at most once a minute, which spares a write at
    // every tick.
    if (!always && sameMinute(now, m_state.lastAlive))
        return;
    m_state.lastAlive = now;
    m_dirty = true;
}

void FiredOccurrences::flush()
{
    if (!m_dirty)
        return;
    m_writeError = writePlayerState(m_file, m_state);
    // A failed write is tried again after the next tick.
    m_dirty = m_writeError != 0;
}

} // namespace sonavell
