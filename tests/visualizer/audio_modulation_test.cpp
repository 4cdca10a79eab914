// SPDX-License-Identifier: GPL-3.0-or-later
// The tick's audio step and the beat reaction, on the effect, snow and layer lists.

#include <gtest/gtest.h>
#include <cstdlib>

#include "common/audio_levels.h"
#include "common/globals.h"
#include "visualizer/effects/effects.h"
#include "visualizer/visualizer.h"

namespace {

struct Levels {
    float energy, bass, mid, treble;
};

class AudioModulation : public ::testing::Test {
  protected:
    void SetUp() override {
        snowflakeEffects.clear();
        snowParticles.clear();
        layerPixels.assign(GRID_PIXELS, LayerPixel{0.0f, 0.0f, 0.0f});
        globalTime = 3.5f;
    }
    void TearDown() override { setLevels({0, 0, 0, 0}); }
    static void setLevels(Levels l) {
        audio_energy_level = l.energy;
        audio_bass_intensity = l.bass;
        audio_mid_intensity = l.mid;
        audio_treble_intensity = l.treble;
    }
    static SnowParticle flake(float size, float speed, bool landed) {
        SnowParticle p{};
        p.size = size;
        p.speed = speed;
        p.landed = landed;
        return p;
    }
};

TEST_F(AudioModulation, EnergySetsTheEffectTimeScale) {
    for (float energy : {0.0f, 0.5f, 1.0f}) {
        setLevels({energy, 0, 0, 0});
        applyAudioModulation();
        EXPECT_FLOAT_EQ(EFFECT_TIME_SCALE, 0.8f * energy + 0.2f);
    }
}

TEST_F(AudioModulation, StrongBassAppendsThreePlasmaPatchesAtRandPositions) {
    std::srand(77);
    int draws[6];
    for (int& d : draws) d = std::rand();
    std::srand(77);
    snowflakeEffects.push_back(SnowflakeEffect{});  // older effects stay first
    setLevels({0.3f, 0.8f, 0, 0});
    applyAudioModulation();
    ASSERT_EQ(snowflakeEffects.size(), 4u);
    for (int k = 0; k < 3; ++k) {
        const SnowflakeEffect& e = snowflakeEffects[1 + k];
        EXPECT_EQ(e.position.x, draws[2 * k + 1] % 320 - 160.0f);  // second draw is the column
        EXPECT_EQ(e.position.y, draws[2 * k] % 200 - 100.0f);
        EXPECT_FLOAT_EQ(e.radius, 1.3f * 60.0f);
        EXPECT_EQ(e.effectType, 0);
        EXPECT_FLOAT_EQ(e.blend, 0.8f);
        EXPECT_EQ(e.startTime, 3.5f);
    }
    setLevels({0.3f, 0.7f, 0, 0});  // the threshold itself is not strong
    applyAudioModulation();
    EXPECT_EQ(snowflakeEffects.size(), 4u);
}

TEST_F(AudioModulation, TrebleGrowsFallingFlakesUpToTheirCaps) {
    struct Case {
        float size, speed;
        bool landed;
        float grownSize, grownSpeed;
    };
    const float treble = 0.9f;
    const Case cases[] = {
        {2.0f, 20.0f, false, 2.0f * 1.45f, 20.0f * 1.27f},
        {4.0f, 50.0f, false, 5.0f, 60.0f},
        {2.0f, 20.0f, true, 2.0f, 20.0f},
    };
    for (const Case& c : cases) snowParticles.push_back(flake(c.size, c.speed, c.landed));
    setLevels({0, 0, 0, treble});
    applyAudioModulation();
    for (size_t i = 0; i < snowParticles.size(); ++i) {
        EXPECT_FLOAT_EQ(snowParticles[i].size, cases[i].grownSize) << i;
        EXPECT_FLOAT_EQ(snowParticles[i].speed, cases[i].grownSpeed) << i;
    }
    setLevels({0, 0, 0, 0.6f});
    applyAudioModulation();
    EXPECT_FLOAT_EQ(snowParticles[0].size, 2.0f * 1.45f);
}

TEST_F(AudioModulation, MidsLiftExactlyTheFourByFourLatticeUpToTen) {
    layerPixels[4 * 320 + 8].height = 9.9f;
    setLevels({0, 0, 0.6f, 0});
    applyAudioModulation();
    int lifted = 0;
    for (int i = 0; i < GRID_PIXELS; ++i) {
        const int x = i % 320, y = i / 320;
        const bool onLattice = x % 4 == 0 && y % 4 == 0;
        if (layerPixels[i].height != 0.0f) ++lifted;
        if (i == 4 * 320 + 8) {
            EXPECT_EQ(layerPixels[i].height, 10.0f);
        } else {
            ASSERT_FLOAT_EQ(layerPixels[i].height, onLattice ? 0.3f : 0.0f) << x << "," << y;
        }
    }
    EXPECT_EQ(lifted, 4000);
    // A short layer list is lifted only as far as it reaches.
    layerPixels.assign(1000, LayerPixel{0.0f, 0.0f, 0.0f});
    applyAudioModulation();
    EXPECT_EQ(layerPixels.size(), 1000u);
    EXPECT_FLOAT_EQ(layerPixels[316].height, 0.3f);  // row 0 is all it holds of the lattice
    EXPECT_EQ(layerPixels[640 + 4].height, 0.0f);
}

TEST_F(AudioModulation, BeatAddsAPatchOfRandomPatternAndFlakesUpToOneHundred) {
    std::srand(5);
    const int r1 = std::rand(), r2 = std::rand(), r3 = std::rand();
    std::srand(5);
    setLevels({0.5f, 0, 0, 0});
    addBeatReaction(0.6f);
    ASSERT_EQ(snowflakeEffects.size(), 1u);
    const SnowflakeEffect& e = snowflakeEffects[0];
    EXPECT_EQ(e.position, glm::vec2(r2 % 320 - 160, r1 % 200 - 100));
    EXPECT_FLOAT_EQ(e.radius, 1.6f * 60.0f);
    EXPECT_EQ(e.effectType, r3 % 4);
    EXPECT_FLOAT_EQ(e.blend, 0.6f);
    ASSERT_EQ(snowParticles.size(), 5u);
    for (const SnowParticle& p : snowParticles) {
        EXPECT_LE(glm::length(glm::vec2(p.x - 160, p.y - 100)), 200.0f);
        EXPECT_GE(p.z, 200.0f);
        EXPECT_LT(p.z, 300.0f);
        EXPECT_FLOAT_EQ(p.size, 1 + 4 * 0.6f);
        EXPECT_FLOAT_EQ(p.speed, 30 + 30 * 0.5f);
        EXPECT_FLOAT_EQ(p.alpha, 0.8f + 0.2f * 0.6f);
        EXPECT_GE(p.effectType, 0);
        EXPECT_LT(p.effectType, 4);
        EXPECT_FALSE(p.landed);
    }
    struct Case {
        size_t before, after;
    };
    for (Case c : {Case{98, 100}, {100, 100}, {94, 99}}) {
        snowParticles.assign(c.before, flake(1, 30, false));
        addBeatReaction(0.6f);
        EXPECT_EQ(snowParticles.size(), c.after) << c.before;
    }
}

}  // namespace
