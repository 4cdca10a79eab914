// SPDX-License-Identifier: GPL-3.0-or-later
// GL objects behind the batched grid and flake draws: the two-triangles-per-pixel index
// buffer, the per-pixel state buffer texture and the flakes' pattern-number stream.

#include <GL/glew.h>
#include <algorithm>
#include <vector>

#include "common/gl_program.h"
#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"

namespace {

constexpr int kIndicesPerPixel = 6;         // fan (0 1 2 3) as triangles (0 1 2), (0 2 3)
constexpr GLuint kEffectTypeAttribute = 4;  // aEffectType of the rain-in stage
// llvmpipe rasterizes what was submitted only once it is flushed: with the grid sent in
// parts, each flushed, its threads rasterize one part while this thread shades and bins the
// next, instead of waiting for the whole grid. Same primitives in the same order.
constexpr int kSubmitParts = 4;
static_assert(GRID_PIXELS % kSubmitParts == 0, "whole pixels per part");

struct BatchObjects {
    GLuint gridIndexBuffer = 0;    // GRID_PIXELS * 6 indices into the grid's vertices, static
    GLuint pixelStateBuffer = 0;   // GRID_PIXELS * (alive, height) floats, rewritten per frame
    GLuint pixelStateTexture = 0;  // RG32F view of pixelStateBuffer
    GLuint flakeEffectBuffer = 0;  // MAX_SNOW_PARTICLES * FLAKE_VERTICES pattern numbers
    // Kept allocated for the whole phase: a per-frame allocation of this size is returned to
    // the system and faulted back in every frame.
    std::vector<float> pixelStateData;   // alive, height per pixel
    std::vector<float> flakeEffectData;  // pattern number per flake vertex
};
BatchObjects batch;

void buildGridIndexBuffer() {
    std::vector<GLuint> indices;
    indices.reserve(static_cast<size_t>(GRID_PIXELS) * kIndicesPerPixel);
    for (GLuint i = 0; i < static_cast<GLuint>(GRID_PIXELS); ++i) {
        const GLuint first = 4 * i;
        for (GLuint corner : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(first + corner);
    }
    glGenBuffers(1, &batch.gridIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.gridIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(GLuint), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void ensureBatchObjects() {
    if (batch.gridIndexBuffer != 0) return;
    buildGridIndexBuffer();
    batch.pixelStateData.assign(static_cast<size_t>(GRID_PIXELS) * 2, 0.0f);
    glGenBuffers(1, &batch.pixelStateBuffer);
    glBindBuffer(GL_TEXTURE_BUFFER, batch.pixelStateBuffer);
    glBufferData(GL_TEXTURE_BUFFER, batch.pixelStateData.size() * sizeof(float), nullptr,
                 GL_STREAM_DRAW);
    glGenTextures(1, &batch.pixelStateTexture);
    glBindTexture(GL_TEXTURE_BUFFER, batch.pixelStateTexture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RG32F, batch.pixelStateBuffer);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);

    batch.flakeEffectData.assign(static_cast<size_t>(MAX_SNOW_PARTICLES) * FLAKE_VERTICES, -1.0f);
    glGenBuffers(1, &batch.flakeEffectBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, batch.flakeEffectBuffer);
    glBufferData(GL_ARRAY_BUFFER, batch.flakeEffectData.size() * sizeof(float), nullptr,
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The Game of Life bit behind pixel i; false while the lattice is not built.
bool pixelIsAlive(const GridState& grid, int i) {
    if (i >= static_cast<int>(grid.lifeCellOfPixel.size())) return false;
    const int cell = grid.lifeCellOfPixel[i];
    return cell >= 0 && cell < static_cast<int>(grid.gameOfLifeState.size()) &&
           grid.gameOfLifeState[cell];
}

}  // namespace

void uploadPixelState(const GridState& grid) {
    ensureBatchObjects();
    const int layered = std::min(static_cast<int>(grid.layerPixels.size()), GRID_PIXELS);
    for (int i = 0; i < GRID_PIXELS; ++i) {
        batch.pixelStateData[2 * i] = pixelIsAlive(grid, i) ? 1.0f : 0.0f;
        batch.pixelStateData[2 * i + 1] = i < layered ? grid.layerPixels[i].height : 0.0f;
    }
    glBindBuffer(GL_TEXTURE_BUFFER, batch.pixelStateBuffer);
    glBufferSubData(GL_TEXTURE_BUFFER, 0, batch.pixelStateData.size() * sizeof(float),
                    batch.pixelStateData.data());
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0 + PIXEL_STATE_TEXTURE_UNIT);
    glBindTexture(GL_TEXTURE_BUFFER, batch.pixelStateTexture);
    glActiveTexture(GL_TEXTURE0);
}

void drawGridIndexed() {
    ensureBatchObjects();
    glBindVertexArray(gridVertexArray());
    checkGlError("glBindVertexArray grid");
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.gridIndexBuffer);
    constexpr size_t perPart = static_cast<size_t>(GRID_PIXELS) * kIndicesPerPixel / kSubmitParts;
    for (int part = 0; part < kSubmitParts; ++part) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(perPart), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(part * perPart * sizeof(GLuint)));
        if (part + 1 < kSubmitParts) glFlush();
    }
    checkGlError("glDrawArrays grid");  // the error report's label from before the indexed draw
    glBindVertexArray(0);
}

