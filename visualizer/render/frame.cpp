// SPDX-License-Identifier: GPL-3.0-or-later
// The first phase's frame: the maze behind the grid, the grid pixels by the fastest path that
// draws them exactly, then the falling snowflakes. Drawing changes no simulation state.

#include <GL/glew.h>
#include <chrono>

#include "common/globals.h"
#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/twin/grid_math.h"

namespace {

// From here the rain-in's clamp holds every pixel at exactly its place, with a margin over
// the rounding of delay + duration (at most the settle time); the corner pass relies on it.
constexpr float kCornerPassFrom = GRID_SETTLE_TIME + 0.1f;

}  // namespace

bool drawGridScene() {
    if (!prepareGridDraw()) return false;
    const bool fast = gridFastPathsReady();
    if (fast && globalTime >= kCornerPassFrom) {
        drawGridPixelsFromCorners();
    } else if (fast && globalTime < morphStartTime) {  // the rain-in draw has no strip
        drawGridPixelsRainingIn();
    } else {
        drawGridPixelsBatched();
    }
    glUseProgram(gridRainInProgram());  // the flakes and the next frame's uniforms are its own
    if (globalTime >= GRID_SETTLE_TIME) drawSnowflakesBatched();
    return true;
}

bool drawGridFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    if (globalTime > morphStartTime) drawMazeBackground();
    return drawGridScene();
}

// A frame's time is from its start to the next frame's start: what the draw calls return
// leaves the renderer's threads still drawing, and the finish, the swap and the tick are
// the frame's too. The first frame has no predecessor; its own draw time stands in.
bool drawTimedGridFrame() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point previousStart;
    static bool started = false;
    const auto start = Clock::now();
    if (started) {
        recordGridFrameTime(
            std::chrono::duration<double, std::milli>(start - previousStart).count());
    }
    const bool drawn = drawGridFrame();
    if (!started) {
        recordGridFrameTime(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    started = true;
    previousStart = start;
    return drawn;
}
