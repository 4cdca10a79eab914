// SPDX-License-Identifier: GPL-3.0-or-later
// Game of Life on the 80 x 50 lattice behind the pixel grid; one generation per 0.2 s.

#include "visualizer/effects/effects.h"

#include <random>

#include "common/globals.h"

// ---- Constants --------------------------------------------------------------
namespace {
constexpr int kLifeCells = LIFE_COLUMNS * LIFE_ROWS;
constexpr float kLifeStepInterval = 0.2f;  // seconds of the grid clock between generations
constexpr float kInitialLifeShare = 0.3f;  // share of cells alive after seeding
constexpr int kPixelsPerCellSide = 4;      // a cell covers 4 x 4 pixels
}  // namespace

// ---- Functions --------------------------------------------------------------
void seedGameOfLife(GridState& grid, std::mt19937& engine) {
    grid.gameOfLifeState.resize(kLifeCells);
    grid.nextGameOfLifeState.resize(kLifeCells);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int cell = 0; cell < kLifeCells; ++cell)
        grid.gameOfLifeState[cell] = unit(engine) < kInitialLifeShare;
}

void initGameOfLife(GridState& grid) {
    std::mt19937 engine(drawGeneratorSeed());
    seedGameOfLife(grid, engine);
}

void initLifeCellOfPixel(GridState& grid) {
    grid.lifeCellOfPixel.resize(GRID_PIXELS);
    for (int y = 0; y < GRID_HEIGHT; ++y) {
        for (int x = 0; x < GRID_WIDTH; ++x) {
            grid.lifeCellOfPixel[y * GRID_WIDTH + x] =
                (y / kPixelsPerCellSide) * LIFE_COLUMNS + x / kPixelsPerCellSide;
        }
    }
}

static int countLiveNeighbours(const std::vector<bool>& life, int row, int column) {
    int alive = 0;
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            if (dr == 0 && dc == 0) continue;
            // The lattice is a torus: + size before % keeps row -1 at row 49.
            const int r = (row + dr + LIFE_ROWS) % LIFE_ROWS;
            const int c = (column + dc + LIFE_COLUMNS) % LIFE_COLUMNS;
            alive += life[r * LIFE_COLUMNS + c] ? 1 : 0;
        }
    }
    return alive;
}

void stepGameOfLife(GridState& grid) {
    // A no-op once seeded; keeps a step before seeding inside the lattice.
    std::vector<bool>& life = grid.gameOfLifeState;
    std::vector<bool>& next = grid.nextGameOfLifeState;
    life.resize(kLifeCells);
    next.resize(kLifeCells);
    for (int row = 0; row < LIFE_ROWS; ++row) {
        for (int column = 0; column < LIFE_COLUMNS; ++column) {
            const int cell = row * LIFE_COLUMNS + column;
            const int n = countLiveNeighbours(life, row, column);
            next[cell] = life[cell] ? (n == 2 || n == 3) : n == 3;
        }
    }
    life.swap(next);
}

void updateGameOfLife(GridState& grid) {
    if (grid.time - grid.lastGameOfLifeUpdate < kLifeStepInterval) return;
    grid.lastGameOfLifeUpdate = grid.time;
    stepGameOfLife(grid);
}
