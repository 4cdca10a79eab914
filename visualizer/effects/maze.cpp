// SPDX-License-Identifier: GPL-3.0-or-later
// The maze lattice behind the grid and the randomised depth-first walk that carves it.

#include "visualizer/effects/effects.h"

#include <algorithm>
#include <cstdlib>

#include "common/globals.h"

// ---- Constants --------------------------------------------------------------
namespace {
constexpr int kMazeCells = MAZE_COLUMNS * MAZE_ROWS;
constexpr int kMazeSeedCount = 5;          // closed boxes drawn before the walk reaches them
constexpr int kWalkStepsPerFrame = 5;      // slow enough to watch the maze grow
constexpr double kTurnPreference = 0.7;    // chance of taking the first (turning) candidate
constexpr int kStartX = 20, kStartY = 12;  // the walk begins at the lattice centre
constexpr int kStepX[4] = {0, 1, 0, -1};   // per Direction
constexpr int kStepY[4] = {-1, 0, 1, 0};
}  // namespace

// ---- Functions --------------------------------------------------------------
Direction getDirection(std::pair<int, int> from, std::pair<int, int> to) {
    if (to.second < from.second) return NORTH;
    if (to.first > from.first) return EAST;
    if (to.second > from.second) return SOUTH;
    return WEST;
}

bool isTurn(Direction a, Direction b) {
    return b != a && b != (a + 2) % 4;
}

static MazeCell& mazeCellAt(std::vector<MazeCell>& maze, int x, int y) {
    return maze[y * MAZE_COLUMNS + x];
}

static void markMazeCell(std::vector<MazeCell>& maze, int x, int y) {
    MazeCell& cell = mazeCellAt(maze, x, y);
    cell.visited = true;
    cell.active = true;
}

void plantMazeSeeds(GridState& grid) {
    grid.mazeGrid.resize(kMazeCells);
    for (int i = 0; i < kMazeSeedCount; ++i) {
        const int x = rand() % MAZE_COLUMNS;  // x is drawn first
        const int y = rand() % MAZE_ROWS;
        mazeCellAt(grid.mazeGrid, x, y).active = true;
        grid.growthPoints.emplace_back(x, y);
    }
}

// Unvisited neighbours in the order NORTH, EAST, SOUTH, WEST; never off the lattice.
static std::vector<Direction> collectOpenDirections(std::vector<MazeCell>& maze, int x, int y) {
    std::vector<Direction> open;
    if (y > 0 && !mazeCellAt(maze, x, y - 1).visited) open.push_back(NORTH);
    if (x < MAZE_COLUMNS - 1 && !mazeCellAt(maze, x + 1, y).visited) open.push_back(EAST);
    if (y < MAZE_ROWS - 1 && !mazeCellAt(maze, x, y + 1).visited) open.push_back(SOUTH);
    if (x > 0 && !mazeCellAt(maze, x - 1, y).visited) open.push_back(WEST);
    return open;
}

static Direction chooseWalkDirection(const MazePath& path, std::vector<Direction>& open,
                                     std::mt19937& rng) {
    const Direction last =
        path.size() >= 2 ? getDirection(path[path.size() - 2], path.back())
                         : static_cast<Direction>(std::uniform_int_distribution<int>(0, 3)(rng));
    std::stable_partition(open.begin(), open.end(),
                          [last](Direction d) { return isTurn(last, d); });
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
    if (u < kTurnPreference) return open.front();
    const int n = static_cast<int>(open.size());
    return open[std::uniform_int_distribution<int>(0, n - 1)(rng)];
}

static void carveMazePassage(std::vector<MazeCell>& maze, MazePath& path, Direction d) {
    const auto [x, y] = path.back();
    const int nx = x + kStepX[d], ny = y + kStepY[d];
    mazeCellAt(maze, x, y).walls[d] = false;
    mazeCellAt(maze, nx, ny).walls[(d + 2) % 4] = false;
    markMazeCell(maze, nx, ny);
    path.emplace_back(nx, ny);
}

void advanceMazeWalk(std::vector<MazeCell>& maze, MazePath& path, std::mt19937& rng, int steps) {
    if (maze.size() < static_cast<size_t>(kMazeCells)) return;  // lattice not built yet
    if (path.empty()) {
        path.emplace_back(kStartX, kStartY);
        markMazeCell(maze, kStartX, kStartY);
    }
    for (int step = 0; step < steps && !path.empty(); ++step) {
        std::vector<Direction> open =
            collectOpenDirections(maze, path.back().first, path.back().second);
        if (open.empty()) {
            path.pop_back();  // backing up out of a dead end is a step too
            continue;
        }
        carveMazePassage(maze, path, chooseWalkDirection(path, open, rng));
    }
}

void updateMazeBackground(GridState& grid) {
    // Seeded at the first growth step, not at start-up: the fixed seed's sequence hands out
    // its seeds in that order.
    if (!grid.mazeWalkStarted) {
        grid.mazeWalkRng.seed(drawGeneratorSeed());
        grid.mazeWalkStarted = true;
    }
    advanceMazeWalk(grid.mazeGrid, grid.mazeWalk, grid.mazeWalkRng, kWalkStepsPerFrame);
}
