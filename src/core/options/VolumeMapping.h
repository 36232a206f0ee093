#pragma once
// The volume trackbar's scale: positions 1..100 on a logarithmic curve over the graphs'
// volume of hundredths of a decibel, -10000 (silent) .. 0 (full).

namespace sonavell {

inline constexpr int kVolumeTrackbarMin = 1;
inline constexpr int kVolumeTrackbarMax = 100;

// trunc(10 ^ (volume / 5000 + 2)): 0 -> 100, -5000 -> 10, -10000 -> 1, -500 -> 79.
int trackbarPositionFromVolume(int volume);
// trunc((log10(position) - 2) * 5000): 100 -> 0, 50 -> -1505, 1 -> -10000.
int volumeFromTrackbarPosition(int position);

} // namespace sonavell
