// Snow particles falling onto the grid and the snowflake effects they (and the music) leave.
#pragma once

#include <GL/glew.h>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "visualizer/grid_buffers.h"

constexpr int MAX_SNOW_PARTICLES = 100;  // the snow buffer holds 100 x 18 vertices

struct SnowParticle {
    float x, y;          // grid units, centre (160, 100)
    float z;             // height above the grid; lands below 0
    float size;          // 1 .. 5
    float speed;         // units per second
    float spin;          // radians, also the drift phase
    float spinSpeed;     // radians per second
    float alpha;         // 0.8
    int32_t effectType;  // pattern the landing leaves: 0 plasma, 1 spiral, 2 checker, 3 wave
    bool landed;
    float landTime;  // globalTime of landing
};

struct SnowflakeEffect {
    glm::vec2 position;  // centre, grid-centred coordinates
    float radius;        // grid units
    int32_t effectType;  // pattern 0..3
    float blend;         // strength, 1 = full
    float startTime;     // globalTime at creation
};

extern std::vector<SnowParticle> snowParticles;
extern std::vector<SnowflakeEffect> snowflakeEffects;  // oldest first
extern std::vector<VertexData> snowflakeVertexData;    // per-frame flake geometry
extern GLuint snowVAO;
extern GLuint snowVBO;

void initSnowParticles();
void initSnowBuffers();
void updateSnowParticles();
void updateSnowflakeEffects();
