// SPDX-License-Identifier: GPL-3.0-or-later
// What a detected beat adds to the grid: one snowflake effect of a random pattern and, while
// the snow buffer has room, up to five new flakes. Runs on the main thread only.

#include <cmath>
#include <cstdlib>
#include <random>

#include <glm/gtc/constants.hpp>

#include "visualizer/effects/effects.h"

namespace {

constexpr int kFlakesPerBeat = 5;

void addBeatEffect(GridState& grid, float intensity) {
    const int r1 = std::rand();
    const int r2 = std::rand();
    SnowflakeEffect effect{};
    effect.position = glm::vec2(static_cast<float>(r2 % GRID_WIDTH - GRID_WIDTH / 2),
                                static_cast<float>(r1 % GRID_HEIGHT - GRID_HEIGHT / 2));
    effect.radius = (1.0f + intensity) * 60.0f;
    effect.effectType = std::rand() % 4;
    effect.blend = intensity;
    effect.startTime = grid.time;
    grid.snowflakeEffects.push_back(effect);
}

SnowParticle makeBeatFlake(std::mt19937& rng, float intensity, float energy) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float u1 = unit(rng), u2 = unit(rng), u3 = unit(rng), u4 = unit(rng);
    SnowParticle p{};
    p.x = GRID_CENTRE_X + SNOW_SPAWN_RADIUS * u2 * std::cos(glm::two_pi<float>() * u1);
    p.y = GRID_CENTRE_Y + SNOW_SPAWN_RADIUS * u2 * std::sin(glm::two_pi<float>() * u1);
    p.z = SNOW_SPAWN_LOWEST + (SNOW_SPAWN_HIGHEST - SNOW_SPAWN_LOWEST) * u3;
    p.size = 1.0f + 4.0f * intensity;
    p.speed = 30.0f + 30.0f * energy;
    p.spin = glm::two_pi<float>() * u4;
    p.spinSpeed = 3.0f;
    p.alpha = 0.8f + 0.2f * intensity;
    p.effectType = std::rand() % 4;
    p.landed = false;
    p.landTime = 0.0f;
    return p;
}

}  // namespace

void addBeatReaction(GridState& grid, float intensity, float energy) {
    addBeatEffect(grid, intensity);
    // The snow buffer holds exactly MAX_SNOW_PARTICLES flakes.
    for (int k = 0; k < kFlakesPerBeat && grid.snowParticles.size() < MAX_SNOW_PARTICLES; ++k) {
        grid.snowParticles.push_back(makeBeatFlake(grid.rng, intensity, energy));
    }
}
