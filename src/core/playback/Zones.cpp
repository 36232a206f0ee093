#include "playback/Zones.h"

#include <algorithm>

namespace sonavell {

std::vector<const Zone*> zonesToPlay(const Zones& zones, const std::vector<std::string>& named)
{
    std::vector<const Zone*> chosen;
    for (const Zone& zone : zones) {
        if (std::find(named.begin(), named.end(), zone.name) != named.end())
            chosen.push_back(&zone);
    }
    if (chosen.empty()) {
        for (const Zone& zone : zones)
            chosen.push_back(&zone);
    }
    return chosen;
}

} // namespace sonavell
