// SPDX-License-Identifier: GPL-3.0-or-later
// The window-free twins: palette walk, patterns, camera, floor shading, the lattice table.

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "cube/cube_math.h"

namespace {

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

TEST(CubeMath, ColourWalksThePaletteOneEntryPerSecond) {
    struct Case {
        glm::vec3 color;
        float time;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {{1, 1, 1}, 0.0f, {1, 1, 1}},           // white stays white at 0
        {{1, 1, 1}, 1.0f, {1, 0, 0}},           // white -> red after a second
        {{1, 0, 0}, 0.5f, {1, 0.25f, 0}},       // halfway from red to orange
        {{0.2f, 0.2f, 0.2f}, 0.0f, {1, 0, 0}},  // grey: red, blue, green equally near; red first
        {{0.2f, 0.2f, 0.2f}, 2.0f, {0, 0, 1}},  // ... two steps on: blue
        {{0, 0, 1}, 6.0f, {0, 0, 1}},           // full cycle after 6 s
        {{-2, -2, -2}, 0.0f, {1, 0, 0}},        // nothing nearer than 1.0: index 0
    };
    for (const Case& c : cases) expectNear(rotateColor(c.color, c.time), c.expected, 1e-5f);
}

TEST(CubeMath, PatternRotatesTheIncomingColourOneMoreStep) {
    const glm::vec3 p(0.3f, -0.7f, 1.1f);
    // At 0 a white face shows sparkle; at 1 the vertex stage gives red and the pattern is fire.
    expectNear(applyPattern(rotateColor({1, 1, 1}, 0.0f), p, 0.0f), facePattern(5, p, 0.0f), 1e-6f);
    expectNear(applyPattern(rotateColor({1, 1, 1}, 1.0f), p, 1.0f), facePattern(1, p, 1.0f), 1e-6f);
    const glm::vec3 half = applyPattern({1, 0, 0}, p, 0.5f);  // between rings and fire
    expectNear(half, glm::mix(facePattern(0, p, 0.5f), facePattern(1, p, 0.5f), 0.5f), 1e-5f);
}

TEST(CubeMath, OrbitStaysBetweenRadius4And12AboveTheMinimumHeight) {
    expectNear(orbitCameraPosition(0.0f, 2.0f), {8.0f, 3.0f, 0.0f}, 1e-6f);
    for (float a = 0.0f; a < 200.0f; a += 0.05f) {
        const glm::vec3 p = orbitCameraPosition(a, 2.0f);
        const float radius = glm::length(glm::vec2(p.x, p.z));
        EXPECT_GE(radius, 4.0f - 1e-4f);
        EXPECT_LE(radius, 12.0f + 1e-4f);
        EXPECT_GE(p.y, 2.0f);
        EXPECT_LE(p.y, 15.0f + 1e-4f);
        const glm::vec3 up = orbitUpVector(p);
        EXPECT_NEAR(glm::dot(up, glm::normalize(p)), 0.0f, 1e-5f);
        EXPECT_GT(up.y, 0.0f);
    }
    expectNear(orbitUpVector(pongCameraPosition), pongCameraUp, 1e-6f);
}

TEST(CubeMath, FloorIsSeventyPercentOpaqueInsideAndFadesAtTheRim) {
    struct Case {
        glm::vec2 uv;
        float alpha;
    };
    for (Case c : {Case{{0.5f, 0.5f}, 0.7f},
                   {{0.5f, 0.85f}, 0.7f},
                   {{0.5f, 1.0f}, 0.0f},
                   {{0.0f, 0.0f}, 0.0f},
                   {{1.0f, 1.0f}, 0.0f},
                   {{0.5f, 0.925f}, 0.35f}})
        EXPECT_NEAR(floorAlpha(c.uv), c.alpha, 1e-5f) << c.uv.x << "," << c.uv.y;
    const glm::vec3 up(0, 1, 0);
    EXPECT_NEAR(floorFresnel(up, up), 0.2f, 1e-6f);
    EXPECT_NEAR(0.8f + 0.4f * floorFresnel(up, up), 0.88f, 1e-6f);
    EXPECT_NEAR(floorFresnel(up, {1, 0, 0}), 0.8f, 1e-6f);  // grazing view
}

TEST(CubeMath, FloorGridLinesAreFivePercentDarker) {
    // Unlit, seen from far above: the colour is the base times constants; pairs share
    // uv.x + uv.y, so the wave term is the same on both sides.
    SceneLights dark = buildSceneLights(1.0f);
    for (Light& light : dark) light.color = glm::vec3(0.0f);
    const glm::vec3 eye(0.0f, 1e6f, 0.0f);
    struct Case {
        glm::vec2 first, second;
        float ratio;  // first / second
    };
    const Case cases[] = {
        {{0.4001f, 0.55f}, {0.45f, 0.5001f}, 0.95f},  // 0.0005 past the line at 0.4
        {{0.3f, 1.0f}, {0.65f, 0.65f}, 0.95f},        // the far edge counts as a line
        {{0.4021f, 0.55f}, {0.45f, 0.5021f}, 1.0f},   // 0.0021 past: outside the line
    };
    for (const Case& c : cases) {
        const glm::vec4 a = shadeFloorFragment(c.first, glm::vec3(0.0f), eye, dark, 1.0f);
        const glm::vec4 b = shadeFloorFragment(c.second, glm::vec3(0.0f), eye, dark, 1.0f);
        EXPECT_NEAR(a.b / b.b, c.ratio, 1e-4f) << c.first.x << "," << c.first.y;
    }
}

TEST(CubeMath, GridTableMatchesTheQuarterTurnRotation) {
    for (int axis = 0; axis < 3; ++axis) {
        for (bool clockwise : {true, false}) {
            glm::vec3 unit(0.0f);
            unit[axis] = 1.0f;
            const glm::mat4 turn =
                glm::rotate(glm::mat4(1.0f), glm::radians(clockwise ? 90.0f : -90.0f), unit);
            for (int x = -1; x <= 1; ++x)
                for (int y = -1; y <= 1; ++y)
                    for (int z = -1; z <= 1; ++z) {
                        const glm::vec3 rotated = turn * glm::vec4(x, y, z, 1.0f);
                        EXPECT_EQ(turnGridCoordinates({x, y, z}, axis, clockwise),
                                  glm::ivec3(glm::round(rotated)))
                            << axis << clockwise << " " << x << y << z;
                    }
        }
    }
}

}  // namespace
