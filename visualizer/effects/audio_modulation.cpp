// SPDX-License-Identifier: GPL-3.0-or-later
// The tick's audio step: the music's energy sets the effect time scale, bass spawns plasma
// patches, treble enlarges and speeds up the falling flakes, mids lift the layer lattice.

#include <algorithm>
#include <cstdlib>

#include "visualizer/effects/effects.h"

namespace {

constexpr float kBassThreshold = 0.7f;
constexpr float kTrebleThreshold = 0.6f;
constexpr float kMidThreshold = 0.5f;
constexpr float kMaxFlakeSize = 5.0f;    // grid units
constexpr float kMaxFlakeSpeed = 60.0f;  // units per second
constexpr float kMaxLiftedHeight = 10.0f;
constexpr int kLatticeStep = 4;  // every fourth row and column is lifted

void spawnBassEffects(GridState& grid, float bass) {
    for (int k = 0; k < 3; ++k) {
        const int r1 = std::rand();  // the row draw comes first
        const int r2 = std::rand();
        SnowflakeEffect effect{};
        effect.position = glm::vec2(static_cast<float>(r2 % GRID_WIDTH - GRID_WIDTH / 2),
                                    static_cast<float>(r1 % GRID_HEIGHT - GRID_HEIGHT / 2));
        effect.radius = (0.5f + bass) * 60.0f;
        effect.effectType = 0;
        effect.blend = bass;
        effect.startTime = grid.time;
        grid.snowflakeEffects.push_back(effect);
    }
}

void growFallingFlakes(GridState& grid, float treble) {
    for (SnowParticle& p : grid.snowParticles) {
        if (p.landed) continue;
        p.size = std::min(p.size * (1.0f + 0.5f * treble), kMaxFlakeSize);
        p.speed = std::min(p.speed * (1.0f + 0.3f * treble), kMaxFlakeSpeed);
    }
}

void liftLayerLattice(GridState& grid, float mid) {
    std::vector<LayerPixel>& layerPixels = grid.layerPixels;
    for (int y = 0; y < GRID_HEIGHT; y += kLatticeStep) {
        for (int x = 0; x < GRID_WIDTH; x += kLatticeStep) {
            const size_t i = static_cast<size_t>(y) * GRID_WIDTH + x;
            if (i >= layerPixels.size()) continue;
            layerPixels[i].height = std::min(layerPixels[i].height + 0.5f * mid, kMaxLiftedHeight);
        }
    }
}

}  // namespace

void applyAudioModulation(GridState& grid, const AudioFrame& frame) {
    grid.effectTimeScale = 0.8f * frame.energy + 0.2f;
    if (frame.bass > kBassThreshold) spawnBassEffects(grid, frame.bass);
    if (frame.treble > kTrebleThreshold) growFallingFlakes(grid, frame.treble);
    if (frame.mid > kMidThreshold) liftLayerLattice(grid, frame.mid);
}
