// The first phase's frame: effect updates at their times, the grid camera, the rain-in
// program's uniforms, the grid pixels and the falling snowflakes.

#include <GL/glew.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <glm/gtc/type_ptr.hpp>

#include "common/gl_program.h"
#include "common/globals.h"
#include "visualizer/grid_frame.h"
#include "visualizer/grid_math.h"
#include "visualizer/visualizer.h"

// Start of the morph, in seconds of globalTime. The maze background updates only after it,
// morphProgressAt returns 0 up to it, and drawGridScene allows the rain-in draw only below it,
// which at 22 s never narrows the 12.1 s limit.
float morphStartTime = 22.0f;  // seconds of globalTime
float morphDuration = 12.0f;   // seconds; morphProgress is not clamped at 1
// Holds the locations for whichever program its `program` field names; prepareGridDraw looks them
// up again when shaderProgram differs.
GridFrameLocations gridFrameLocations;

namespace {

// Must not exceed 16, the slot count of GridFrameLocations::effects, which both the look-up loop
// and uploadEffects index with it.
constexpr int kMaxUploadedEffects = 16;       // MAX_EFFECTS of the rain-in stage
constexpr float kMaxGridRadius = 188.67963f;  // grid half-diagonal, world units
// Gates the Game of Life, snow and effect updates in runEffectUpdates and the flake draw in
// drawGridScene.
constexpr float kSettleTime = 12.0f;          // every pixel has landed by then
// From here the rain-in's clamp holds every pixel at exactly its place, with a margin over
// the rounding of delay + duration (at most 12 s); the corner pass relies on it.
constexpr float kCornerPassFrom = 12.1f;

// drawGridFrame runs these updates before the draw, so the draw sees the state they leave. At
// exactly 12 s the settle block already runs, while the maze waits until globalTime passes
// morphStartTime.
void runEffectUpdates() {
    if (globalTime > morphStartTime) {
        updateMazeBackground();
        drawMazeBackground();
    }
    if (globalTime >= kSettleTime) {
        updateGameOfLife();
        if (gridCycleCount(globalTime, EFFECT_TIME_SCALE) >= 1.0f) updateLayers();
        updateSnowParticles();
        updateSnowflakeEffects();
    }
}

void setCameraUniforms(const GridFrameLocations& loc, const glm::mat4& view) {
    const glm::mat4 model(1.0f);
    glUniformMatrix4fv(loc.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix4fv(loc.view, 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(loc.projection, 1, GL_FALSE, glm::value_ptr(projection));
    glUniform1f(loc.time, globalTime);
}

// Sends the first 16 effects in vector order and ignores the rest; with 20 effects, numEffects is
// 16 and slots 0 to 15 are filled. Uploads to a location of -1 are ignored by GL.
void uploadEffects(const GridFrameLocations& loc) {
    const int count = std::min(static_cast<int>(snowflakeEffects.size()), kMaxUploadedEffects);
    glUniform1i(loc.numEffects, count);
    for (int i = 0; i < count; ++i) {
        const SnowflakeEffect& e = snowflakeEffects[i];
        glUniform2f(loc.effects[i][0], e.position.x, e.position.y);
        glUniform1f(loc.effects[i][1], e.radius);
        glUniform1i(loc.effects[i][2], e.effectType);
        glUniform1f(loc.effects[i][3], e.blend);
    }
}

// Only these six locations are required; the morph, radius, effect and pixel-state ones may be -1,
// and GL then ignores their uploads.
bool hasGridUniforms(const GridFrameLocations& loc) {
    return loc.model != -1 && loc.view != -1 && loc.projection != -1 && loc.time != -1 &&
           loc.isAlive != -1 && loc.layerHeight != -1;
}

}  // namespace

void lookUpGridFrameLocations(GLuint program) {
    gridFrameLocations = findGridFrameLocations(program);
}

// The program need not be current. Member names are built as effects[i].position and so on; the
// longest, effects[15].effectType, fits well inside the 64-byte buffer.
GridFrameLocations findGridFrameLocations(GLuint program) {
    GridFrameLocations loc;
    loc.program = program;
    auto find = [program](const char* name) { return glGetUniformLocation(program, name); };
    loc.model = find("model");
    loc.view = find("view");
    loc.projection = find("projection");
    loc.time = find("time");
    loc.isAlive = find("isAlive");
    loc.layerHeight = find("layerHeight");
    loc.numEffects = find("numEffects");
    loc.maxGridRadius = find("maxGridRadius");
    loc.morphStartTime = find("morphStartTime");
    loc.morphProgress = find("morphProgress");
    loc.batchedDraw = find("batchedDraw");
    loc.pixelState = find("pixelState");
    static const char* const members[4] = {"position", "radius", "effectType", "blend"};
    char name[64];
    for (int i = 0; i < kMaxUploadedEffects; ++i) {
        for (int m = 0; m < 4; ++m) {
            std::snprintf(name, sizeof name, "effects[%d].%s", i, members[m]);
            loc.effects[i][m] = find(name);
        }
    }
    return loc;
}

// Writes into whichever program is current, so callers make `loc.program` current first; the view
// comes from gridCameraView at this frame's globalTime.
void setGridFrameUniforms(const GridFrameLocations& loc) {
    uploadEffects(loc);
    glUniform1f(loc.morphStartTime, morphStartTime);
    glUniform1f(loc.morphProgress, morphProgressAt(globalTime));
    glUniform1f(loc.maxGridRadius, kMaxGridRadius);
    setCameraUniforms(loc, gridCameraView(globalTime, EFFECT_TIME_SCALE, baseCameraZ));
}

float morphProgressAt(float time) {
    return time > morphStartTime ? (time - morphStartTime) / morphDuration : 0.0f;
}

// Builds six blades per particle, each a thin triangle from the centre to a tip at distance size,
// with a half-width of 0.1 size across the blade. That gives 18 vertices per particle, all at its
// z and tagged with its number n; with size 2 and spin 0 the first blade is (x, y), (x+2, y+0.2),
// (x+2, y-0.2).
void buildSnowflakeVertices() {
    snowflakeVertexData.clear();
    snowflakeVertexData.reserve(snowParticles.size() * 4);
    const float pi = 3.14159265f;
    for (size_t n = 0; n < snowParticles.size(); ++n) {
        const SnowParticle& p = snowParticles[n];
        for (int k = 0; k < 6; ++k) {
            const float theta = k * pi / 3.0f + p.spin;
            const float tipX = p.x + p.size * std::cos(theta),
                        tipY = p.y + p.size * std::sin(theta);
            const float phi = theta + pi / 2.0f;
            const float hx = 0.1f * p.size * std::cos(phi), hy = 0.1f * p.size * std::sin(phi);
            const float corners[3][2] = {
                {p.x, p.y}, {tipX + hx, tipY + hy}, {tipX - hx, tipY - hy}};
            for (const auto& c : corners) {
                snowflakeVertexData.push_back(
                    {{c[0], c[1], p.z}, {0.8f, 0.8f, 1.0f}, p.alpha, static_cast<float>(n)});
            }
        }
    }
}

bool prepareGridDraw() {
    if (shaderProgram == 0) {
        std::printf("Error: Shader program not initialized\n");
        return false;
    }
    glUseProgram(shaderProgram);
    checkGlError("glUseProgram");
    // Locations come from the link; a program swapped in since then is looked up once.
    if (gridFrameLocations.program != shaderProgram) lookUpGridFrameLocations(shaderProgram);
    const GridFrameLocations& loc = gridFrameLocations;
    if (!hasGridUniforms(loc)) {
        std::printf("Error: Failed to get uniform locations for shader program %d\n",
                    static_cast<int>(shaderProgram));
        return false;
    }
    setGridFrameUniforms(loc);
    checkGlError("getUniformLocations");
    return true;
}

// With fast paths built, the corner pass draws from 12.1 s and the rain-in draw before it; without
// them the batched draw runs at any time. For example, at 5 s the grid rains in, and at 15 s it
// draws from corners.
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
    glUseProgram(shaderProgram);  // the flakes and the next frame's uniforms are its own
    if (globalTime >= kSettleTime) drawSnowflakesBatched();
    return true;
}

bool drawGridFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    runEffectUpdates();
    return drawGridScene();
}

// Times the whole frame, updates included, in milliseconds of the steady clock, and records the
// time even when the draw ended early.
bool drawTimedGridFrame() {
    const auto start = std::chrono::steady_clock::now();
    const bool drawn = drawGridFrame();
    recordGridFrameTime(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    return drawn;
}
