// SPDX-License-Identifier: GPL-3.0-or-later
// The grid shaders' formulas in plain C++, written in single precision step for step like
// the GLSL in visualizer/shaders/shaders.h.

#include "visualizer/twin/grid_math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace {

// The grid shaders' formulas computed on the CPU, as pure functions over time and position with no
// mutable state. Four scalar patterns are chosen by number, and a time-based cycle picks one and
// cross-fades it into the next. The pixel falls in with a whirl, and the grid later morphs onto a
// figure-eight strip with a camera flying along it; a separate eye swoops over the grid in each
// cycle, and a palette maps values to colour. rainInVertex chains them: rainInPosition places the
// vertex, rainPatternAt picks its value, patternHeight lifts it, and after the morph start the
// strip and flight camera take over.
constexpr float kPi = GRID_SHADER_PI;
const glm::vec2 kGridCenter(GRID_CENTRE_X, GRID_CENTRE_Y);
constexpr float kLemniscateScale = 100.0f;
constexpr float kTwistHeight = 30.0f;

// Hermite cubic 3x²−2x³, valid for x in [0,1]; e.g. 0.25 gives 0.15625 and 0.5 gives 0.5. Callers
// clamp or range the input first.
float smoothUnit(float x) {
    return x * x * (3.0f - 2.0f * x);
}

glm::vec3 mixVec(glm::vec3 a, glm::vec3 b, float t) {
    return a * (1.0f - t) + b * t;
}

// GLSL built-ins with GLSL's own definitions.
float glslFract(float x) {
    // Floor-based like GLSL, so negative inputs give a positive fraction: fract(−0.25) = 0.75,
    // where std::fmod would keep the sign.
    return x - std::floor(x);
}
float glslMod(float x, float y) {
    // Result takes the sign of y, so mod(−1, 2) = 1; checkerPattern relies on this to give 0 or 1
    // in negative cells too.
    return x - y * std::floor(x / y);
}
float glslMix(float a, float b, float t) {
    return a * (1.0f - t) + b * t;
}
float glslSmoothstep(float edge0, float edge1, float x) {
    return smoothUnit(std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f));
}

}  // namespace

float plasmaPattern(glm::vec2 pos, float t) {
    // Four sines summed and scaled by a quarter, so the value stays within [−1, 1].
    float v = std::sin(pos.x * 0.01f + t * 0.2f + pos.y * 0.01f);
    v += std::sin(pos.x * 0.02f - t * 0.15f - pos.y * 0.02f);
    v += std::sin(glm::length(pos) * 0.01f + t * 0.1f);
    v += std::sin(std::atan2(pos.y, pos.x) * 4.0f + t * 0.3f);
    return v * 0.25f;
}

float spiralPattern(glm::vec2 pos, float t) {
    // Eight arms around the centre, twisting outward and turning with time; atan2(0, 0) is 0, so
    // the centre itself is defined.
    return std::sin(std::atan2(pos.y, pos.x) * 8.0f + glm::length(pos) * 0.1f - t * 0.5f);
}

float checkerPattern(glm::vec2 pos, float t) {
    const float a = t * 0.2f;
    const float c = std::cos(a), s = std::sin(a);
    // Rotates the position by 0.2·t radians before cutting 10-unit cells; e.g. at t = 0, r = (15,
    // 3) gives floor 1 + floor 0 = 1.
    const glm::vec2 r(pos.x * c - pos.y * s, pos.x * s + pos.y * c);
    return glslMod(std::floor(r.x * 0.1f) + std::floor(r.y * 0.1f), 2.0f);
}

float wavePattern(glm::vec2 pos, float t) {
    return std::sin(pos.x * 0.1f + t * 0.5f) * std::sin(pos.y * 0.1f + t * 0.3f);
}

float patternByNumber(int number, glm::vec2 pos, float t, float otherwise) {
    switch (number) {
        case 0:
            return plasmaPattern(pos, t);
        case 1:
            return spiralPattern(pos, t);
        case 2:
            return checkerPattern(pos, t);
        case 3:
            return wavePattern(pos, t);
        default:
            return otherwise;
    }
}

PatternCycle patternCycleAt(float time) {
    PatternCycle cycle{};
    // Before the settle time effectTime stays 0, so the index and progress are 0 there.
    cycle.effectTime = std::max(0.0f, time - GRID_SETTLE_TIME);
    cycle.effectIndex = static_cast<int>(std::floor(cycle.effectTime / PATTERN_CYCLE_SECONDS));
    const float progress = glslFract(cycle.effectTime / PATTERN_CYCLE_SECONDS);
    // Seconds into the cycle minus the steady span, over the transition span; with a 12 s cycle,
    // 10 s steady and 2 s transition, 11 s in gives 0.5.
    const float ramp = std::clamp(
        (progress * PATTERN_CYCLE_SECONDS - PATTERN_STEADY_SECONDS) / PATTERN_TRANSITION_SECONDS,
        0.0f, 1.0f);
    cycle.transitionProgress = glslSmoothstep(0.0f, 1.0f, ramp);
    return cycle;
}

