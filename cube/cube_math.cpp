// SPDX-License-Identifier: GPL-3.0-or-later
// Window-free twins of the cube scene's formulas; the shaders in cube/shaders/ follow them.

#include "cube/cube_math.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

// To float precision, pongCameraUp is what orbitUpVector returns for this position: unit length
// and perpendicular to the line of sight to the origin, since -7 * 0.9561902 + 22.86396 *
// 0.29274595 is about 0.
const glm::vec3 pongCameraPosition(0.0f, 7.0f, 22.86396f);
const glm::vec3 pongCameraUp(0.0f, 0.9561902f, -0.29274595f);

namespace {
// A later entry wins only if it beats the current best by more than this.
constexpr float kTieTolerance = 1e-5f;  // colour distance treated as a tie

// Red, orange, blue, green, yellow, white.
const std::array<glm::vec3, 6> cubePalette = {
    glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(1.0f, 0.5f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f),
    glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(1.0f, 1.0f, 0.0f), glm::vec3(1.0f, 1.0f, 1.0f)};

// Index of the nearest palette entry strictly closer than startDistance; 0 when none is.
int nearestPaletteIndex(const glm::vec3& color, float startDistance) {
    int index = 0;
    float best = startDistance;
    for (int i = 0; i < int(cubePalette.size()); ++i) {
        // Example: (1, 0.25, 0) is 0.25 from both red and orange; red is taken first, and orange's
        // 0.25 is not below 0.25 - 1e-5, so red stays.
        const float distance = glm::length(color - cubePalette[i]);
        // Equal distances round differently per entry; the first of them must still win.
        if (distance < best - kTieTolerance) {
            best = distance;
            index = i;
        }
    }
    return index;
}
}  // namespace

// Only entries closer than 1.0 count. The 0.2 grey of inner faces is 0.849 from red, blue and
// green alike, so the tie rule makes it walk as red.
glm::vec3 rotateColor(const glm::vec3& color, float time) {
    const int index = nearestPaletteIndex(color, 1.0f);
    // The offset is time mod 6, in whole entries plus a fraction. Example: orange (1) at time 7.5
    // gives 1 + 1.5 = 2.5, a half-way mix of blue and green.
    const float x = glm::mod(float(index) + 6.0f * (glm::mod(time, 6.0f) / 6.0f), 6.0f);
    const int i1 = int(x);
    // Entry 5 blends back into entry 0.
    const int i2 = int(glm::mod(x + 1.0f, 6.0f));
    return glm::mix(cubePalette[i1], cubePalette[i2], glm::fract(x));
}

namespace {

// Rings spread from the x axis and move outward with t. The pulse keeps the result between 0.8 and
// 1.0 times the mix.
glm::vec3 ringsPattern(const glm::vec3& b, const glm::vec3& p, float t) {
    const float d = glm::length(glm::vec2(p.y, p.z) * 2.0f);
    const float rings = 0.5f + 0.5f * std::sin(d * 5.0f - t);
    const float pulse = 0.9f + 0.1f * std::sin(t * 0.5f);
    return glm::mix(b * 0.8f, b * 1.4f, rings) * pulse;
}

glm::vec3 firePattern(const glm::vec3& b, const glm::vec3& p, float t) {
    const float n = 0.5f + 0.5f * std::sin(p.y * 6.0f + t * 1.5f) * std::cos(p.z * 6.0f + t);
    const float flicker = 0.9f + 0.1f * std::sin(t * 2.0f);
    // The base is pushed 30% toward orange-red before the noise brightens or dims it.
    const glm::vec3 f = glm::mix(b, glm::vec3(1.0f, 0.3f, 0.0f), 0.3f);
    return glm::mix(f * 0.8f, f * 1.4f, n) * flicker;
}

glm::vec3 wavePattern(const glm::vec3& b, const glm::vec3& p, float t) {
    const float v = 0.5f + 0.5f * std::sin(p.x * 6.0f + t) * std::cos(p.z * 6.0f + t * 0.7f);
    // The result never reaches the cyan: v * 0.7 caps the blend at 70%.
    return glm::mix(b * 0.7f, glm::vec3(0.0f, 0.6f, 1.0f), v * 0.7f);
}

glm::vec3 hexPattern(const glm::vec3& b, const glm::vec3& p, float t) {
    glm::vec2 q = glm::vec2(p.x, p.z) * 3.0f;
    q.x *= 0.57735f * 2.0f;
    // Each odd column is shifted half a cell. Fold into the cell and measure h from its centre:
    // within 0.3 the colour is darker, beyond 0.4 it is brighter.
    q.y += 0.5f * glm::mod(std::floor(q.x), 2.0f);
    q = glm::mod(q, glm::vec2(1.0f)) - 0.5f;
    const float h = glm::length(q);
    const float pulse = 0.85f + 0.15f * std::sin(t * 0.5f + h * 2.0f);
    return glm::mix(b * 0.7f, b * 1.3f, glm::smoothstep(0.3f, 0.4f, h)) * pulse;
}

glm::vec3 checkerPattern(const glm::vec3& b, const glm::vec3& p, float t) {
    // c is 0 or 1. The squares are a third of a unit and slide along x by 0.3 squares a second.
    const float c = glm::mod(std::floor(p.x * 3.0f + t * 0.3f) + std::floor(p.y * 3.0f), 2.0f);
    return glm::mix(b * 0.8f, b * 1.3f, c);
}

glm::vec3 sparklePattern(const glm::vec3& b, const glm::vec3& p, float t) {
    const float n = std::sin(p.x * 10.0f + t * 0.3f) * std::sin(p.y * 10.0f + t * 0.5f) *
                    std::sin(p.z * 10.0f + t * 0.7f);
    // The product of the three sines lies in -1..1. Only where it passes 0.7 does it fade toward
    // the over-bright white, fully at 0.9.
    return glm::mix(b * 0.9f, glm::vec3(1.3f), glm::smoothstep(0.7f, 0.9f, n));
}

}  // namespace

