// SPDX-License-Identifier: GPL-3.0-or-later
// What the terminal shows while a render runs and when it ends.
#pragma once

#include <chrono>
#include <cstdio>

struct RenderProgress {
    long totalFrames = 0;   // or ticks, for the run up to a later start
    double runUpTo = -1.0;  // the later start's seconds while the demo runs up to it, else < 0
    const char* activity = "Rendering";  // what the line says is being done to the frames
    bool inPlace = false;  // a terminal: one line redrawn; otherwise occasional plain lines
    std::FILE* out = stderr;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastShown{};
};

RenderProgress startRenderProgress(long totalFrames, std::FILE* out);
// The run up to a later start, shown at once ("Running up to 1200.0 s: 0 %"); then
// showRenderProgress with the ticks done.
RenderProgress startRunUpProgress(long totalTicks, double startSeconds, std::FILE* out);
// Called after every frame; prints only when it is time to.
void showRenderProgress(RenderProgress& progress, long framesDone);
// Ends the in-place line so that later lines start on their own.
void endRenderProgress(RenderProgress& progress, long framesDone);

// Wall-clock seconds from `start` to now.
double secondsSince(std::chrono::steady_clock::time_point start);

// "1:05" for 65 seconds, "1:02:03" past an hour.
void formatDuration(double seconds, char* text, int size);
