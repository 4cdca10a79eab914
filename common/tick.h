// SPDX-License-Identifier: GPL-3.0-or-later
// The demo's one clock step. The animation, the live timer, the render's frame instants and
// the video's tick frame rate all count in it, so each derives from these lines.
#pragma once

#include <numeric>

// One timer tick: the animation clock's fixed step and, when rendering at the tick rate, one
// video frame.
constexpr int TICK_MILLISECONDS = 16;
constexpr double TICK_SECONDS = TICK_MILLISECONDS / 1000.0;
constexpr float TICK_SECONDS_FLOAT = static_cast<float>(TICK_SECONDS);

// Ticks per second as a fraction in lowest terms (125 / 2, 62.5 a second), so that frame
// instants can be compared with ticks in whole numbers.
constexpr int TICKS_PER_SECOND_NUMERATOR = 1000 / std::gcd(1000, TICK_MILLISECONDS);
constexpr int TICKS_PER_SECOND_DENOMINATOR = TICK_MILLISECONDS / std::gcd(1000, TICK_MILLISECONDS);
