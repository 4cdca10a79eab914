// SPDX-License-Identifier: GPL-3.0-or-later
// The first phase's simulations: the pixel grid, the Game of Life, the layer heights, the
// snow and the maze lattice, and what the music and its beats do to them. State and steps,
// no GL.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <random>
#include <utility>
#include <vector>

#include "visualizer/grid_layout.h"

// ---- Pixel grid -------------------------------------------------------------
struct Pixel {
    float color[3];    // red holds the start-up wave value; green and blue stay 0
    float brightness;  // 0.7 .. 1.0, multiplies the final colour
};

extern std::vector<Pixel> pixels;  // exactly GRID_PIXELS entries after initPixels

// Fills `pixels` once at start-up; draws one value from globalRng per pixel, in index order.
void initPixels();

// ---- Game of Life on the 80 x 50 lattice; one generation per 0.2 s ------------
constexpr int LIFE_COLUMNS = 80;  // cells across; each covers 4 x 4 pixels
constexpr int LIFE_ROWS = 50;

extern std::vector<bool> gameOfLifeState;      // index = row * 80 + column
extern std::vector<bool> nextGameOfLifeState;  // generation under construction
extern float lastGameOfLifeUpdate;             // globalTime of the last step, seconds
extern std::vector<int32_t> golBlockIndices;   // life cell of every pixel

void initGameOfLife();                      // ~30 % alive from a generator of its own
void seedGameOfLife(std::mt19937& engine);  // sizes the lattice, ~30 % alive from `engine`
void initGolBlockIndices();                 // pixel (x, y) -> cell (y / 4) * 80 + x / 4
void updateGameOfLife();                    // one generation when 0.2 s have passed since the last
void stepGameOfLife();                      // one B3/S23 generation on the torus, unconditionally

// ---- Layer heights: grow by 0.02 per step above -0.2, decay below; ten steps a second ----
struct LayerPixel {
    float height;      // added to the pixel's height in the shader
    float reserved;    // 0, unused
    float updateTime;  // globalTime of the step that wrote it
};

extern std::vector<LayerPixel> layerPixels;      // index = row * 320 + column
extern std::vector<LayerPixel> nextLayerPixels;  // written by the next step, then swapped
extern float lastLayerUpdate;                    // globalTime of the last step, seconds

void initLayers();
void updateLayers();

// ---- Snow falling onto the grid and the snowflake effects it (and the music) leaves ----
constexpr int MAX_SNOW_PARTICLES = 100;  // the snow buffer holds 100 x 18 vertices
// Where new and respawned flakes start, beat flakes included: a disc around the grid centre,
// wider than the grid, at a height between the two.
constexpr float SNOW_SPAWN_RADIUS = 200.0f;  // grid units
constexpr float SNOW_SPAWN_LOWEST = 200.0f;
constexpr float SNOW_SPAWN_HIGHEST = 300.0f;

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

void initSnowParticles();
void updateSnowParticles();
void updateSnowflakeEffects();

// ---- Maze lattice behind the grid, carved by a randomised depth-first walk ----------
constexpr int MAZE_COLUMNS = 40;
constexpr int MAZE_ROWS = 25;

enum Direction { NORTH = 0, EAST = 1, SOUTH = 2, WEST = 3 };  // y - 1, x + 1, y + 1, x - 1

struct MazeCell {
    bool visited = false;
    bool active = false;                       // drawn: visited, or one of the five seed boxes
    bool walls[4] = {true, true, true, true};  // wall k faces the neighbour in direction k
};

extern std::vector<MazeCell> mazeGrid;  // index = y * 40 + x
extern std::vector<std::pair<int, int>> growthPoints;

using MazePath = std::vector<std::pair<int, int>>;  // the walk from (20, 12) to its head

void plantMazeSeeds();        // 1000 cells; five seed boxes drawn with rand()
void updateMazeBackground();  // five walk steps with the walk's own path and engine
// Up to `steps` steps of the growth walk; (re)starts at (20, 12) when `path` is empty.
void advanceMazeWalk(MazePath& path, std::mt19937& rng, int steps);
Direction getDirection(std::pair<int, int> from, std::pair<int, int> to);
bool isTurn(Direction a, Direction b);

// ---- The music ------------------------------------------------------------------
extern float EFFECT_TIME_SCALE;  // 0.8 * energy + 0.2 while music plays, 1 before

// ---- The first phase's clock (GRID_SETTLE_TIME and the cycle: grid_layout.h) -------------
extern float morphStartTime;  // seconds of globalTime at which the strip and the maze start