glm::vec3 facePattern(int index, const glm::vec3& p, float t) {
    const glm::vec3& b = cubePalette[index];
    // Index 5 falls to the default case, sparkle.
    switch (index) {
        case 0:
            return ringsPattern(b, p, t);
        case 1:
            return firePattern(b, p, t);
        case 2:
            return wavePattern(b, p, t);
        case 3:
            return hexPattern(b, p, t);
        case 4:
            return checkerPattern(b, p, t);
        default:
            return sparklePattern(b, p, t);
    }
}

glm::vec3 applyPattern(const glm::vec3& color, const glm::vec3& p, float t) {
    // A start distance of 10 exceeds any distance inside the unit colour cube, so every colour
    // snaps to its nearest entry. The half-way blue-green (0, 0.5, 0.5) ties blue and green at
    // 0.707 and takes blue.
    const int index = nearestPaletteIndex(color, 10.0f);
    const float x = glm::mod(float(index) + 6.0f * (glm::mod(t, 6.0f) / 6.0f), 6.0f);
    const int i1 = int(x);
    const int i2 = int(glm::mod(float(i1 + 1), 6.0f));
    return glm::mix(facePattern(i1, p, t), facePattern(i2, p, t), glm::fract(x));
}

// s scales every intensity: a white light overhead at 1.7 s and three tinted lights at the sides.
SceneLights buildSceneLights(float s) {
    return {Light{glm::vec3(0.0f, 8.0f, 0.0f), glm::vec3(1.0f, 1.0f, 1.0f), 1.7f * s},
            Light{glm::vec3(-6.0f, 2.0f, 0.0f), glm::vec3(1.0f, 0.2f, 0.2f), 0.6f * s},
            Light{glm::vec3(0.0f, 2.0f, -6.0f), glm::vec3(0.2f, 0.2f, 1.0f), 0.6f * s},
            Light{glm::vec3(6.0f, -2.0f, 6.0f), glm::vec3(0.2f, 1.0f, 0.2f), 0.5f * s}};
}

namespace {
// Fragment colour of a piece: ambient, diffuse^0.8, Blinn specular, stepped brightness.
glm::vec3 shadeCubeFragment(const glm::vec3& tc, const glm::vec3& p, const glm::vec3& normal,
                            const glm::vec3& viewPos, const SceneLights& lights) {
    glm::vec3 ambient(0.0f), diffuse(0.0f), specular(0.0f);
    // The lights' colours sum to 2.4 per channel, so ambient comes to 0.3 * tc whatever s is.
    for (const Light& light : lights) ambient += light.color * 0.5f;
    ambient = ambient / float(lights.size()) * tc;
    const glm::vec3 n = glm::normalize(normal);
    const glm::vec3 v = glm::normalize(viewPos - p);
    for (const Light& light : lights) {
        const glm::vec3 l = glm::normalize(light.position - p);
        // The 0.8 power flattens the diffuse falloff toward the rim of the lit side.
        const float diff = std::pow(std::max(glm::dot(n, l), 0.0f), 0.8f);
        diffuse += diff * light.intensity * light.color * tc;
        const glm::vec3 h = glm::normalize(l + v);
        // Specular ignores both the light's intensity and the surface colour.
        specular += 0.3f * std::pow(std::max(glm::dot(n, h), 0.0f), 16.0f) * light.color;
    }
    const glm::vec3 result = ambient + 0.7f * diffuse + specular;
    // The Rec. 709 luma weights.
    const float lum = glm::dot(result, glm::vec3(0.2126f, 0.7152f, 0.0722f));
    // Four brightness bands. Example: lum 0.7 falls in the second band and is scaled by 0.9.
    if (lum > 0.9f) return result * 1.1f;
    if (lum > 0.6f) return result * 0.9f;
    if (lum > 0.3f) return result * 0.7f;
    return result * 0.5f;
}
}  // namespace

glm::vec3 shadeCubeFace(const glm::vec3& faceColor, const glm::vec3& fragPos,
                        const glm::vec3& normal, const glm::vec3& viewPos,
                        const SceneLights& lights, float time) {
    const glm::vec3 rotated = rotateColor(faceColor, time);
    return shadeCubeFragment(applyPattern(rotated, fragPos, time), fragPos, normal, viewPos,
                             lights);
}

