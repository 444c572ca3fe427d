// dsound_test_clock.h -- the null backend of the sound output: a clock that tests advance by hand.
#pragma once

#include <cstdint>
#include <vector>

namespace dsound_test {

// From now on, new devices run on a manual clock and capture their mix instead of opening audio hardware.
void use_manual_clock(bool manual);

// Moves the cursor of every playing buffer of the newest device by frames and appends the mix to the capture.
void advance(std::uint32_t frames);

// The 16-bit stereo frames mixed since the last call (left sample first), and clears them.
std::vector<std::int16_t> take_capture();

// The newest device's buffers report themselves lost; Restore fails this many times before it succeeds.
void lose_buffers(int failed_restores);

} // namespace dsound_test
