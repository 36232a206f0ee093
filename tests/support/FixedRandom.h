#pragma once
// A random source that gives a fixed sequence, again from its start when it runs out.

#include "playback/RandomSource.h"

#include <vector>

namespace sonavell::test {

class FixedRandom final : public RandomSource {
public:
    explicit FixedRandom(std::vector<int> values = {0}) : m_values(std::move(values)) {}
    int next() override
    {
        ++calls;
        const int value = m_values.empty() ? 0 : m_values[m_next % m_values.size()];
        ++m_next;
        return value;
    }

    int calls = 0;

private:
    std::vector<int> m_values;
    std::size_t m_next = 0;
};

} // namespace sonavell::test
