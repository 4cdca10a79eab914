// SPDX-License-Identifier: GPL-3.0-or-later
// The tick's audio step and the beat reaction, on the effect, snow and layer lists.

#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

#include "visualizer/effects/effects.h"
#include "visualizer/visualizer.h"

namespace {

// The four audio levels a test wants on the frame, grouped so setLevels can copy them over in one
// call.
struct Levels {
    float energy, bass, mid, treble;
};

// Each test starts with empty effect and snow lists and a full layer list of zero-height pixels,
// so every count and height the tests check comes from the call under test alone.
class AudioModulation : public ::testing::Test {
  protected:
    void SetUp() override {
        grid.snowflakeEffects.clear();
        grid.snowParticles.clear();
        grid.layerPixels.assign(GRID_PIXELS, LayerPixel{0.0f, 0.0f, 0.0f});
        // A known time so startTime can be compared exactly against 3.5.
        grid.time = 3.5f;
    }
    void setLevels(Levels l) {
        frame.energy = l.energy;
        frame.bass = l.bass;
        frame.mid = l.mid;
        frame.treble = l.treble;
    }
    GridState grid;
    AudioFrame frame;
    // The particle is value-initialised first, so every field besides size, speed and landed
    // starts at zero.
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
        applyAudioModulation(grid, frame);
        // Energy 0 gives 0.2, 0.5 gives 0.6 and 1 gives 1.0, so the scale never drops below 0.2.
        EXPECT_FLOAT_EQ(grid.effectTimeScale, 0.8f * energy + 0.2f);
    }
}

TEST_F(AudioModulation, StrongBassAppendsThreePlasmaPatchesAtRandPositions) {
    // Six draws are recorded and the seed is reset, so the call consumes the same sequence: two
    // draws per patch, three patches.
    std::srand(77);
    int draws[6];
    for (int& d : draws) d = std::rand();
    std::srand(77);
    // A pre-existing effect checks that new patches are appended behind it rather than replacing
    // the list.
    grid.snowflakeEffects.push_back(SnowflakeEffect{});  // older effects stay first
    setLevels({0.3f, 0.8f, 0, 0});
    applyAudioModulation(grid, frame);
    ASSERT_EQ(grid.snowflakeEffects.size(), 4u);
    for (int k = 0; k < 3; ++k) {
        const SnowflakeEffect& e = grid.snowflakeEffects[1 + k];
        // The first draw of each pair gives the row and the second gives the column. Taking the
        // draw modulo 320 and subtracting 160 keeps x in -160..159, and y falls in -100..99 the
        // same way.
        EXPECT_EQ(e.position.x, draws[2 * k + 1] % 320 - 160.0f);  // second draw is the column
        EXPECT_EQ(e.position.y, draws[2 * k] % 200 - 100.0f);
        EXPECT_FLOAT_EQ(e.radius, 1.3f * 60.0f);
        EXPECT_EQ(e.effectType, 0);
        EXPECT_FLOAT_EQ(e.blend, 0.8f);
        EXPECT_EQ(e.startTime, 3.5f);
    }
    // Bass of 0.7 adds nothing, so only bass above 0.7 spawns patches.
    setLevels({0.3f, 0.7f, 0, 0});  // the threshold itself is not strong
    applyAudioModulation(grid, frame);
    EXPECT_EQ(grid.snowflakeEffects.size(), 4u);
}

TEST_F(AudioModulation, TrebleGrowsFallingFlakesUpToTheirCaps) {
    struct Case {
        float size, speed;
        bool landed;
        float grownSize, grownSpeed;
    };
    // At this treble the first flake grows to 2.9 in size and 25.4 in speed. The second would
    // reach 5.8 and 63.5, so it is clamped to the caps of 5 and 60. The landed flake keeps its
    // values.
    const float treble = 0.9f;
    const Case cases[] = {
        {2.0f, 20.0f, false, 2.0f * 1.45f, 20.0f * 1.27f},
        {4.0f, 50.0f, false, 5.0f, 60.0f},
        {2.0f, 20.0f, true, 2.0f, 20.0f},
    };
    for (const Case& c : cases) grid.snowParticles.push_back(flake(c.size, c.speed, c.landed));
    setLevels({0, 0, 0, treble});
    applyAudioModulation(grid, frame);
    for (size_t i = 0; i < grid.snowParticles.size(); ++i) {
        EXPECT_FLOAT_EQ(grid.snowParticles[i].size, cases[i].grownSize) << i;
        EXPECT_FLOAT_EQ(grid.snowParticles[i].speed, cases[i].grownSpeed) << i;
    }
    // A second call at treble 0.6 leaves the already grown flake unchanged.
    setLevels({0, 0, 0, 0.6f});
    applyAudioModulation(grid, frame);
    EXPECT_FLOAT_EQ(grid.snowParticles[0].size, 2.0f * 1.45f);
}

