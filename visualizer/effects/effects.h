// SPDX-License-Identifier: GPL-3.0-or-later
// The first phase's simulations: the pixel grid, the Game of Life, the layer heights, the
// snow and the maze lattice, and what the music and its beats do to them. Steps on a
// GridState, no GL.
#pragma once

#include <random>

#include "common/audio_frame.h"
#include "visualizer/grid_state.h"

// ---- Pixel grid -------------------------------------------------------------
// Fills `pixels` once at start-up; draws one value from the state's rng per pixel, in index
// order.
void initPixels(GridState& grid);

// ---- Game of Life -------------------------------------------------------------
void initGameOfLife(GridState& grid);  // ~30 % alive from a generator of its own
void seedGameOfLife(GridState& grid, std::mt19937& engine);  // sizes the lattice, ~30 % alive
void initLifeCellOfPixel(GridState& grid);  // pixel (x, y) -> cell (y / 4) * 80 + x / 4
void updateGameOfLife(GridState& grid);     // one generation when 0.2 s have passed
void stepGameOfLife(GridState& grid);       // one B3/S23 generation on the torus, unconditionally

// ---- Layer heights --------------------------------------------------------------
void initLayers(GridState& grid);
void updateLayers(GridState& grid);

// ---- Snow -----------------------------------------------------------------------
// Where new and respawned flakes start, beat flakes included: a disc around the grid centre,
// wider than the grid, at a height between the two.
constexpr float SNOW_SPAWN_RADIUS = 200.0f;  // grid units
constexpr float SNOW_SPAWN_LOWEST = 200.0f;
constexpr float SNOW_SPAWN_HIGHEST = 300.0f;

void initSnowParticles(GridState& grid);
void updateSnowParticles(GridState& grid);
void updateSnowflakeEffects(GridState& grid);

// ---- Maze -------------------------------------------------------------------------
void plantMazeSeeds(GridState& grid);        // 1000 cells; five seed boxes drawn with rand()
void updateMazeBackground(GridState& grid);  // five walk steps with the walk's own path and rng
// Up to `steps` steps of the growth walk on `maze`; (re)starts at (20, 12) when `path` is
// empty.
void advanceMazeWalk(std::vector<MazeCell>& maze, MazePath& path, std::mt19937& rng, int steps);
Direction getDirection(std::pair<int, int> from, std::pair<int, int> to);
bool isTurn(Direction a, Direction b);

// ---- The music (declared for other folders in visualizer/visualizer.h) -------------
void applyAudioModulation(GridState& grid, const AudioFrame& frame);
void addBeatReaction(GridState& grid, float intensity, float energy);