void drawGridPixelsBatched(const GridState& grid) {
    uploadPixelState(grid);
    const GridFrameLocations& loc = gridFrameLocations();
    glUniform1i(loc.batchedDraw, 1);
    glUniform1i(loc.pixelState, PIXEL_STATE_TEXTURE_UNIT);
    glVertexAttrib1f(kEffectTypeAttribute, -1.0f);  // grid pixels: no flake pattern
    drawGridIndexed();
    glUniform1i(loc.batchedDraw, 0);
}

void drawSnowflakesBatched(const GridState& grid) {
    const std::vector<SnowParticle>& snowParticles = grid.snowParticles;
    ensureBatchObjects();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const GridFrameLocations& loc = gridFrameLocations();
    glBindVertexArray(snowVertexArray());
    glBindBuffer(GL_ARRAY_BUFFER, snowVertexBuffer());
    checkGlError("before snowflake draw");
    buildSnowflakeVertices(snowParticles);
    // The snow buffer holds MAX_SNOW_PARTICLES flakes; more would make the whole write fail
    // and the draw read stale vertices, so only that many are drawn.
    const size_t flakes = std::min(snowParticles.size(), static_cast<size_t>(MAX_SNOW_PARTICLES));
    if (flakes > 0) {
        const size_t vertices = flakes * FLAKE_VERTICES;
        glBufferSubData(GL_ARRAY_BUFFER, 0, vertices * sizeof(VertexData),
                        snowflakeVertices().data());
        for (size_t n = 0; n < flakes; ++n) {
            std::fill_n(batch.flakeEffectData.begin() + n * FLAKE_VERTICES, FLAKE_VERTICES,
                        static_cast<float>(snowParticles[n].effectType));
        }
        glBindBuffer(GL_ARRAY_BUFFER, batch.flakeEffectBuffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, vertices * sizeof(float), batch.flakeEffectData.data());
        glVertexAttribPointer(kEffectTypeAttribute, 1, GL_FLOAT, GL_FALSE, sizeof(float), nullptr);
        glEnableVertexAttribArray(kEffectTypeAttribute);
        glUniform1i(loc.batchedDraw, 1);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices));
        glUniform1i(loc.batchedDraw, 0);
        glDisableVertexAttribArray(kEffectTypeAttribute);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

void releaseGridBatchObjects() {
    glDeleteBuffers(1, &batch.gridIndexBuffer);
    glDeleteBuffers(1, &batch.pixelStateBuffer);
    glDeleteTextures(1, &batch.pixelStateTexture);
    glDeleteBuffers(1, &batch.flakeEffectBuffer);
    batch = BatchObjects{};
}
