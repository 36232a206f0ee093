#include "options/VolumeMapping.h"

#include <cmath>

namespace sonavell {

int trackbarPositionFromVolume(int volume)
{
    return int(std::trunc(std::pow(10.0, double(volume) / 5000.0 + 2.0)));
}

int volumeFromTrackbarPosition(int position)
{
    // The trackbar never reports less than 1; below it the logarithm has no value.
    if (position < kVolumeTrackbarMin)
        position = kVolumeTrackbarMin;
    return int(std::trunc((std::log10(double(position)) - 2.0) * 5000.0));
}

} // namespace sonavell
