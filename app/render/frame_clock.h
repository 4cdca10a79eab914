// SPDX-License-Identifier: GPL-3.0-or-later
// A video frame rate against the demo's 16-ms ticks: which tick each frame shows, where a
// video that begins later starts, and how much of the music each frame spans. No GL.
#pragma once

#include <cstdint>
#include <string>

#include "common/tick.h"

// Frames per second as numerator / denominator: 60 / 1, or one frame per tick (125 / 2).
struct FrameClock {
    int numerator = TICKS_PER_SECOND_NUMERATOR;
    int denominator = TICKS_PER_SECOND_DENOMINATOR;
};

constexpr FrameClock TICK_FRAME_CLOCK{TICKS_PER_SECOND_NUMERATOR, TICKS_PER_SECOND_DENOMINATOR};

// Frame `frame` (counted from demo time 0) is at frame / rate seconds and shows the state
// after the last tick at or before that instant. Tick n runs at (n - 1) ticks, as the live
// timer's first tick runs at once: so this is the number of ticks run before the frame, >= 1.
long ticksBeforeFrame(const FrameClock& clock, long frame);
// Seconds of demo time at which frame `frame` is shown.
double frameSeconds(const FrameClock& clock, long frame);
// The first frame at or after `seconds` (to a nanosecond, so that 1.2 s at 25 fps is frame 30).
long firstFrameAt(const FrameClock& clock, double seconds);
// Frames in `seconds` of video, rounded to the nearest.
long framesIn(const FrameClock& clock, double seconds);
// Sample frames at `sampleRate` before frame `frame` begins, rounded to the nearest.
std::uint64_t sampleFramesBefore(const FrameClock& clock, long frame, int sampleRate);
// "62.5" or "60".
std::string frameRateText(const FrameClock& clock);