namespace {
// Pattern numbers of the current and the next pattern of a cycle.
int currentPatternNumber(int effectIndex) {
    // Indices past 3 stay on wave, and wave's next is plasma, so from index 3 on every cycle fades
    // wave towards plasma.
    return std::min(effectIndex, 3);
}
int nextPatternNumber(int effectIndex) {
    return effectIndex >= 3 ? 0 : effectIndex + 1;
}
}  // namespace

float currentCycleValue(glm::vec2 pos, float time) {
    const PatternCycle cycle = patternCycleAt(time);
    return patternByNumber(currentPatternNumber(cycle.effectIndex), pos, cycle.effectTime, 0.0f);
}

float crossFadedCycleValue(glm::vec2 pos, float time) {
    const PatternCycle cycle = patternCycleAt(time);
    const float current = currentCycleValue(pos, time);
    const float next =
        patternByNumber(nextPatternNumber(cycle.effectIndex), pos, cycle.effectTime, 0.0f);
    return glslMix(current, next, cycle.transitionProgress);
}

float patternHeight(float patternValue, float time) {
    const PatternCycle cycle = patternCycleAt(time);
    // The whole first cycle, and all time before the settle time, keeps the grid flat.
    if (cycle.effectIndex == 0) return 0.0f;
    // Height pulses between 0 and 5 times the value, repeating every π seconds of effect time.
    return patternValue * 5.0f * (0.5f + 0.5f * std::sin(cycle.effectTime * 2.0f));
}

namespace {
// fract(sin(78.233 k) * 43758.5453)
float rainHash(float k) {
    // Deterministic per k and in [0,1); callers draw with index, index+1 and index+3 to get
    // separate values.
    return glslFract(std::sin(k * 78.233f) * 43758.5453f);
}
}  // namespace

RainIn rainInFor(float index) {
    RainIn rain{};
    const float rand1 = rainHash(index);
    const float rand2 = rainHash(index + 1.0f);
    const float rand3 = rainHash(index + 3.0f);
    rain.duration = glslMix(5.0f, 10.0f, rand2);
    rain.delay = rand1 * 2.0f;
    // With delay 0..2 and duration 5..10 this spans −400·5/10 = −200 to −400·10/8 = −500.
    rain.startZ = -400.0f * rain.duration / (10.0f - rain.delay);
    rain.acceleration = glslMix(0.8f, 1.2f, rand3);
    return rain;
}

float rainEasedProgress(const RainIn& rain, float time) {
    const float localT = std::clamp((time - rain.delay) / rain.duration, 0.0f, 1.0f);
    // Blends linear and quadratic easing; an acceleration above 1 extrapolates, e.g. 1.2 at localT
    // 0.5 gives 0.2, yet ends stay 0 and 1.
    return glslMix(localT, localT * localT, rain.acceleration);
}

glm::vec3 rainInPosition(glm::vec3 aPos, float index, float time) {
    const RainIn rain = rainInFor(index);
    const float eased = rainEasedProgress(rain, time);
    const float strength = 1.0f - eased;
    // The phase grows with distance from the grid centre, so outer pixels trail and the whirl
    // forms a spiral.
    const float angle =
        time * GRID_WHIRL_SPEED + glm::length(glm::vec2(aPos) - kGridCenter) * GRID_WHIRL_TWIST;
    // The whirl strength enters twice: the circle shrinks with its square.
    const glm::vec2 offset =
        glm::vec2(std::sin(angle), std::cos(angle)) * GRID_WHIRL_RADIUS * strength * strength;
    return glm::vec3(glm::vec2(aPos) + offset, glslMix(rain.startZ, aPos.z, eased));
}

namespace {
float stripZOffset(float T) {
    // cos(T+π/4) below 0 clamps to 0, so the strip only rises, by at most 30, over part of each
    // turn.
    return 30.0f * glslSmoothstep(0.0f, 1.0f, std::cos(T + kPi / 4.0f));
}
}  // namespace

glm::vec3 stripPoint(float T, float v) {
    const float sinT = std::sin(T), cosT = std::cos(T);
    // Lemniscate of Bernoulli: T = 0 gives (centre.x+100, centre.y), T = π/2 passes through the
    // centre.
    const float d = 1.0f + sinT * sinT;
    glm::vec3 p(kGridCenter.x + kLemniscateScale * cosT / d,
                kGridCenter.y + kLemniscateScale * sinT * cosT / d, 0.0f);
    // atan2(1, c) with c in [−1, 1] lies in [π/4, 3π/4]; v scales the band offset, and v = 0 keeps
    // the centre line plus the lift.
    const float ca = std::atan2(1.0f, std::cos(T + kPi / 4.0f));
    p.z = kTwistHeight * (std::sin(T / 2.0f) * v + std::cos(ca) * v) + stripZOffset(T);
    p.x += kTwistHeight * std::sin(ca) * v * cosT;
    p.y += kTwistHeight * std::sin(ca) * v * sinT;
    return p;
}

