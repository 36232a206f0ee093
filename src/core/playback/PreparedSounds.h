#pragma once
// What playback asks of the sounds prepared ahead of a bell: the rendered clip of a plan's
// spoken text, and a file's gain where the plan matches loudness. Both only look; neither
// waits for a render or an analysis.

#include "calendar/SystemTime.h"
#include "playback/PlanSound.h"

#include <string>
#include <string_view>

namespace sonavell {

class PreparedSounds {
public:
    virtual ~PreparedSounds() = default;
    // The clip of the plan's speech for the minute it rings; empty when none is ready.
    virtual std::u16string clipFor(const PlanSound& sound, std::u16string_view planName,
                                   const SystemTime& minute) const = 0;
    // The gain the file plays at: the plan's own, matched where it asks and the file is analysed.
    virtual int gainTenthsFor(const PlanSound& sound, const std::u16string& file) const = 0;
};

} // namespace sonavell
