// SPDX-License-Identifier: GPL-3.0-or-later
// The C++ twin of the grid shaders against the numbers the design gives.

#include <gtest/gtest.h>
#include <cmath>

#include "visualizer/effects/effects.h"
#include "visualizer/twin/grid_math.h"

namespace {

// Uses 3.14159 rather than π; the strip checks below allow 0.01.
constexpr float kTwoPi = 2.0f * 3.14159f;

TEST(GridPatterns, CheckerYieldsOnlyZeroAndOneOnTenUnitSquares) {
    for (float t : {0.0f, 3.7f, 20.0f}) {
        for (int x = -160; x <= 160; x += 7) {
            for (int y = -100; y <= 100; y += 5) {
                // Sampled every 7 units in x and 5 in y, at three times.
                const float v = checkerPattern(glm::vec2(x, y), t);
                ASSERT_TRUE(v == 0.0f || v == 1.0f) << x << "," << y << " t " << t;
            }
        }
    }
    // Unturned board: neighbouring squares alternate, also across the negative axes.
    EXPECT_EQ(checkerPattern({5, 5}, 0), 0.0f);
    EXPECT_EQ(checkerPattern({15, 5}, 0), 1.0f);
    // x = −5 lies in square −1, so the squares alternate across zero rather than mirror.
    EXPECT_EQ(checkerPattern({-5, 5}, 0), 1.0f);
    EXPECT_EQ(checkerPattern({-5, -5}, 0), 0.0f);
}

TEST(GridPatterns, NumbersSelectThePatternAndOthersFallBack) {
    const glm::vec2 pos(37.0f, -21.0f);
    const float t = 4.5f;
    // 0 to 3 select plasma, spiral, checker and wave; any other number returns the last argument
    // unchanged.
    EXPECT_EQ(patternByNumber(0, pos, t, 9.0f), plasmaPattern(pos, t));
    EXPECT_EQ(patternByNumber(1, pos, t, 9.0f), spiralPattern(pos, t));
    EXPECT_EQ(patternByNumber(2, pos, t, 9.0f), checkerPattern(pos, t));
    EXPECT_EQ(patternByNumber(3, pos, t, 9.0f), wavePattern(pos, t));
    EXPECT_EQ(patternByNumber(4, pos, t, 9.0f), 9.0f);
    EXPECT_EQ(patternByNumber(-1, pos, t, 9.0f), 9.0f);
}

TEST(PatternCycle, PhasesOfTheTimeline) {
    struct Case {
        float time;
        int index;
        float transition;
    };
    // Cycles run on effectTime = time − 12, held at 0 before 12 s, and last 12 s each, fading over
    // their last 2 s: 23 s is effectTime 11, one second into the fade, so 0.5; 95 s is effectTime
    // 83 = 6 × 12 + 11, index 6, halfway through its fade.
    for (Case c : {Case{0, 0, 0},
                   {11.9f, 0, 0},
                   {12, 0, 0},
                   {22, 0, 0},
                   {23, 0, 0.5f},
                   {24, 1, 0},
                   {36, 2, 0},
                   {47, 2, 0.5f},
                   {48, 3, 0},
                   {60, 4, 0},
                   {95, 6, 0.5f}}) {
        const PatternCycle cycle = patternCycleAt(c.time);
        EXPECT_EQ(cycle.effectIndex, c.index) << c.time;
        EXPECT_NEAR(cycle.transitionProgress, c.transition, 1e-4f) << c.time;
    }
}

TEST(PatternCycle, CurrentAndNextPatternOfEachCycle) {
    const glm::vec2 pos(-43.0f, 61.0f);
    struct Case {
        float time;
        float current, next;  // effectTime = time - 12
    };
    // Before 12 s the patterns are taken at effectTime 0; at 59 s and at 83 s the current pattern
    // is wave and the next is plasma.
    for (Case c : {Case{5, plasmaPattern(pos, 0), spiralPattern(pos, 0)},
                   {23, plasmaPattern(pos, 11), spiralPattern(pos, 11)},
                   {35, spiralPattern(pos, 23), checkerPattern(pos, 23)},
                   {47, checkerPattern(pos, 35), wavePattern(pos, 35)},
                   {59, wavePattern(pos, 47), plasmaPattern(pos, 47)},
                   {83, wavePattern(pos, 71), plasmaPattern(pos, 71)}}) {
        EXPECT_FLOAT_EQ(currentCycleValue(pos, c.time), c.current) << c.time;
        const float t = patternCycleAt(c.time).transitionProgress;
        // The cross-fade is the linear mix current + (next − current) × transitionProgress.
        EXPECT_NEAR(crossFadedCycleValue(pos, c.time), c.current + (c.next - c.current) * t, 1e-6f)
            << c.time;
    }
}

TEST(PatternCycle, HeightsPulseOnlyFromTheSecondCycle) {
    // Before the second cycle begins at 24 s, a pattern value gives no height.
    EXPECT_EQ(patternHeight(0.8f, 5.0f), 0.0f);
    EXPECT_EQ(patternHeight(0.8f, 23.9f), 0.0f);
    struct Case {
        float time;
    };
    for (Case c : {Case{24.0f}, {24.7f}, {40.0f}, {70.0f}}) {
        const float effectTime = c.time - 12.0f;
        // From 24 s the height is value × 5 × (0.5 + 0.5 sin(2 effectTime)), so 0.8 swings between
        // 0 and 4.
        EXPECT_NEAR(patternHeight(0.8f, c.time),
                    0.8f * 5 * (0.5f + 0.5f * std::sin(2 * effectTime)), 1e-5f);
    }
}

TEST(RainIn, EveryPixelFallsFromItsRangeAndLandsByTwelve) {
    // Every pixel index is checked: a delay under 2 s plus a fall of at most 10 s lands each one
    // by 12 s.
    for (int i = 0; i < GRID_PIXELS; ++i) {
        const RainIn r = rainInFor(static_cast<float>(i));
        ASSERT_GE(r.delay, 0.0f);
        ASSERT_LT(r.delay, 2.0f);
        ASSERT_GE(r.duration, 5.0f);
        ASSERT_LE(r.duration, 10.0f);
        ASSERT_LE(r.startZ, -200.0f);
        ASSERT_GE(r.startZ, -500.0f);
        // Exact equality: progress reaches 1 precisely at 12 s.
        ASSERT_EQ(rainEasedProgress(r, 12.0f), 1.0f) << i;
    }
}

TEST(RainIn, StartsFiftyUnitsAwayAtItsStartDepthAndEndsOnTheGrid) {
    for (int i : {0, 1, 321, 31999, 63999}) {
        // Pixel i's corner one unit right of its cell origin, at depth 0.
        const glm::vec3 corner(i % 320 + 1.0f, i / 320 + 0.0f, 0.0f);
        const glm::vec3 start = rainInPosition(corner, static_cast<float>(i), 0.0f);
        EXPECT_NEAR(glm::length(glm::vec2(start) - glm::vec2(corner)), 50.0f, 1e-3f) << i;
        EXPECT_FLOAT_EQ(start.z, rainInFor(static_cast<float>(i)).startZ) << i;
        const glm::vec3 landed = rainInPosition(corner, static_cast<float>(i), 12.0f);
        // Exact: a landed pixel sits on its corner with no float residue.
        EXPECT_EQ(landed, corner) << i;
    }
}

TEST(RainIn, LatestPixelLandsExactlyAtTwelve) {
    // The latest start and the longest fall: delay 2, duration 10, ending at 12 s.
    const RainIn latest{2.0f, 10.0f, -500.0f, 1.2f};
    EXPECT_LT(rainEasedProgress(latest, 11.99f), 1.0f);
    EXPECT_EQ(rainEasedProgress(latest, 12.0f), 1.0f);
    // At its own delay the fall has not begun.
    EXPECT_EQ(rainEasedProgress(latest, 2.0f), 0.0f);
    const RainIn earliest{0.0f, 5.0f, -200.0f, 1.0f};
    // The earliest pixel is already moving at 0.1 s.
    EXPECT_GT(rainEasedProgress(earliest, 0.1f), 0.0f);
}

TEST(Strip, GridEdgesMeetAtTheTipAndQuarterColumnsAtTheCrossing) {
    struct Case {
        float column;
        float x, y;
    };
    // Columns 0 and 320 meet at the tip (260, 100), columns 80 and 240 cross at the centre (160,
    // 100), and column 160 sits at (60, 100).
    for (Case c :
         {Case{0, 260, 100}, {320, 260, 100}, {80, 160, 100}, {240, 160, 100}, {160, 60, 100}}) {
        // Column c becomes the parameter 2π c / 320; v = 0 is the strip's centre line.
        const glm::vec3 p = stripPoint(kTwoPi * c.column / 320.0f, 0.0f);
        EXPECT_NEAR(p.x, c.x, 1e-2f) << c.column;
        EXPECT_NEAR(p.y, c.y, 1e-2f) << c.column;
    }
    // Across the band the strip twists: v moves the point off the centre line.
    EXPECT_GT(glm::length(stripPoint(1.0f, 0.5f) - stripPoint(1.0f, 0.0f)), 10.0f);
}

TEST(FlightCamera, SitsOnTheCentreLineAndLooksAheadOfItself) {
    for (float time : {38.0f, 41.3f, 50.0f, 60.0f}) {
        const glm::mat4 view = flightView(time, 22.0f);
        // The flight parameter starts at 38 s and advances 0.5 per second.
        const float cT = (time - 38.0f) * 0.5f;
        const glm::vec4 eye = view * glm::vec4(stripPoint(cT, 0.0f), 1.0f);
        // The eye lies on the centre line, so its point maps to the view's origin.
        EXPECT_NEAR(glm::length(glm::vec3(eye)), 0.0f, 1e-3f) << time;
        const glm::vec3 look = stripPoint(cT + 0.6f, 0.0f);
        // The look point lies 0.6 further along, pulled 80 % of the way toward the grid centre at
        // its own depth.
        const glm::vec3 target = look + (glm::vec3(160, 100, look.z) - look) * 0.8f;
        const glm::vec4 ahead = view * glm::vec4(target, 1.0f);
        EXPECT_LT(ahead.z, 0.0f) << time;  // straight in front of a right-handed camera
        EXPECT_NEAR(ahead.x, 0.0f, 1e-3f);
        EXPECT_NEAR(ahead.y, 0.0f, 1e-3f);
        const glm::mat3 rotation(view);
        // R Rᵀ with a unit diagonal shows that the view's rotation keeps lengths.
        const glm::mat3 identity = rotation * glm::transpose(rotation);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(identity[k][k], 1.0f, 1e-4f);
    }
}

TEST(SwoopCamera, RestsAboveTheCentreAndDivesInTheLastTwoSeconds) {
    // The base camera distance, 100 / tan(22.5°).
    const float z = 241.42136f;
    // At each of these times the eye rests at (160, 100, z).
    for (float time : {0.0f, 5.0f, 10.0f, 12.0f, 21.9f, 30.0f}) {
        EXPECT_NEAR(glm::length(swoopCameraEye(time, 1.0f, z) - glm::vec3(160, 100, z)), 0.0f,
                    1e-3f)
            << time;
    }
    // Midway through the swoop w = 1: a tenth of the distance plus the shake.
    const float p = 0.5f;
    const glm::vec3 deepest(160 + 50 * (0.5f * std::sin(30 * p) + 0.3f * std::cos(20 * p)),
                            100 + 50 * (0.4f * std::cos(25 * p) + 0.2f * std::sin(15 * p)),
                            0.1f * z + 50 * (0.3f * std::sin(35 * p) + 0.4f * std::cos(40 * p)));
    // 11, 23 and 35 s are the midpoints of the spans 10–12, 22–24 and 34–36 s, the last two
    // seconds of each 12 s.
    for (float time : {11.0f, 23.0f, 35.0f}) {
        const glm::vec3 eye = swoopCameraEye(time, 1.0f, z);
        EXPECT_NEAR(glm::length(eye - deepest), 0.0f, 2e-2f) << time;
    }
    // The music's energy scales numerator and denominator alike.
    for (float time : {10.5f, 11.0f, 22.7f, 47.1f}) {
        // Energies 0.2 and 1.0 give the same eye.
        EXPECT_NEAR(glm::length(swoopCameraEye(time, 0.2f, z) - swoopCameraEye(time, 1.0f, z)),
                    0.0f, 1e-3f);
    }
    // Half a second into the dive the eye is already below its resting height.
    EXPECT_LT(swoopCameraEye(10.5f, 1.0f, z).z, z);
}

TEST(SwoopCamera, LayersStartWithTheSecondCycle) {
    EXPECT_LT(gridCycleCount(23.99f, 1.0f), 1.0f);
    // The count reaches exactly 1 at 24 s, at either energy.
    EXPECT_EQ(gridCycleCount(24.0f, 1.0f), 1.0f);
    EXPECT_EQ(gridCycleCount(24.0f, 0.2f), 1.0f);
}

// A grid pixel far from the grid centre, after landing.
RainUniforms settledGrid(float time) {
    // All other uniforms keep their defaults; every pixel has landed by 12 s, before any time used
    // below.
    RainUniforms u;
    u.time = time;
    return u;
}

TEST(RainVertex, WithoutEffectsAGridPixelShowsTheCurrentPatternEvenWhileCrossFading) {
    // Corner (200, 150) is world (40, 50) relative to the grid centre (160, 100).
    const glm::vec3 corner(200, 150, 0);
    const glm::vec2 world(40, 50);
    for (float time : {13.0f, 23.0f, 47.5f}) {
        const RainVertexOutput out = rainInVertex(settledGrid(time), corner, 48200.0f);
        // At 23 s and 47.5 s the cycle is mid-fade, yet the plain grid shows only the current
        // pattern.
        EXPECT_FLOAT_EQ(out.patternValue, currentCycleValue(world, time)) << time;
        EXPECT_EQ(out.effectBlend, 0.0f);
    }
    // A snowflake (effectType >= 0) takes its own pattern at the unshifted clock.
    RainUniforms flake = settledGrid(23.0f);
    flake.effectType = 1;
    // The spiral is taken at 23 s, not at effectTime 11.
    EXPECT_FLOAT_EQ(rainInVertex(flake, corner, 7.0f).patternValue, spiralPattern(world, 23.0f));
    flake.effectType = 5;
    // Type 5 selects no pattern, so the flake falls back to the cross-faded cycle.
    EXPECT_FLOAT_EQ(rainInVertex(flake, corner, 7.0f).patternValue,
                    crossFadedCycleValue(world, 23.0f));
}

TEST(RainVertex, EffectsBlendByWeightAndTheStrongestSetsTheColour) {
    const glm::vec3 corner(200, 150, 0);  // world (40, 50)
    const float time = 14.0f;
    struct Case {
        std::vector<ShaderEffect> effects;
        float pattern, blend;
    };
    const float spiral = spiralPattern({40, 50}, time), wave = wavePattern({40, 50}, time);
    // The weights match blend × (1 − distance / radius): distance 10 at radius 10 gives 0, and 0.8
    // × (1 − 10/20) = 0.4. With two effects, weights 0.4 and 0.5 average the patterns over 0.9,
    // and the blend is the larger weight. Type 7 selects no pattern and adds 0.
    const Case cases[] = {
        {{{{40, 60}, 10, 1, 1.0f}},
         currentCycleValue({40, 50}, time),
         0.0f},  // exactly at the radius
        {{{{40, 60}, 20, 1, 0.8f}}, spiral, 0.4f},
        {{{{40, 60}, 20, 1, 0.8f}, {{40, 50}, 30, 3, 0.5f}},
         (spiral * 0.4f + wave * 0.5f) / 0.9f,
         0.5f},
        {{{{40, 50}, 30, 7, 1.0f}}, 0.0f, 1.0f},  // unknown pattern counts as 0
    };
    for (const Case& c : cases) {
        RainUniforms u = settledGrid(time);
        u.effects = c.effects;
        const RainVertexOutput out = rainInVertex(u, corner, 48200.0f);
        EXPECT_NEAR(out.patternValue, c.pattern, 1e-5f);
        EXPECT_NEAR(out.effectBlend, c.blend, 1e-6f);
    }
}

TEST(RainVertex, OnlySixteenEffectsCount) {
    RainUniforms u = settledGrid(14.0f);
    // Sixteen effects far from the pixel fill every slot.
    u.effects.assign(16, ShaderEffect{{-100, -90}, 5, 1, 1.0f});
    u.effects.push_back(ShaderEffect{{40, 50}, 30, 3, 1.0f});  // the 17th covers the pixel
    const RainVertexOutput out = rainInVertex(u, {200, 150, 0}, 48200.0f);
    // The seventeenth effect covers the pixel yet adds nothing.
    EXPECT_EQ(out.effectBlend, 0.0f);
}

TEST(RainVertex, AfterTheFlightBeginsViewAndModelNoLongerMatter) {
    RainUniforms u = settledGrid(40.0f);
    // (40 − 22) / 12, the value the frame uploads at 40 s.
    u.morphProgress = 18.0f / 12.0f;
    const glm::vec4 before = rainInVertex(u, {200, 150, 0}, 48200.0f).clipPosition;
    u.view = glm::mat4(2.0f);
    u.model[3] = glm::vec4(5, 5, 5, 1);
    EXPECT_EQ(rainInVertex(u, {200, 150, 0}, 48200.0f).clipPosition, before);
    // morphProgress stays 1.5 here, so the clock decides whether the view applies.
    u.time = 30.0f;  // during the morph the frame's camera still applies
    const glm::vec4 morphing = rainInVertex(u, {200, 150, 0}, 48200.0f).clipPosition;
    u.view = glm::mat4(1.0f);
    EXPECT_NE(rainInVertex(u, {200, 150, 0}, 48200.0f).clipPosition, morphing);
}

TEST(Palette, StartsDeepBlueAndClosesTheRing) {
    // Pattern value 0 maps to (0, 0, 0.5).
    EXPECT_EQ(plasmaColor(0.0f), glm::vec3(0.0f, 0.0f, 0.5f));
    // Pattern value 0 before 12 s: deep blue times brightness, then scanline, glow, flicker.
    const float time = 0.0f, screenY = 0.0f, brightness = 0.8f;
    // The scanline and glow factors the test expects at screen row 0 and time 0.
    const float scanline = 0.5f, glow = 0.9f;
    const glm::vec3 expected = glm::vec3(0, 0, 0.5f) * brightness * (1 - 0.1f * scanline) * glow;
    EXPECT_NEAR(glm::length(gridFragmentColor(0.0f, 0.0f, brightness, screenY, time) - expected),
                0.0f, 1e-6f);
    // Sampled every 0.37 from 0 to 40; each channel stays within [0, 1].
    for (float t = 0.0f; t < 40.0f; t += 0.37f) {
        const glm::vec3 c = plasmaColor(t);
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(c[k], 0.0f);
            ASSERT_LE(c[k], 1.0f);
        }
    }
}

}  // namespace
