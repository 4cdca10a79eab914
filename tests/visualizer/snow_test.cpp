// SPDX-License-Identifier: GPL-3.0-or-later
// Snow flakes and snowflake effects: draw order, falling, landing, respawn and ageing.

#include <gtest/gtest.h>
#include <cmath>
#include <random>

#include "visualizer/effects/effects.h"

namespace {

// This state is shared by all snow tests, and each test sets the clock, rng and lists it reads.
GridState grid;  // the state the steps under test change

constexpr float kTwoPi = 6.28318530718f;

// A new distribution per call lets the replay produce the spawn's values one draw at a time.
float draw(std::mt19937& engine, float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(engine);
}

// The test flake has size 2, spin 1, spinSpeed 4, alpha 0.8 and pattern 2, and it has not landed.
SnowParticle fallingFlake(float x, float y, float z, float speed) {
    SnowParticle flake{};
    flake.x = x, flake.y = y, flake.z = z, flake.size = 2.0f, flake.speed = speed;
    flake.spin = 1.0f, flake.spinSpeed = 4.0f, flake.alpha = 0.8f, flake.effectType = 2;
    return flake;
}

TEST(Snow, SpawnDrawsFromTheGridRngInTheListedOrder) {
    grid.rng.seed(77);
    // This copy keeps the engine state from before spawning. Replaying the same draws in the same
    // order must reproduce every field exactly.
    std::mt19937 replay = grid.rng;
    initSnowParticles(grid);
    ASSERT_EQ(grid.snowParticles.size(), 100u);
    for (const SnowParticle& flake : grid.snowParticles) {
        // The position is polar: an angle of 0..2π and a radius of 0..200 around (160, 100), with
        // cos and sin taken in double and then cast to float.
        const float theta = draw(replay, 0.0f, kTwoPi);
        const float r = draw(replay, 0.0f, 200.0f);
        EXPECT_EQ(flake.x, static_cast<float>(r * std::cos(static_cast<double>(theta)) + 160.0));
        EXPECT_EQ(flake.y, static_cast<float>(r * std::sin(static_cast<double>(theta)) + 100.0));
        EXPECT_EQ(flake.z, draw(replay, 200.0f, 300.0f));
        EXPECT_EQ(flake.size, draw(replay, 1.0f, 5.0f));
        EXPECT_EQ(flake.speed, draw(replay, 30.0f, 60.0f));
        EXPECT_EQ(flake.spin, draw(replay, 0.0f, kTwoPi));
        // spinSpeed is a 30..60 draw scaled by 0.1, so the comparison allows float rounding.
        EXPECT_FLOAT_EQ(flake.spinSpeed, draw(replay, 30.0f, 60.0f) * 0.1f);
        EXPECT_EQ(flake.effectType, std::uniform_int_distribution<int>(0, 3)(replay));
        EXPECT_EQ(flake.alpha, 0.8f);
        EXPECT_FALSE(flake.landed);
        EXPECT_EQ(flake.landTime, 0.0f);
    }
    // Equal next outputs prove the spawn used exactly 8 draws per flake and no more.
    EXPECT_EQ(grid.rng(), replay()) << "no draws beyond the listed ones";
}

TEST(Snow, InitialisationReplacesEarlierFlakes) {
    grid.snowParticles.assign(150, SnowParticle{});
    initSnowParticles(grid);
    EXPECT_EQ(grid.snowParticles.size(), 100u);
}

TEST(Snow, FallingFlakeDriftsSpinsAndLandsBelowZero) {
    struct Case {
        float z, speed;
        bool lands;
    };
    // At a 0.016 s step, z 0.5 at speed 40 falls 0.64 to -0.14 and lands. z 1.0 falls to 0.36 and
    // z 0.7 to 0.06, both still above zero, and 250 at speed 60 falls to 249.04.
    for (Case c : {Case{0.5f, 40.0f, true},
                   {1.0f, 40.0f, false},
                   {0.7f, 40.0f, false},
                   {250.0f, 60.0f, false}}) {
        grid.time = 20.0f;
        grid.snowflakeEffects.clear();
        grid.snowParticles = {fallingFlake(150.0f, 90.0f, c.z, c.speed)};
        updateSnowParticles(grid);
        const SnowParticle& flake = grid.snowParticles[0];
        const double phase = 20.0 * 0.5 + 1.0;  // clock * 0.5 + spin before the frame
        // The drift has amplitude 0.2, using sin for x and cos for y of the phase 11.
        EXPECT_FLOAT_EQ(flake.x, static_cast<float>(150.0 + 0.2 * std::sin(phase))) << c.z;
        EXPECT_FLOAT_EQ(flake.y, static_cast<float>(90.0 + 0.2 * std::cos(phase))) << c.z;
        EXPECT_FLOAT_EQ(flake.z, c.z - 0.016f * c.speed) << c.z;
        EXPECT_FLOAT_EQ(flake.spin, 1.0f + 0.016f * 4.0f) << c.z;
        EXPECT_EQ(flake.landed, c.lands) << c.z;
        ASSERT_EQ(grid.snowflakeEffects.size(), c.lands ? 1u : 0u) << c.z;
        if (!c.lands) continue;
        EXPECT_EQ(flake.landTime, 20.0f);
        const SnowflakeEffect& effect = grid.snowflakeEffects[0];
        // The effect is placed relative to the grid centre (160, 100), with radius 60, blend 1,
        // the flake's pattern and the landing time as its start.
        EXPECT_FLOAT_EQ(effect.position.x, flake.x - 160.0f);
        EXPECT_FLOAT_EQ(effect.position.y, flake.y - 100.0f);
        EXPECT_EQ(effect.radius, 60.0f);
        EXPECT_EQ(effect.blend, 1.0f);
        EXPECT_EQ(effect.effectType, 2);
        EXPECT_EQ(effect.startTime, 20.0f);
    }
}

TEST(Snow, LandedFlakeStaysPutUntilMoreThanFiveSecondsHavePassed) {
    SnowParticle landed = fallingFlake(100.0f, 50.0f, -0.1f, 45.0f);
    landed.landed = true, landed.landTime = 10.0f, landed.size = 4.5f, landed.spinSpeed = 5.5f;
    grid.snowflakeEffects.clear();
    // These times are 0.5 s and exactly 5 s after landing. Neither is more than 5 s, so the flake
    // stays put.
    for (float now : {10.5f, 15.0f}) {
        grid.time = now;
        grid.snowParticles = {landed};
        updateSnowParticles(grid);
        EXPECT_TRUE(grid.snowParticles[0].landed) << now;
        EXPECT_EQ(grid.snowParticles[0].x, 100.0f) << now;
        EXPECT_EQ(grid.snowParticles[0].z, -0.1f) << now;
    }
    EXPECT_TRUE(grid.snowflakeEffects.empty()) << "a lying flake leaves no second effect";
}

TEST(Snow, RespawnRedrawsPlaceHeightSpinAndPatternButKeepsSizeAndSpeed) {
    SnowParticle landed = fallingFlake(100.0f, 50.0f, -0.1f, 45.0f);
    landed.landed = true, landed.landTime = 10.0f, landed.size = 4.5f, landed.spinSpeed = 5.5f;
    grid.snowParticles = {landed};
    // This is 5.25 s after landing, more than 5 s, so the flake respawns.
    grid.time = 15.25f;
    grid.rng.seed(5);
    std::mt19937 replay = grid.rng;
    updateSnowParticles(grid);
    const SnowParticle& flake = grid.snowParticles[0];
    // The respawn redraws, in this order, angle, radius, height, spin and pattern: five draws.
    // Size, speed, spinSpeed, alpha and landTime are kept.
    const float theta = draw(replay, 0.0f, kTwoPi);
    const float r = draw(replay, 0.0f, 200.0f);
    EXPECT_EQ(flake.x, static_cast<float>(r * std::cos(static_cast<double>(theta)) + 160.0));
    EXPECT_EQ(flake.y, static_cast<float>(r * std::sin(static_cast<double>(theta)) + 100.0));
    EXPECT_EQ(flake.z, draw(replay, 200.0f, 300.0f));
    EXPECT_FALSE(flake.landed);
    EXPECT_EQ(flake.spin, draw(replay, 0.0f, kTwoPi));
    EXPECT_EQ(flake.effectType, std::uniform_int_distribution<int>(0, 3)(replay));
    EXPECT_EQ(grid.rng(), replay());
    EXPECT_EQ(flake.size, 4.5f);
    EXPECT_EQ(flake.speed, 45.0f);
    EXPECT_EQ(flake.spinSpeed, 5.5f);
    EXPECT_EQ(flake.alpha, 0.8f);
    EXPECT_EQ(flake.landTime, 10.0f);
}

TEST(Snow, EffectsShrinkAndFadeOverFiveSecondsWhateverTheirCreatorGave) {
    struct Case {
        float age;
        bool listed;
        float blend, radius;
    };
    // The effect is created with radius 90 and blend 2, but the update rewrites both from age
    // alone: blend = 1 - age / 5 and radius = 60 - 6 * age. At 2.5 s that gives 0.5 and 45.
    // Exactly 5 s is kept, and 5.0625 s is removed.
    const Case cases[] = {{0.0f, true, 1.0f, 60.0f},
                          {2.5f, true, 0.5f, 45.0f},
                          {5.0f, true, 0.0f, 30.0f},
                          {5.0625f, false, 0, 0}};
    for (const Case& c : cases) {
        grid.time = 40.0f;
        // The start time is 40 - age; 5.0625 is exactly representable, so the age is exact.
        grid.snowflakeEffects = {{glm::vec2(3.0f, -4.0f), 90.0f, 1, 2.0f, 40.0f - c.age}};
        updateSnowflakeEffects(grid);
        ASSERT_EQ(grid.snowflakeEffects.size(), c.listed ? 1u : 0u) << c.age;
        if (!c.listed) continue;
        EXPECT_FLOAT_EQ(grid.snowflakeEffects[0].blend, c.blend) << c.age;
        EXPECT_FLOAT_EQ(grid.snowflakeEffects[0].radius, c.radius) << c.age;
        EXPECT_EQ(grid.snowflakeEffects[0].position, glm::vec2(3.0f, -4.0f));
        EXPECT_EQ(grid.snowflakeEffects[0].effectType, 1);
    }
}

TEST(Snow, RemovalFromAnywhereKeepsTheOthersInOrder) {
    grid.time = 40.0f;
    // The ages are 10, 4, 6, 3, 20, 1 and 4.5. The effects at indices 0, 2 and 4 are older than 5
    // s and go, which leaves 1, 3, 5 and 6 in their original order.
    const float starts[] = {30.0f, 36.0f, 34.0f, 37.0f, 20.0f, 39.0f, 35.5f};
    grid.snowflakeEffects.clear();
    for (int i = 0; i < 7; ++i)
        grid.snowflakeEffects.push_back(
            {glm::vec2(static_cast<float>(i), 0.0f), 60.0f, 0, 1.0f, starts[i]});
    updateSnowflakeEffects(grid);
    std::vector<float> kept;
    for (const SnowflakeEffect& e : grid.snowflakeEffects) kept.push_back(e.position.x);
    EXPECT_EQ(kept, (std::vector<float>{1, 3, 5, 6}));
}

}  // namespace
