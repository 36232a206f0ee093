#pragma once
// The program-wide pseudo-random generator behind random play order.

#include <cstdint>

namespace sonavell {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // 0..32767
    virtual int next() = 0;
};

// A linear congruential generator seeded once, giving values 0..32767.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint32_t seed) : m_state(seed) {}
    int next() override
    {
        m_state = m_state * 214013u + 2531011u;
        return int((m_state >> 16) & 0x7FFF);
    }

private:
    std::uint32_t m_state;
};

} // namespace sonavell