TEST_F(AudioModulation, MidsLiftExactlyTheFourByFourLatticeUpToTen) {
    // This lattice pixel at column 8, row 4 starts just below the cap, so 9.9 plus the lift is
    // clamped to 10.
    grid.layerPixels[4 * 320 + 8].height = 9.9f;
    setLevels({0, 0, 0.6f, 0});
    applyAudioModulation(grid, frame);
    int lifted = 0;
    for (int i = 0; i < GRID_PIXELS; ++i) {
        // Pixels are row-major with 320 per row.
        const int x = i % 320, y = i / 320;
        const bool onLattice = x % 4 == 0 && y % 4 == 0;
        if (grid.layerPixels[i].height != 0.0f) ++lifted;
        if (i == 4 * 320 + 8) {
            EXPECT_EQ(grid.layerPixels[i].height, 10.0f);
        } else {
            ASSERT_FLOAT_EQ(grid.layerPixels[i].height, onLattice ? 0.3f : 0.0f) << x << "," << y;
        }
    }
    // One lattice point every fourth column and row gives 80 columns times 50 rows, which is 4000
    // points.
    EXPECT_EQ(lifted, 4000);
    // A short layer list is lifted only as far as it reaches.
    grid.layerPixels.assign(1000, LayerPixel{0.0f, 0.0f, 0.0f});
    applyAudioModulation(grid, frame);
    EXPECT_EQ(grid.layerPixels.size(), 1000u);
    EXPECT_FLOAT_EQ(grid.layerPixels[316].height, 0.3f);  // row 0 is all it holds of the lattice
    EXPECT_EQ(grid.layerPixels[640 + 4].height, 0.0f);
}

TEST_F(AudioModulation, BeatAddsAPatchOfRandomPatternAndFlakesUpToOneHundred) {
    // Three draws are used per beat: r1 for the row, r2 for the column and r3 for the pattern,
    // taken modulo 4.
    std::srand(5);
    const int r1 = std::rand(), r2 = std::rand(), r3 = std::rand();
    std::srand(5);
    setLevels({0.5f, 0, 0, 0});
    addBeatReaction(grid, 0.6f, frame.energy);
    ASSERT_EQ(grid.snowflakeEffects.size(), 1u);
    const SnowflakeEffect& e = grid.snowflakeEffects[0];
    EXPECT_EQ(e.position, glm::vec2(r2 % 320 - 160, r1 % 200 - 100));
    EXPECT_FLOAT_EQ(e.radius, 1.6f * 60.0f);
    EXPECT_EQ(e.effectType, r3 % 4);
    EXPECT_FLOAT_EQ(e.blend, 0.6f);
    ASSERT_EQ(grid.snowParticles.size(), 5u);
    for (const SnowParticle& p : grid.snowParticles) {
        EXPECT_LE(glm::length(glm::vec2(p.x - 160, p.y - 100)), 200.0f);
        EXPECT_GE(p.z, 200.0f);
        EXPECT_LT(p.z, 300.0f);
        // With strength 0.6 and energy 0.5, each flake gets size 3.4, speed 45 and alpha 0.92.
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
    // The list is capped at 100: from 98 only two flakes are added, from 100 none are added, and
    // from 94 all five are added, giving 99.
    for (Case c : {Case{98, 100}, {100, 100}, {94, 99}}) {
        grid.snowParticles.assign(c.before, flake(1, 30, false));
        addBeatReaction(grid, 0.6f, frame.energy);
        EXPECT_EQ(grid.snowParticles.size(), c.after) << c.before;
    }
}

// A tick takes everything the music did from its frame: its beats whether or not music plays
// (a beat may come just as playback stops), the levels only while it plays.
TEST_F(AudioModulation, TickAppliesTheFramesBeatsAndItsLevelsOnlyWhilePlaying) {
    // With bass 0.9, playing adds three patches. Not playing leaves the time scale at 1.0 and only
    // the beat patches are added.
    struct Case {
        bool playing;
        std::vector<float> beats;
        size_t effects;  // one per beat, three more for the strong bass while playing
        float timeScale;
    };
    const Case cases[] = {
        {false, {}, 0, 1.0f},
        {false, {0.5f, 0.25f}, 2, 1.0f},
        {true, {}, 3, 0.8f * 0.5f + 0.2f},
        {true, {0.75f}, 4, 0.8f * 0.5f + 0.2f},
    };
    for (const Case& c : cases) {
        GridState fresh;  // before the settle time: no simulation step adds or ages effects
        fresh.time = 1.0f;
        setLevels({0.5f, 0.9f, 0, 0});
        frame.playing = c.playing;
        frame.beats = c.beats;
        tickGridPhase(fresh, frame);
        // One tick advances the time by 0.016.
        EXPECT_FLOAT_EQ(fresh.time, 1.016f);
        EXPECT_EQ(fresh.ticksRun, 1);
        ASSERT_EQ(fresh.snowflakeEffects.size(), c.effects) << c.playing;
        for (size_t b = 0; b < c.beats.size(); ++b) {
            EXPECT_EQ(fresh.snowflakeEffects[b].blend, c.beats[b]) << "beats first, in order";
            // Beat effects are stamped with the time after it has advanced.
            EXPECT_EQ(fresh.snowflakeEffects[b].startTime, fresh.time);
        }
        // Each beat adds five flakes, whether or not music is playing.
        EXPECT_EQ(fresh.snowParticles.size(), 5 * c.beats.size());
        EXPECT_FLOAT_EQ(fresh.effectTimeScale, c.timeScale);
    }
}

}  // namespace
