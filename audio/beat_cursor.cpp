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
// A fall from this close to the end to this close to the start is the loop, not a seek.
constexpr double kLoopSeam = 0.5;  // seconds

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

// A negative offset fires the next pass's first beats before the end, a positive one the last
// pass's last beats after the start. Only once the whole track is decoded is its length, and
// so the loop, known.
std::vector<MapBeat> BeatCursor::advance_looped(const BeatMapResult& map, double heard,
                                                double offset, double length) {
    const bool loops = length > 2.0 * kLoopSeam;
    if (loops && looped_heard_ > length - kLoopSeam && heard < kLoopSeam) {
        after_a_loop_ = true;
    } else if (heard < looped_heard_ - kLoopSeam) {
        after_a_loop_ = false;  // a seek back
    }
    looped_heard_ = heard;
    double target = heard - offset;
    if (loops && target >= length) target -= length;
    if (loops && target < 0.0 && after_a_loop_) target += length;
    std::vector<MapBeat> passed;
    // Across the end and on from the start in one short step: the jump back would be taken
    // for a seek and skip what lies on either side of the seam.
    if (loops && looped_target_ >= 0.0 && target < looped_target_ &&
        length - looped_target_ + target < kLoopSeam) {
        passed = advance(map, length);
        const std::vector<MapBeat> from_start = advance(map, 0.0);
        passed.insert(passed.end(), from_start.begin(), from_start.end());
    }
    looped_target_ = target;
    const std::vector<MapBeat> now = advance(map, target);
    passed.insert(passed.end(), now.begin(), now.end());
    return passed;
}

}  // namespace AudioAnalysis
