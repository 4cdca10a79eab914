// SPDX-License-Identifier: GPL-3.0-or-later
// Snow flakes falling onto the grid and the snowflake effects that age on it.

#include "visualizer/effects/effects.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <glm/gtc/constants.hpp>

#include "common/tick.h"

// ---- Constants --------------------------------------------------------------
namespace {
constexpr float kTwoPi = glm::two_pi<float>();
constexpr double kDriftAmplitude = 0.2;      // sideways drift per update, grid units
constexpr float kDriftRate = 0.5f;           // drift phase per second of the grid clock, radians
constexpr float kLandedLifetime = 5.0f;      // seconds a flake lies before it respawns
constexpr float kEffectLifetime = 5.0f;      // seconds an effect lives
constexpr float kEffectStartRadius = 60.0f;  // grid units; shrinks to half over its life
constexpr float kFlakeAlpha = 0.8f;
}  // namespace

// ---- Functions --------------------------------------------------------------
static float drawUniform(std::mt19937& rng, float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(rng);
}

static int32_t drawEffectType(std::mt19937& rng) {
    return std::uniform_int_distribution<int32_t>(0, 3)(rng);
}

// Draws theta, then r: the spawn disc, denser towards the grid centre.
static void placeInSpawnDisc(std::mt19937& rng, SnowParticle& flake) {
    const float theta = drawUniform(rng, 0.0f, kTwoPi);
    const float r = drawUniform(rng, 0.0f, SNOW_SPAWN_RADIUS);
    flake.x = static_cast<float>(r * std::cos(static_cast<double>(theta)) + GRID_CENTRE_X);
    flake.y = static_cast<float>(r * std::sin(static_cast<double>(theta)) + GRID_CENTRE_Y);
}

static SnowParticle spawnSnowParticle(std::mt19937& rng) {
    SnowParticle flake{};
    placeInSpawnDisc(rng, flake);
    flake.z = drawUniform(rng, SNOW_SPAWN_LOWEST, SNOW_SPAWN_HIGHEST);
    flake.size = drawUniform(rng, 1.0f, 5.0f);
    flake.speed = drawUniform(rng, 30.0f, 60.0f);
    flake.spin = drawUniform(rng, 0.0f, kTwoPi);
    flake.spinSpeed = drawUniform(rng, 30.0f, 60.0f) * 0.1f;
    flake.alpha = kFlakeAlpha;
    flake.effectType = drawEffectType(rng);
    flake.landed = false;
    flake.landTime = 0.0f;
    return flake;
}

void initSnowParticles(GridState& grid) {
    grid.snowParticles.clear();
    for (int i = 0; i < MAX_SNOW_PARTICLES; ++i)
        grid.snowParticles.push_back(spawnSnowParticle(grid.rng));
}

static void fallSnowParticle(GridState& grid, SnowParticle& flake) {
    flake.z -= TICK_SECONDS_FLOAT * flake.speed;
    // The drift phase uses the spin before this frame's increment.
    const double phase = grid.time * static_cast<double>(kDriftRate) + flake.spin;
    flake.x = static_cast<float>(flake.x + kDriftAmplitude * std::sin(phase));
    flake.y = static_cast<float>(flake.y + kDriftAmplitude * std::cos(phase));
    flake.spin += TICK_SECONDS_FLOAT * flake.spinSpeed;
    if (flake.z >= 0.0f) return;
    flake.landed = true;
    flake.landTime = grid.time;
    grid.snowflakeEffects.push_back({glm::vec2(flake.x - GRID_CENTRE_X, flake.y - GRID_CENTRE_Y),
                                     kEffectStartRadius, flake.effectType, 1.0f, grid.time});
}

// Size, speed, spin rate and alpha survive the respawn, so treble-scaled flakes stay scaled.
static void respawnSnowParticle(std::mt19937& rng, SnowParticle& flake) {
    placeInSpawnDisc(rng, flake);
    flake.z = drawUniform(rng, SNOW_SPAWN_LOWEST, SNOW_SPAWN_HIGHEST);
    flake.landed = false;
    flake.spin = drawUniform(rng, 0.0f, kTwoPi);
    flake.effectType = drawEffectType(rng);
}

void updateSnowParticles(GridState& grid) {
    for (SnowParticle& flake : grid.snowParticles) {
        if (!flake.landed) {
            fallSnowParticle(grid, flake);
        } else if (grid.time - flake.landTime > kLandedLifetime) {
            respawnSnowParticle(grid.rng, flake);
        }
    }
}

void updateSnowflakeEffects(GridState& grid) {
    const float now = grid.time;
    std::vector<SnowflakeEffect>& effects = grid.snowflakeEffects;
    // Stable removal: the list stays in age order, which the shader's blending relies on.
    effects.erase(std::remove_if(effects.begin(), effects.end(),
                                 [now](const SnowflakeEffect& effect) {
                                     return now - effect.startTime > kEffectLifetime;
                                 }),
                  effects.end());
    for (SnowflakeEffect& effect : effects) {
        const float a = (now - effect.startTime) / kEffectLifetime;
        effect.blend = 1.0f - a;
        effect.radius = (1.0f - 0.5f * a) * kEffectStartRadius;
    }
}
