#include "calendar/PackedTime.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace sonavell {
namespace {

// The values that do not pack, each once, in the order first seen. Entries never move and are
// never removed, so a reader needs no lock: an index reaches another thread only after its
// entry was written. Repeated loads of the same file find their values already there.
class SpilledTimes {
public:
    std::uint32_t indexOf(const SystemTime& t)
    {
        const Key key = keyOf(t);
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_indexes.find(key); found != m_indexes.end())
            return found->second;
        const std::uint32_t index = m_size;
        if (index == kCapacity)
            throw std::bad_alloc();
        const Place place = placeOf(index);
        SystemTime* chunk = m_chunks[place.chunk].load(std::memory_order_relaxed);
        if (!chunk) {
            chunk = new SystemTime[chunkSize(place.chunk)];
            m_chunks[place.chunk].store(chunk, std::memory_order_release);
        }
        chunk[place.offset] = t;
        m_indexes.emplace(key, index);
        m_size = index + 1;
        return index;
    }

    SystemTime at(std::uint32_t index) const
    {
        const Place place = placeOf(index);
        return m_chunks[place.chunk].load(std::memory_order_acquire)[place.offset];
    }

    std::size_t size() const
    {
        const std::lock_guard lock(m_mutex);
        return m_size;
    }

private:
    // Chunk c holds 2^(kFirstChunkBits + c) entries, so that a few values cost a few hundred bytes.
    static constexpr std::uint32_t kFirstChunkBits = 5;
    static constexpr std::size_t kChunks = 32 - kFirstChunkBits;
    // Every index below it has a place in the last chunk or before.
    static constexpr std::uint32_t kCapacity = std::uint32_t(-1) - (1u << kFirstChunkBits) + 1;

    struct Place {
        std::size_t chunk;
        std::size_t offset;
    };
    static Place placeOf(std::uint32_t index)
    {
        const std::uint64_t shifted = std::uint64_t(index) + (1u << kFirstChunkBits);
        const int chunk = std::bit_width(shifted) - 1 - int(kFirstChunkBits);
        return {std::size_t(chunk), std::size_t(shifted - (std::uint64_t(1) << (chunk + kFirstChunkBits)))};
    }
    static std::size_t chunkSize(std::size_t chunk) { return std::size_t(1) << (chunk + kFirstChunkBits); }

    struct Key {
        std::uint64_t low;
        std::uint64_t high;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const { return std::hash<std::uint64_t>()(key.low * 0x9E3779B97F4A7C15u ^ key.high); }
    };
    static Key keyOf(const SystemTime& t)
    {
        static_assert(sizeof(Key) == sizeof(SystemTime));
        Key key;
        std::memcpy(&key, &t, sizeof key);
        return key;
    }

    mutable std::mutex m_mutex;
    std::unordered_map<Key, std::uint32_t, KeyHash> m_indexes;
    std::uint32_t m_size = 0;
    std::array<std::atomic<SystemTime*>, kChunks> m_chunks {};
};

// Never destroyed: records in static objects may still be read while the program ends.
SpilledTimes& spilledTimes()
{
    static SpilledTimes* const table = new SpilledTimes;
    return *table;
}

} // namespace

std::uint64_t PackedTime::spill(const SystemTime& t)
{
    return kSpilledFlag | spilledTimes().indexOf(t);
}

SystemTime PackedTime::spilledValue() const
{
    return spilledTimes().at(std::uint32_t(m_bits));
}

std::size_t PackedTime::spilledCount()
{
    return spilledTimes().size();
}

} // namespace sonavell
