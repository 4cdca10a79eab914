// SPDX-License-Identifier: GPL-3.0-or-later
// Game of Life on the 80 x 50 lattice behind the pixel grid; one generation per 0.2 s.

#include "visualizer/effects/effects.h"

#include <random>

#include "common/globals.h"

// ---- Constants --------------------------------------------------------------
namespace {
constexpr int kLifeCells = LIFE_COLUMNS * LIFE_ROWS;
constexpr float kLifeStepInterval = 0.2f;  // seconds of globalTime between generations
constexpr float kInitialLifeShare = 0.3f;  // share of cells alive after seeding
constexpr int kPixelsPerCellSide = 4;      // a cell covers 4 x 4 pixels
}  // namespace

// ---- State ------------------------------------------------------------------
std::vector<bool> gameOfLifeState;      // current generation, index = row * 80 + column
std::vector<bool> nextGameOfLifeState;  // generation under construction
float lastGameOfLifeUpdate = 0.0f;      // globalTime of the last step, seconds
std::vector<int32_t> golBlockIndices;   // life cell of every pixel

// ---- Functions --------------------------------------------------------------
void seedGameOfLife(std::mt19937& engine) {
    gameOfLifeState.resize(kLifeCells);
    nextGameOfLifeState.resize(kLifeCells);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int cell = 0; cell < kLifeCells; ++cell)
        gameOfLifeState[cell] = unit(engine) < kInitialLifeShare;
}

void initGameOfLife() {
    std::mt19937 engine(drawGeneratorSeed());
    seedGameOfLife(engine);
}

void initGolBlockIndices() {
    golBlockIndices.resize(GRID_PIXELS);
    for (int y = 0; y < GRID_HEIGHT; ++y) {
        for (int x = 0; x < GRID_WIDTH; ++x) {
            golBlockIndices[y * GRID_WIDTH + x] =
                (y / kPixelsPerCellSide) * LIFE_COLUMNS + x / kPixelsPerCellSide;
        }
    }
}

static int countLiveNeighbours(int row, int column) {
    int alive = 0;
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            if (dr == 0 && dc == 0) continue;
            // The lattice is a torus: + size before % keeps row -1 at row 49.
            const int r = (row + dr + LIFE_ROWS) % LIFE_ROWS;
            const int c = (column + dc + LIFE_COLUMNS) % LIFE_COLUMNS;
            alive += gameOfLifeState[r * LIFE_COLUMNS + c] ? 1 : 0;
        }
    }
    return alive;
}

void stepGameOfLife() {
    // A no-op once seeded; keeps a step before seeding inside the lattice.
    gameOfLifeState.resize(kLifeCells);
    nextGameOfLifeState.resize(kLifeCells);
    for (int row = 0; row < LIFE_ROWS; ++row) {
        for (int column = 0; column < LIFE_COLUMNS; ++column) {
            const int cell = row * LIFE_COLUMNS + column;
            const int n = countLiveNeighbours(row, column);
            nextGameOfLifeState[cell] = gameOfLifeState[cell] ? (n == 2 || n == 3) : n == 3;
        }
    }
    gameOfLifeState.swap(nextGameOfLifeState);
}

void updateGameOfLife() {
    if (globalTime - lastGameOfLifeUpdate < kLifeStepInterval) return;
    lastGameOfLifeUpdate = globalTime;
    stepGameOfLife();
}