glm::mat4 flightView(float time, float morphStartTime) {
    // The camera runs at half speed along the centre line and aims 0.6 further along T.
    const float cT = (time - (morphStartTime + FLIGHT_DELAY_SECONDS)) * 0.5f;
    const glm::vec3 camera = stripPoint(cT, 0.0f);
    const float lT = cT + 0.6f;
    const glm::vec3 look = stripPoint(lT, 0.0f);
    // The aim is pulled 80% towards the grid centre at the lookahead's lift height.
    const glm::vec3 target = mixVec(look, glm::vec3(kGridCenter, stripZOffset(lT)), 0.8f);
    glm::vec3 up0 = glm::normalize(stripPoint(cT, 0.3f) - stripPoint(cT, -0.3f));
    const glm::vec3 forward = glm::normalize(target - camera);
    // When the band's cross direction nearly parallels the view (|dot| > 0.95), +z replaces it so
    // the cross product keeps a usable length.
    if (std::fabs(glm::dot(forward, up0)) > 0.95f) up0 = glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 right = glm::normalize(glm::cross(forward, up0));
    const glm::vec3 up = glm::normalize(glm::cross(right, forward));
    glm::mat4 view(1.0f);  // column-major: view[column][row]
    // Rows are right, up and −forward, as in a look-at matrix; the translation below is each axis
    // dotted with −camera.
    for (int k = 0; k < 3; ++k) {
        view[k][0] = right[k];
        view[k][1] = up[k];
        view[k][2] = -forward[k];
    }
    view[3] =
        glm::vec4(-glm::dot(right, camera), -glm::dot(up, camera), glm::dot(forward, camera), 1.0f);
    return view;
}

namespace {
// Camera cycles since the settle time, fractional; `s` is the effect time scale, never 0.
float cycleAt(float time, float s) {
    // s cancels in the ratio; only a zero scale matters, giving 0/0, so callers turn non-positive
    // scales into 1.
    return (time - GRID_SETTLE_TIME) * s /
           (PATTERN_STEADY_SECONDS * s + PATTERN_TRANSITION_SECONDS * s);
}
}  // namespace

float gridCycleCount(float time, float effectTimeScale) {
    const float s = effectTimeScale > 0.0f ? effectTimeScale : 1.0f;
    return std::floor(cycleAt(time, s));
}

glm::vec3 swoopCameraEye(float time, float effectTimeScale, float baseCameraZ) {
    // The scale is a common factor of the cycle's numerator and denominator; a zero scale
    // would only turn it into 0/0.
    const float s = effectTimeScale > 0.0f ? effectTimeScale : 1.0f;
    const float c = cycleAt(time, s);
    const float f = c - std::floor(c);
    constexpr float kSteadyShare = PATTERN_STEADY_SECONDS / PATTERN_CYCLE_SECONDS;
    constexpr float kDiveShare = PATTERN_TRANSITION_SECONDS / PATTERN_CYCLE_SECONDS;
    // During the steady share of the cycle the eye sits straight above the centre at the base
    // height.
    if (f <= kSteadyShare) return glm::vec3(kGridCenter, baseCameraZ);
    const float p = (f - kSteadyShare) / kDiveShare;
    // w rises smoothly 0→1 over the first half of the dive and back to 0 over the second, so the
    // eye returns to its rest point; p = 0.25 gives 0.5.
    const float w = p < 0.5f ? smoothUnit(2.0f * p) : 1.0f - smoothUnit(2.0f * p - 1.0f);
    const float ox = 0.5f * std::sin(30.0f * p) + 0.3f * std::cos(20.0f * p);
    const float oy = 0.4f * std::cos(25.0f * p) + 0.2f * std::sin(15.0f * p);
    const float oz = 0.3f * std::sin(35.0f * p) + 0.4f * std::cos(40.0f * p);
    const float z = baseCameraZ;
    // At w = 1 the eye drops to a tenth of the base height, shaken by up to 50 units on each axis.
    return glm::vec3(kGridCenter.x + 50.0f * w * ox, kGridCenter.y + 50.0f * w * oy,
                     z * (1.0f - w) + 0.1f * z * w + 50.0f * w * oz);
}

