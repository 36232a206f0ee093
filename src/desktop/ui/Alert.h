#pragma once
// The short alert for a dropped file that cannot be used, as the widgets reach it: the
// program hands in what plays it (the audio factory's alert sound), so that no widget knows
// how sound is made. Until then it plays nothing.

#include <functional>

namespace sonavell {

void setAlertSound(std::function<void()> play);
// Returns at once.
void playAlertSound();

} // namespace sonavell
