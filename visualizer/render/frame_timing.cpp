// SPDX-License-Identifier: GPL-3.0-or-later
// Wall time of each first-phase frame as display measures it, for the phase switch's report.

#include <algorithm>
#include <array>
#include <chrono>

#include "common/log.h"
#include "visualizer/render/grid_renderer.h"

namespace {
// 65 s of frames at the 16 ms tick is about 4 100; later frames are counted, not kept.
constexpr int kKeptFrameTimes = 8192;
std::array<float, kKeptFrameTimes> frameMilliseconds;  // display calls in order, ms
int framesRecorded = 0;                                // display calls so far

using Clock = std::chrono::steady_clock;
struct FrameStarts {
    Clock::time_point previous;  // the last finished frame's start
    Clock::time_point current;   // the frame being drawn's start
    bool started = false;        // a frame has finished
};
FrameStarts frameStarts;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}
}  // namespace

void startGridFrameTiming() {
    frameStarts.current = Clock::now();
    if (frameStarts.started) {
        recordGridFrameTime(millisecondsBetween(frameStarts.previous, frameStarts.current));
    }
}

void finishGridFrameTiming() {
    if (!frameStarts.started) {
        recordGridFrameTime(millisecondsBetween(frameStarts.current, Clock::now()));
    }
    frameStarts.started = true;
    frameStarts.previous = frameStarts.current;
}

void recordGridFrameTime(double milliseconds) {
    if (framesRecorded < kKeptFrameTimes) {
        frameMilliseconds[framesRecorded] = static_cast<float>(milliseconds);
    }
    ++framesRecorded;
}

int gridFramesRecorded() {
    return framesRecorded;
}

double medianGridFrameMilliseconds() {
    const int kept = std::min(framesRecorded, kKeptFrameTimes);
    if (kept == 0) return 0.0;
    std::array<float, kKeptFrameTimes> sorted = frameMilliseconds;
    std::nth_element(sorted.begin(), sorted.begin() + kept / 2, sorted.begin() + kept);
    return sorted[kept / 2];
}

void printFirstPhaseSummary(const GridState& grid) {
    logInfo(
        "Debug: first phase ran %d frames, globalTime %.2f s, median frame %.1f ms (%ld ticks "
        "run, %d frames drawn)\n",
        gridFramesRecorded(), grid.time, medianGridFrameMilliseconds(), grid.ticksRun,
        gridFramesRecorded());
}
