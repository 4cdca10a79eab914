// SPDX-License-Identifier: GPL-3.0-or-later
// Frame instants in whole numbers: a tick is 2/125 s, a frame denominator/numerator s, so
// every comparison between them is exact.

#include "app/render/frame_clock.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr long long kTicksPerSecondNumerator = 125;  // 62.5 ticks per second
constexpr long long kTicksPerSecondDenominator = 2;
}  // namespace

long ticksBeforeFrame(const FrameClock& clock, long frame) {
    // floor(frame / rate / tick) + 1, with rate = n / d and tick = 2 / 125 s.
    const long long ticks = static_cast<long long>(frame) * clock.denominator *
                            kTicksPerSecondNumerator /
                            (static_cast<long long>(clock.numerator) * kTicksPerSecondDenominator);
    return static_cast<long>(ticks) + 1;
}

double frameSeconds(const FrameClock& clock, long frame) {
    return static_cast<double>(frame) * clock.denominator / clock.numerator;
}

long firstFrameAt(const FrameClock& clock, double seconds) {
    return static_cast<long>(std::ceil(seconds * clock.numerator / clock.denominator - 1e-9));
}

long framesIn(const FrameClock& clock, double seconds) {
    return std::lround(seconds * clock.numerator / clock.denominator);
}

std::uint64_t sampleFramesBefore(const FrameClock& clock, long frame, int sampleRate) {
    const long long scaled = static_cast<long long>(frame) * clock.denominator * sampleRate;
    const long long numerator = clock.numerator;
    return static_cast<std::uint64_t>((2 * scaled + numerator) / (2 * numerator));
}

std::string frameRateText(const FrameClock& clock) {
    char text[16];
    std::snprintf(text, sizeof text, "%g",
                  static_cast<double>(clock.numerator) / clock.denominator);
    return text;
}
