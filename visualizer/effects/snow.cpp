// SPDX-License-Identifier: GPL-3.0-or-later
// Snow flakes falling onto the grid and the snowflake effects that age on it.

#include "visualizer/effects/effects.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <glm/gtc/constants.hpp>

#include "common/globals.h"

// ---- Constants --------------------------------------------------------------
namespace {
constexpr float kTwoPi = glm::two_pi<float>();
constexpr double kDriftAmplitude = 0.2;      // sideways drift per update, grid units
constexpr float kDriftRate = 0.5f;           // drift phase per second of globalTime, radians
constexpr float kLandedLifetime = 5.0f;      // seconds a flake lies before it respawns
constexpr float kEffectLifetime = 5.0f;      // seconds an effect lives
constexpr float kEffectStartRadius = 60.0f;  // grid units; shrinks to half over its life
constexpr float kFlakeAlpha = 0.8f;
}  // namespace

// ---- State ------------------------------------------------------------------
std::vector<SnowParticle> snowParticles;        // the flakes
std::vector<SnowflakeEffect> snowflakeEffects;  // live effects, oldest first

// ---- Functions --------------------------------------------------------------
static float drawUniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(globalRng);
}

static int32_t drawEffectType() {
    return std::uniform_int_distribution<int32_t>(0, 3)(globalRng);
}

// Draws theta, then r: the spawn disc, denser towards the grid centre.
static void placeInSpawnDisc(SnowParticle& flake) {
    const float theta = drawUniform(0.0f, kTwoPi);
    const float r = drawUniform(0.0f, SNOW_SPAWN_RADIUS);
    flake.x = static_cast<float>(r * std::cos(static_cast<double>(theta)) + GRID_CENTRE_X);
    flake.y = static_cast<float>(r * std::sin(static_cast<double>(theta)) + GRID_CENTRE_Y);
}

static SnowParticle spawnSnowParticle() {
    SnowParticle flake{};
    placeInSpawnDisc(flake);
    flake.z = drawUniform(SNOW_SPAWN_LOWEST, SNOW_SPAWN_HIGHEST);
    flake.size = drawUniform(1.0f, 5.0f);
    flake.speed = drawUniform(30.0f, 60.0f);
    flake.spin = drawUniform(0.0f, kTwoPi);
    flake.spinSpeed = drawUniform(30.0f, 60.0f) * 0.1f;
    flake.alpha = kFlakeAlpha;
    flake.effectType = drawEffectType();
    flake.landed = false;
    flake.landTime = 0.0f;
    return flake;
}

void initSnowParticles() {
    snowParticles.clear();
    for (int i = 0; i < MAX_SNOW_PARTICLES; ++i) snowParticles.push_back(spawnSnowParticle());
}

static void fallSnowParticle(SnowParticle& flake) {
    flake.z -= TICK_SECONDS_FLOAT * flake.speed;
    // The drift phase uses the spin before this frame's increment.
    const double phase = globalTime * static_cast<double>(kDriftRate) + flake.spin;
    flake.x = static_cast<float>(flake.x + kDriftAmplitude * std::sin(phase));
    flake.y = static_cast<float>(flake.y + kDriftAmplitude * std::cos(phase));
    flake.spin += TICK_SECONDS_FLOAT * flake.spinSpeed;
    if (flake.z >= 0.0f) return;
    flake.landed = true;
    flake.landTime = globalTime;
    snowflakeEffects.push_back({glm::vec2(flake.x - GRID_CENTRE_X, flake.y - GRID_CENTRE_Y),
                                kEffectStartRadius, flake.effectType, 1.0f, globalTime});
}

// Size, speed, spin rate and alpha survive the respawn, so treble-scaled flakes stay scaled.
static void respawnSnowParticle(SnowParticle& flake) {
    placeInSpawnDisc(flake);
    flake.z = drawUniform(SNOW_SPAWN_LOWEST, SNOW_SPAWN_HIGHEST);
    flake.landed = false;
    flake.spin = drawUniform(0.0f, kTwoPi);
    flake.effectType = drawEffectType();
}

void updateSnowParticles() {
    for (SnowParticle& flake : snowParticles) {
        if (!flake.landed) {
            fallSnowParticle(flake);
        } else if (globalTime - flake.landTime > kLandedLifetime) {
            respawnSnowParticle(flake);
        }
    }
}

void updateSnowflakeEffects() {
    // Stable removal: the list stays in age order, which the shader's blending relies on.
    snowflakeEffects.erase(std::remove_if(snowflakeEffects.begin(), snowflakeEffects.end(),
                                          [](const SnowflakeEffect& effect) {
                                              return globalTime - effect.startTime >
                                                     kEffectLifetime;
                                          }),
                           snowflakeEffects.end());
    for (SnowflakeEffect& effect : snowflakeEffects) {
        const float a = (globalTime - effect.startTime) / kEffectLifetime;
        effect.blend = 1.0f - a;
        effect.radius = (1.0f - 0.5f * a) * kEffectStartRadius;
    }
}
