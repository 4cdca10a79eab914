// SPDX-License-Identifier: GPL-3.0-or-later
// Map beats handed out once each, as the heard position passes them.

#include <algorithm>

#include "audio/beat_map.h"

namespace AudioAnalysis {

namespace {

// Larger steps than this are jumps, not play: a seek, a loop.
constexpr double kLongestStep = 0.25;  // seconds
// A position may fall back this little as the device's buffer is refilled: not a jump.
constexpr double kJitter = 0.05;  // seconds
// After a jump, a beat this close before the new place still fires (a loop lands on 0).
constexpr double kCatchUp = 0.02;  // seconds

size_t firstBeatAfter(const BeatMapResult& map, double seconds) {
    return static_cast<size_t>(
        std::upper_bound(map.beats.begin(), map.beats.end(), seconds,
                         [](double t, const MapBeat& beat) { return t < beat.time; }) -
        map.beats.begin());
}

}  // namespace

std::vector<MapBeat> BeatCursor::advance(const BeatMapResult& map, double heard) {
    std::vector<MapBeat> passed;
    if (started_ && heard < last_heard_ && last_heard_ - heard < kJitter) return passed;
    const bool jumped = !started_ || heard < last_heard_ || heard - last_heard_ > kLongestStep;
    if (jumped) next_ = firstBeatAfter(map, heard - kCatchUp);
    started_ = true;
    last_heard_ = heard;
    next_ = std::min(next_, map.beats.size());
    while (next_ < map.beats.size() && map.beats[next_].time <= heard) {
        passed.push_back(map.beats[next_++]);
    }
    return passed;
}

}  // namespace AudioAnalysis