glm::mat4 gridCameraView(float time, float effectTimeScale, float baseCameraZ) {
    return glm::lookAt(swoopCameraEye(time, effectTimeScale, baseCameraZ),
                       glm::vec3(kGridCenter, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
}

RainVertexOutput rainPatternAt(const RainUniforms& u, glm::vec2 world) {
    RainVertexOutput out{};
    out.effectBlend = 0.0f;
    out.patternValue = crossFadedCycleValue(world, u.time);
    // A snowflake vertex uses its own pattern directly; a number outside 0..3 keeps the
    // cross-faded value.
    if (u.effectType >= 0) {
        out.patternValue = patternByNumber(u.effectType, world, u.time, out.patternValue);
        return out;
    }
    float totalWeight = 0.0f, accumulated = 0.0f;
    // Only the first GRID_MAX_EFFECTS effects are weighed, however many are passed.
    const int count = std::min(static_cast<int>(u.effects.size()), GRID_MAX_EFFECTS);
    for (int i = 0; i < count; ++i) {
        const ShaderEffect& e = u.effects[i];
        const float dist = glm::length(world - e.position);
        if (dist >= e.radius) continue;
        // Linear falloff to the edge; e.g. distance 5 in radius 20 with blend 1 gives 0.75.
        const float localBlend = (1.0f - dist / e.radius) * e.blend;
        accumulated += patternByNumber(e.effectType, world, u.time, 0.0f) * localBlend;
        totalWeight += localBlend;
        out.effectBlend = std::max(out.effectBlend, localBlend);
    }
    // Weighted average of the covering effects; with none covering, the current pattern alone, not
    // the cross-fade.
    out.patternValue =
        totalWeight > 0.0f ? accumulated / totalWeight : currentCycleValue(world, u.time);
    return out;
}

RainVertexOutput rainInVertex(const RainUniforms& u, glm::vec3 aPos, float aIndex) {
    glm::vec3 pos = rainInPosition(aPos, aIndex, u.time);
    RainVertexOutput out = rainPatternAt(u, glm::vec2(pos) - kGridCenter);
    if (u.isAlive) pos.z += 2.0f;
    pos.z += u.layerHeight;
    pos.z += patternHeight(out.patternValue, u.time);
    if (u.time < u.morphStartTime) {
        out.clipPosition = u.projection * u.view * u.model * glm::vec4(pos, 1.0f);
        return out;
    }
    // One pass across the grid's width maps to one full turn of T, 0 to 2π; v is the offset from
    // the centre row over the maximum radius.
    const float T = 2.0f * kPi * (pos.x / static_cast<float>(GRID_WIDTH));
    const float v = (pos.y - kGridCenter.y) / u.maxGridRadius;
    // The morph is complete once morphProgress reaches 0.3.
    const float amount = glslSmoothstep(0.0f, 0.3f, u.morphProgress);
    const glm::vec3 morphed = mixVec(pos, stripPoint(T, v), amount);
    if (u.time <= u.morphStartTime + FLIGHT_DELAY_SECONDS) {
        out.clipPosition = u.projection * u.view * u.model * glm::vec4(morphed, 1.0f);
    } else {
        // After the flight delay the model and view matrices are replaced by the flight view.
        out.clipPosition =
            u.projection * flightView(u.time, u.morphStartTime) * glm::vec4(morphed, 1.0f);
    }
    return out;
}

glm::vec3 plasmaColor(float t) {
    static const glm::vec3 ring[8] = {{0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f},
                                      {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, 0.5f, 0.0f},
                                      {1.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}};
    const float wobble = 0.2f * std::sin(t * 0.1f);
    const float p = glslFract(t * 0.5f + wobble);
    const float s = p * 8.0f;
    // The min keeps s = 8 from overrunning the ring, and (i+1) % 8 wraps red back to deep blue.
    const int i = std::min(static_cast<int>(s), 7);
    const float f = glslFract(s);
    return mixVec(ring[i], ring[(i + 1) % 8], f);
}

glm::vec3 gridFragmentColor(float patternValue, float effectBlend, float brightness, float screenY,
                            float time) {
    const float scanline = 0.5f + 0.5f * std::sin(screenY * 1000.0f);
    const float glow = 0.9f + 0.1f * std::sin(time * 2.0f);
    const float rotationTime = std::max(0.0f, time - GRID_SETTLE_TIME);
    glm::vec3 colour = plasmaColor(patternValue + rotationTime * 0.2f) * brightness;
    if (effectBlend != 0.0f) {
        // The effect colour is picked by the blend weight itself, and at most half of it is mixed
        // in.
        const glm::vec3 effectColour = plasmaColor(effectBlend + rotationTime * 0.2f);
        colour = mixVec(colour, effectColour, effectBlend * 0.5f);
    }
    // Scanlines darken by up to 10% and the glow breathes between 0.9 and 1.0.
    colour = colour * (1.0f - 0.1f * scanline) * glow;
    return colour + colour * 0.1f * std::sin(time * 3.0f);
}