// 0.2 facing the viewer head on, rising with the cube of the angle to 0.8 at grazing. Example: dot
// 0.5 gives 0.275.
float floorFresnel(const glm::vec3& normal, const glm::vec3& toViewer) {
    const float facing = 1.0f - std::max(glm::dot(normal, toViewer), 0.0f);
    return 0.2f + 0.6f * facing * facing * facing;
}

float floorAlpha(const glm::vec2& uv) {
    // d is 0 at the centre and 1 at the edge midpoints. The corners, at about 1.41, are fully
    // transparent.
    const float d = glm::length(uv - glm::vec2(0.5f)) * 2.0f;
    return 0.7f * (1.0f - glm::smoothstep(0.7f, 1.0f, d));
}

glm::vec4 shadeFloorFragment(const glm::vec2& uv, const glm::vec3& fragPos,
                             const glm::vec3& viewPos, const SceneLights& lights, float time) {
    glm::vec3 b(0.4f, 0.6f, 0.8f);
    // The grid lines fall every 0.2 of uv, 1% wide, and are darkened by 5%.
    if (glm::mod(uv.x * 5.0f, 1.0f) < 0.01f || glm::mod(uv.y * 5.0f, 1.0f) < 0.01f) b *= 0.95f;
    b *= 0.98f + 0.02f * std::sin(uv.x * 4.0f + uv.y * 4.0f + time * 0.2f);
    const glm::vec3 n(0.0f, 1.0f, 0.0f);
    const glm::vec3 v = glm::normalize(viewPos - fragPos);
    glm::vec3 result = b * 0.1f;
    for (const Light& light : lights) {
        const glm::vec3 l = glm::normalize(light.position - fragPos);
        const glm::vec3 h = glm::normalize(l + v);
        result += std::max(glm::dot(n, l), 0.0f) * light.intensity * light.color * b +
                  std::pow(std::max(glm::dot(n, h), 0.0f), 32.0f) * light.color * 0.5f;
    }
    // The Fresnel term scales the light by 0.88 head on and up to 1.12 at grazing.
    result *= 0.8f + 0.4f * floorFresnel(n, v);
    return glm::vec4(result, floorAlpha(uv));
}

glm::vec3 orbitCameraPosition(float angle, float minHeight) {
    const double a = angle;
    // The radius swings between 4 and 12. The terms in 0.3a, 1.2a and 0.5a make the path repeat
    // only every 10 revolutions. Example: angle 0 gives radius 8, tilt 0 and the point (8, 3, 0).
    const float radius = float(8.0 + 2.5 * std::sin(0.3 * a) + 1.5 * std::sin(1.2 * a));
    const float tilt = float(0.5 * glm::pi<double>() * std::sin(0.5 * a));
    // The tilt stays within ±π/2, so before the clamp the height runs from 3 - r to 3 + r.
    const float height = float(3.0 + radius * std::sin(double(tilt)));
    return glm::vec3(radius * std::cos(angle), std::max(height, minHeight),
                     radius * std::sin(angle));
}

glm::vec3 orbitUpVector(const glm::vec3& cameraPosition) {
    // The position must lie off the y axis, or the inner cross product is zero.
    const glm::vec3 n = glm::normalize(cameraPosition);
    return glm::cross(n, glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), n)));
}

glm::vec3 pieceFaceColor(int face, int32_t gridX, int32_t gridY, int32_t gridZ, bool reflection) {
    static const glm::vec3 outerColors[6] = {
        glm::vec3(1.0f, 1.0f, 1.0f), glm::vec3(1.0f, 0.5f, 0.0f), glm::vec3(1.0f, 1.0f, 0.0f),
        glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)};
    // Faces 0..5 point to +z, +x, -z, -x, +y and -y. A face is coloured only on the cube's outer
    // layer for that direction, so the piece at (1, 1, 0) shows orange on face 1, green on face 4
    // and grey elsewhere.
    const bool outer[6] = {gridZ == 1,  gridX == 1, gridZ == -1,
                           gridX == -1, gridY == 1, gridY == -1};
    const glm::vec3 color = outer[face] ? outerColors[face] : glm::vec3(0.2f);
    return reflection ? color * 0.7f : color;  // the reflection is drawn darker
}

glm::ivec3 turnGridCoordinates(const glm::ivec3& g, int axis, bool clockwise) {
    switch (axis) {
        case 0:
            // The two directions undo each other, and four turns the same way give back g.
            // Example: about axis 2, clockwise takes (1, 0, z) to (0, 1, z).
            return clockwise ? glm::ivec3(g.x, -g.z, g.y) : glm::ivec3(g.x, g.z, -g.y);
        case 1:
            return clockwise ? glm::ivec3(g.z, g.y, -g.x) : glm::ivec3(-g.z, g.y, g.x);
        default:
            return clockwise ? glm::ivec3(-g.y, g.x, g.z) : glm::ivec3(g.y, -g.x, g.z);
    }
}
