// SPDX-License-Identifier: GPL-3.0-or-later
// The first phase's frame: the maze behind the grid, the grid pixels by the fastest path that
// draws them exactly, then the falling snowflakes. The state comes in read only: drawing
// changes no simulation state.

#include <GL/glew.h>

#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/twin/grid_math.h"

namespace {

// From here the rain-in's clamp holds every pixel at exactly its place, with a margin over
// the rounding of delay + duration (at most the settle time); the corner pass relies on it.
constexpr float kCornerPassFrom = GRID_SETTLE_TIME + 0.1f;

}  // namespace

bool drawGridScene(const GridState& grid) {
    if (!prepareGridDraw(grid)) return false;
    const bool fast = gridFastPathsReady();
    if (fast && grid.time >= kCornerPassFrom) {
        drawGridPixelsFromCorners(grid);
    } else if (fast && grid.time < MORPH_START_TIME) {  // the rain-in draw has no strip
        drawGridPixelsRainingIn(grid);
    } else {
        drawGridPixelsBatched(grid);
    }
    glUseProgram(gridRainInProgram());  // the flakes and the next frame's uniforms are its own
    if (grid.time >= GRID_SETTLE_TIME) drawSnowflakesBatched(grid);
    return true;
}

bool drawGridFrame(const GridState& grid) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    if (grid.time > MORPH_START_TIME) drawMazeBackground(grid);
    return drawGridScene(grid);
}

bool drawTimedGridFrame(const GridState& grid) {
    startGridFrameTiming();
    const bool drawn = drawGridFrame(grid);
    finishGridFrameTiming();
    return drawn;
}
