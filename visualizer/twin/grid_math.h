// SPDX-License-Identifier: GPL-3.0-or-later
// Plain C++ twin of the grid shaders' formulas (patterns, rain-in, strip, cameras, palette),
// callable without a window so the GLSL can be held to it.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "visualizer/grid_layout.h"

constexpr float MORPH_START_TIME = 22.0f;  // seconds of the clock at which the strip starts forming

// ---- Pattern library; pos relative to the grid centre, t in seconds ----------
float plasmaPattern(glm::vec2 pos, float t);
float spiralPattern(glm::vec2 pos, float t);
float checkerPattern(glm::vec2 pos, float t);  // 0 or 1
float wavePattern(glm::vec2 pos, float t);
// Pattern number 0 plasma, 1 spiral, 2 checker, 3 wave; any other number gives `otherwise`.
float patternByNumber(int number, glm::vec2 pos, float t, float otherwise);

// ---- Pattern cycle: plasma, spiral, checker, then wave/plasma for good --------
struct PatternCycle {
    float effectTime;          // seconds since 12 s of the clock, 0 before
    int effectIndex;           // which 12 s cycle
    float transitionProgress;  // 0 for 10 s, then smoothly to 1 over the last 2 s
};
PatternCycle patternCycleAt(float time);
float currentCycleValue(glm::vec2 pos, float time);     // the cycle's current pattern alone
float crossFadedCycleValue(glm::vec2 pos, float time);  // current mixed into next
float patternHeight(float patternValue, float time);    // world units added to z

// ---- Rain-in ------------------------------------------------------------------
struct RainIn {
    float delay;         // seconds before the pixel starts to fall, 0..2
    float duration;      // seconds of the fall, 5..10
    float startZ;        // depth it falls from, -500..-200
    float acceleration;  // 0.8..1.2, weight of the quadratic easing
};
RainIn rainInFor(float index);
float rainEasedProgress(const RainIn& rain, float time);  // 0 waiting .. 1 landed
// Vertex position after the whirl and the fall, before any heights are added.
glm::vec3 rainInPosition(glm::vec3 aPos, float index, float time);

// ---- Figure-eight strip and the flight along it ------------------------------
glm::vec3 stripPoint(float T, float v);  // T along the lemniscate, v across the band
glm::mat4 flightView(float time, float morphStartTime);

// ---- The grid camera of the frame --------------------------------------------
// Eye of the camera above the grid centre, diving during the last 2 s of every 12 s cycle.
glm::vec3 swoopCameraEye(float time, float effectTimeScale, float baseCameraZ);
glm::mat4 gridCameraView(float time, float effectTimeScale, float baseCameraZ);
// Number of whole 12 s cycles since 12 s of the clock (negative before).
float gridCycleCount(float time, float effectTimeScale);

// ---- The rain-in vertex stage as a whole ------------------------------------
struct ShaderEffect {
    glm::vec2 position;  // grid-centred
    float radius;        // world units
    int effectType;      // pattern number
    float blend;         // 0..1
};
struct RainUniforms {
    glm::mat4 model{1.0f}, view{1.0f}, projection{1.0f};
    float time = 0.0f;
    bool isAlive = false;
    float layerHeight = 0.0f;
    int effectType = -1;  // -1 grid pixel, 0..3 snowflake
    float morphStartTime = MORPH_START_TIME;
    float morphProgress = 0.0f;
    float maxGridRadius = GRID_HALF_DIAGONAL;
    std::vector<ShaderEffect> effects;  // at most GRID_MAX_EFFECTS reach the shader
};
struct RainVertexOutput {
    glm::vec4 clipPosition;
    float patternValue;
    float effectBlend;
};
RainVertexOutput rainInVertex(const RainUniforms& u, glm::vec3 aPos, float aIndex);
// Pattern value and effect weight at a grid-centred world position (clip position left 0).
RainVertexOutput rainPatternAt(const RainUniforms& u, glm::vec2 world);

// ---- Fragment stage -------------------------------------------------------------
glm::vec3 plasmaColor(float t);  // eight-colour ring, deep blue at 0
glm::vec3 gridFragmentColor(float patternValue, float effectBlend, float brightness, float screenY,
                            float time);
