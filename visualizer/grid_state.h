// SPDX-License-Identifier: GPL-3.0-or-later
// The first phase's whole state in one value: its clock, its random source, the pixels and
// their simulations (Game of Life, layers, snow, maze), what the music set, and the viewport.
// The phase owns one; its tick changes it and its draw only reads it. A fresh value is the
// start (newGridState fills in what start-up draws).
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

// ---- Game of Life on the 80 x 50 lattice; one generation per 0.2 s ------------
constexpr int LIFE_COLUMNS = 80;  // cells across; each covers 4 x 4 pixels
constexpr int LIFE_ROWS = 50;

// ---- Layer heights: grow by 0.02 per step above -0.2, decay below; ten steps a second ----
struct LayerPixel {
    float height;      // added to the pixel's height in the shader
    float reserved;    // 0, unused
    float updateTime;  // the grid clock at the step that wrote it, seconds
};

// ---- Snow falling onto the grid and the snowflake effects it (and the music) leaves ----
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
    float landTime;  // the grid clock at landing, seconds
};

struct SnowflakeEffect {
    glm::vec2 position;  // centre, grid-centred coordinates
    float radius;        // grid units
    int32_t effectType;  // pattern 0..3
    float blend;         // strength, 1 = full
    float startTime;     // the grid clock at creation, seconds
};

// ---- Maze lattice behind the grid, carved by a randomised depth-first walk ----------
constexpr int MAZE_COLUMNS = 40;
constexpr int MAZE_ROWS = 25;

enum Direction { NORTH = 0, EAST = 1, SOUTH = 2, WEST = 3 };  // y - 1, x + 1, y + 1, x - 1

struct MazeCell {
    bool visited = false;
    bool active = false;                       // drawn: visited, or one of the five seed boxes
    bool walls[4] = {true, true, true, true};  // wall k faces the neighbour in direction k
};

using MazePath = std::vector<std::pair<int, int>>;  // the walk from (20, 12) to its head

// ---- The window the grid is drawn for -------------------------------------------
struct GridViewport {
    int width = 800;             // pixels; follows reshapeGrid
    int height = 600;            // pixels
    glm::mat4 projection{1.0f};  // perspective for width / height
    float baseCameraZ = 600.0f;  // distance at which the grid fills the view
};

// ---- The whole state --------------------------------------------------------------
struct GridState {
    float time = 0.0f;  // the phase's clock, seconds: + TICK_SECONDS per tick
    long ticksRun = 0;  // ticks of the phase, for the summary at the switch
    // The grid's own draws (pixel brightness, flakes). The maze seeds and the music's patches
    // draw from std::rand, which the cube's shuffle shares.
    std::mt19937 rng;
    // How fast the music makes the grid move: the factor on the clock for the pattern cycle,
    // the camera's dives and the layer steps' start. 0.8 * energy + 0.2 while music plays,
    // 1 before any does.
    float effectTimeScale = 1.0f;

    std::vector<Pixel> pixels;  // GRID_PIXELS entries, index = row * 320 + column

    std::vector<bool> gameOfLifeState;      // index = row * 80 + column
    std::vector<bool> nextGameOfLifeState;  // generation under construction
    float lastGameOfLifeUpdate = 0.0f;      // clock at the last generation, seconds
    std::vector<int32_t> lifeCellOfPixel;   // life cell behind every pixel

    std::vector<LayerPixel> layerPixels;      // index = row * 320 + column
    std::vector<LayerPixel> nextLayerPixels;  // written by the next step, then swapped
    float lastLayerUpdate = 0.0f;             // clock at the last step, seconds

    std::vector<SnowParticle> snowParticles;
    std::vector<SnowflakeEffect> snowflakeEffects;  // oldest first

    std::vector<MazeCell> mazeGrid;                 // index = y * 40 + x
    std::vector<std::pair<int, int>> growthPoints;  // the five seed cells
    MazePath mazeWalk;         // the walk's path; empty again once the maze is complete
    std::mt19937 mazeWalkRng;  // the walk's choices, seeded at its first step
    bool mazeWalkStarted = false;

    GridViewport viewport;
};
