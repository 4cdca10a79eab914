// SPDX-License-Identifier: GPL-3.0-or-later
// Reference renderer and fixed state for the grid frame's guard test and benchmark.

#include "tests/visualizer/literal_grid_frame.h"

#include <GL/glew.h>
#include <algorithm>
#include <random>

#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"

namespace {

// Each flake takes 18 consecutive vertices in the snow buffer. The upload size and each flake's
// draw offset both multiply by this count.
constexpr int kFlakeVertices = 18;

// A pixel is alive only when its mapped Life cell index lies inside gameOfLifeState and that cell
// is set. A negative index, or one at or past the end, reads as dead rather than indexing out of
// range.
bool pixelIsAlive(const GridState& grid, int i) {
    const int cell = grid.lifeCellOfPixel[i];
    return cell >= 0 && cell < static_cast<int>(grid.gameOfLifeState.size()) &&
           grid.gameOfLifeState[cell];
}

void drawFlakesLiterally(const GridState& grid) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUniform1i(gridFrameLocations().isAlive, 0);
    glUniform1f(gridFrameLocations().layerHeight, 0.0f);
    // The effectType location is looked up by name from the rain program on every call.
    const GLint effectType = glGetUniformLocation(gridRainInProgram(), "effectType");
    glBindVertexArray(snowVertexArray());
    glBindBuffer(GL_ARRAY_BUFFER, snowVertexBuffer());
    // The vertices are rebuilt from the current particles before the upload. The min below caps
    // both the upload and the draw loop at MAX_SNOW_PARTICLES flakes.
    buildSnowflakeVertices(grid.snowParticles);
    const size_t flakes =
        std::min(grid.snowParticles.size(), static_cast<size_t>(MAX_SNOW_PARTICLES));
    glBufferSubData(GL_ARRAY_BUFFER, 0, flakes * kFlakeVertices * sizeof(VertexData),
                    snowflakeVertices().data());
    // Each flake gets its own effectType uniform and its own draw of 18 vertices starting at n *
    // 18.
    for (size_t n = 0; n < flakes; ++n) {
        glUniform1i(effectType, grid.snowParticles[n].effectType);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(n) * kFlakeVertices, kFlakeVertices);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

}  // namespace

bool drawGridSceneLiterally(const GridState& grid) {
    // When prepareGridDraw fails, no pixel is drawn and the caller sees false.
    if (!prepareGridDraw(grid)) return false;
    const GridFrameLocations& loc = gridFrameLocations();
    // The batchedDraw uniform is set to 0 once, before the per-pixel loop, for this literal path.
    glUniform1i(loc.batchedDraw, 0);
    glBindVertexArray(gridVertexArray());
    // Pixel i is the 4-vertex fan starting at vertex 4 * i. Grid pixels get effectType -1; flakes
    // later set their own 0..3.
    for (int i = 0; i < GRID_PIXELS; ++i) {
        glUniform1i(loc.isAlive, pixelIsAlive(grid, i) ? 1 : 0);
        glUniform1f(loc.layerHeight, grid.layerPixels[i].height);
        glUniform1i(glGetUniformLocation(gridRainInProgram(), "effectType"), -1);
        glDrawArrays(GL_TRIANGLE_FAN, 4 * i, 4);
    }
    glBindVertexArray(0);
    // Flakes come after the grid and only from 12 s of clock onward.
    if (grid.time >= 12.0f) drawFlakesLiterally(grid);
    return true;
}

void setFixedGridState(GridState& grid, float time, int effects) {
    // The fixed seed 7 makes every call build the same state, provided the draw order stays: Life,
    // then heights, then effects, then flakes.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    seedGameOfLife(grid, rng);
    for (LayerPixel& p : grid.layerPixels)
        p.height = unit(rng) < 0.3f ? -0.5f + 10.5f * unit(rng) : 0.0f;
    grid.snowflakeEffects.clear();
    for (int i = 0; i < effects; ++i) {
        // Braced-list elements are evaluated left to right, so the draws land in field order.
        // Positions span -160..160 by -100..100, radius is 20..90, type cycles 0..3 and blend is
        // 0.2..1.
        grid.snowflakeEffects.push_back({{unit(rng) * 320.0f - 160.0f, unit(rng) * 200.0f - 100.0f},
                                         20.0f + 70.0f * unit(rng),
                                         i % 4,
                                         0.2f + 0.8f * unit(rng),
                                         time});
    }
    grid.snowParticles.clear();
    // The 40 flakes lie on a diagonal: x 0..312, y 20..176 and z 5..44.
    for (int n = 0; n < 40; ++n) {
        SnowParticle flake{};
        flake.x = 8.0f * n;
        flake.y = 20.0f + 4.0f * n;
        flake.z = 5.0f + n;
        flake.size = 3.0f + 2.0f * unit(rng);
        flake.spin = unit(rng);
        flake.alpha = 0.8f;
        flake.effectType = n % 4;
        grid.snowParticles.push_back(flake);
    }
    grid.time = time;
}
