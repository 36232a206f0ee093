#pragma once
// Loudness matching: each file's loudness is analysed once (ReplayGain, in the background
// ahead of its minute) and kept in a cache file by the file's path, size and modification
// time; a loudness-matched plan plays each file at the gain that brings it to one target
// level, plus the plan's own gain. A file not analysed yet plays at the plan's gain alone.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sonavell {

struct LoudnessMeasure {
    bool ok = false;
    double gainDb = 0; // what brings the file to the target level
    double peak = 0;   // the highest sample, 1.0 at full scale
    std::u16string why;
};

// Analyses a whole file. Blocking; made for a worker thread.
class LoudnessMeter {
public:
    virtual ~LoudnessMeter() = default;
    virtual LoudnessMeasure measure(const std::u16string& file) = 0;
};

// The most a matched plan may lift a quiet file.
inline constexpr int kMaxMatchedGainTenths = 120;

// The gain a matched file plays at: its own toward the target, limited where it would drive
// the file's peak past full scale, plus the plan's own, within -30 .. +12 dB.
int matchedGainTenths(int planGainTenths, double fileGainDb, double peak);

// Shared by the worker that analyses and the thread that plays; every call takes its lock.
class LoudnessCache {
public:
    static constexpr const char* kFileName = "loudness.txt";

    // The cache file lies in `folder`; nothing is read until load().
    explicit LoudnessCache(std::filesystem::path folder);

    // A file that does not parse is as good as none: it only costs analyses again.
    void load();
    // All or nothing; 0 or the errno of the failed step.
    int save();

    // The file as analysed, while its size and modification time are as they were then.
    std::optional<LoudnessMeasure> find(const std::u16string& file) const;
    // Keeps an analysis of the file as it stands now (its size and time are read now).
    void store(const std::u16string& file, const LoudnessMeasure& measure);

private:
    struct Identity {
        std::int64_t size = -1;
        std::int64_t mtimeNs = 0;
        bool operator==(const Identity&) const = default;
    };
    struct Entry {
        Identity identity;
        double gainDb = 0;
        double peak = 0;
    };
    static std::optional<Identity> identityOf(const std::u16string& file);

    std::filesystem::path m_folder;
    mutable std::mutex m_mutex;
    std::map<std::u16string, Entry> m_entries;
};

} // namespace sonavell
