// SPDX-License-Identifier: GPL-3.0-or-later
// The maze walk: a spanning tree of the lattice, its turn preference, the seeds and the lines.

#include <gtest/gtest.h>
#include <cstdlib>
#include <queue>
#include <random>

#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"

namespace {

// This state is shared by every test. Each test resets the maze lattice it uses with freshLattice,
// or clears it.
GridState grid;  // the state the steps under test change

// Offsets are indexed in the order NORTH, EAST, SOUTH, WEST, with north at y - 1. The tests treat
// walls[d] and the opposite side walls[(d + 2) % 4] in this same order.
constexpr int kDx[4] = {0, 1, 0, -1};
constexpr int kDy[4] = {-1, 0, 1, 0};

// The lattice is row-major with MAZE_COLUMNS cells per row. There is no bounds check, so callers
// keep x and y inside the lattice.
MazeCell& cellAt(int x, int y) {
    return grid.mazeGrid[y * MAZE_COLUMNS + x];
}

void freshLattice() {
    // Every cell is replaced by a default MazeCell. The tests below rely on a default cell being
    // unvisited and having all its walls standing.
    grid.mazeGrid.assign(MAZE_COLUMNS * MAZE_ROWS, MazeCell{});
}

// Runs five-step frames from a fresh lattice until the walk has returned to an empty path.
int growWholeMaze(std::mt19937& rng) {
    freshLattice();
    MazePath path;
    int frames = 0;
    // The loop stops when the path has emptied again or after 1000 frames, so a walk that never
    // finishes still returns, with 1000.
    do {
        advanceMazeWalk(grid.mazeGrid, path, rng, 5);
        ++frames;
    } while (!path.empty() && frames < 1000);
    return frames;
}

int countReachableFromCentre() {
    std::vector<bool> seen(grid.mazeGrid.size(), false);
    std::queue<std::pair<int, int>> open;
    // The search starts from (20, 12), the cell where the walk begins, and counts every cell
    // reachable through open walls.
    open.push({20, 12});
    seen[12 * MAZE_COLUMNS + 20] = true;
    int reached = 0;
    while (!open.empty()) {
        auto [x, y] = open.front();
        open.pop();
        ++reached;
        for (int d = 0; d < 4; ++d) {
            if (cellAt(x, y).walls[d]) continue;
            const int nx = x + kDx[d], ny = y + kDy[d];
            // The bounds check keeps an open border wall from stepping off the lattice during the
            // search.
            if (nx < 0 || nx >= MAZE_COLUMNS || ny < 0 || ny >= MAZE_ROWS) continue;
            if (!seen[ny * MAZE_COLUMNS + nx])
                seen[ny * MAZE_COLUMNS + nx] = true, open.push({nx, ny});
        }
    }
    return reached;
}

TEST(Maze, CompletedMazeIsASpanningTreeOfAllCells) {
    // The last seed exceeds INT_MAX, which exercises the full unsigned range.
    for (unsigned seed : {1u, 2u, 12345u, 4000000000u}) {
        std::mt19937 rng(seed);
        // 999 cells entered and 1000 popped: 1999 steps, the last of them in frame 400.
        EXPECT_EQ(growWholeMaze(rng), 400) << seed;
        int passages = 0;
        for (int y = 0; y < MAZE_ROWS; ++y) {
            for (int x = 0; x < MAZE_COLUMNS; ++x) {
                ASSERT_TRUE(cellAt(x, y).visited && cellAt(x, y).active) << x << "," << y;
                for (int d = 0; d < 4; ++d) {
                    if (cellAt(x, y).walls[d]) continue;
                    const int nx = x + kDx[d], ny = y + kDy[d];
                    ASSERT_TRUE(nx >= 0 && nx < MAZE_COLUMNS && ny >= 0 && ny < MAZE_ROWS)
                        << "opened off the lattice at " << x << "," << y;
                    ASSERT_FALSE(cellAt(nx, ny).walls[(d + 2) % 4]) << "one-sided passage";
                    ++passages;
                }
            }
        }
        // Each passage is counted once from each side, hence the halving. A graph with 1000 cells,
        // 999 edges and all 1000 cells connected has no cycle, so the maze is a spanning tree.
        EXPECT_EQ(passages / 2, 999) << seed;
        EXPECT_EQ(countReachableFromCentre(), 1000) << seed;
    }
}

TEST(Maze, FullyGrownMazeDrawsTheSameLinesEveryFrame) {
    std::mt19937 rng(9);
    growWholeMaze(rng);
    // 4000 cell sides, 2 x 999 of them opened: 2002 segments of two vertices.
    buildMazeLines(grid.mazeGrid);
    EXPECT_EQ(mazeLineVertices().size(), 4004u);
    MazePath path;
    // After this extra frame, rebuilding the lines must give the same 4004 vertices, so a finished
    // maze stays unchanged.
    advanceMazeWalk(grid.mazeGrid, path, rng, 5);  // restarts at the centre, finds nothing, pops
    EXPECT_TRUE(path.empty());
    buildMazeLines(grid.mazeGrid);
    EXPECT_EQ(mazeLineVertices().size(), 4004u);
}

TEST(Maze, DirectionsAndTurns) {
    struct DirCase {
        std::pair<int, int> from, to;
        Direction expected;
    };
    // North is the row above (y - 1) and south is the row below (y + 1).
    for (DirCase c : {DirCase{{5, 5}, {5, 4}, NORTH},
                      {{5, 5}, {6, 5}, EAST},
                      {{5, 5}, {5, 6}, SOUTH},
                      {{5, 5}, {4, 5}, WEST}}) {
        EXPECT_EQ(getDirection(c.from, c.to), c.expected);
    }
    struct TurnCase {
        Direction a, b;
        bool turn;
    };
    // Only a quarter turn counts as a turn; keeping the direction or reversing it does not.
    for (TurnCase c : {TurnCase{NORTH, EAST, true},
                       {NORTH, WEST, true},
                       {NORTH, NORTH, false},
                       {NORTH, SOUTH, false},
                       {EAST, SOUTH, true},
                       {WEST, EAST, false}}) {
        EXPECT_EQ(isTurn(c.a, c.b), c.turn) << c.a << "->" << c.b;
    }
}

// Seeds whose first double draw is below / at or above 0.7.
unsigned findSeed(bool below, unsigned from = 0) {
    // The scan counts up from `from` until it finds a seed whose first uniform double on a fresh
    // engine falls on the wanted side of 0.7. With a non-empty path, that is the first value the
    // walk draws for its step.
    for (unsigned seed = from;; ++seed) {
        std::mt19937 probe(seed);
        if ((std::uniform_real_distribution<double>(0.0, 1.0)(probe) < 0.7) == below) return seed;
    }
}

// The walk has come east from (5, 5) to (6, 5); returns where one more step goes.
std::pair<int, int> stepAfterComingEast(unsigned seed, bool blockTurns) {
    // Only the two path cells start visited. With blockTurns, the north (6, 4) and south (6, 6)
    // neighbours are visited too, which leaves straight east to (7, 5) as the only open cell.
    freshLattice();
    cellAt(5, 5).visited = cellAt(6, 5).visited = true;
    if (blockTurns) cellAt(6, 4).visited = cellAt(6, 6).visited = true;
    MazePath path{{5, 5}, {6, 5}};
    std::mt19937 rng(seed);
    advanceMazeWalk(grid.mazeGrid, path, rng, 1);
    return path.back();
}

TEST(Maze, WalkPrefersTheFirstTurnAndGoesStraightOnlyWhenItMust) {
    for (unsigned from : {0u, 100u, 1000u}) {
        // With a draw below 0.7 and both turns open, the step goes north to (6, 4), not south.
        EXPECT_EQ(stepAfterComingEast(findSeed(true, from), false), std::make_pair(6, 4))
            << "north comes before south among the turns";
        // With both turns blocked, the step goes straight to (7, 5) whichever side of 0.7 the draw
        // falls on.
        for (bool below : {true, false})
            EXPECT_EQ(stepAfterComingEast(findSeed(below, from), true), std::make_pair(7, 5));
    }
    int turns = 0;
    // This counts the seeds whose step stayed in column 6, that is, turned. At 0.7 + 0.3 * 2/3 =
    // 0.9, about 180 of 200 are expected, and the bound of 150 leaves margin.
    for (unsigned seed = 0; seed < 200; ++seed)
        turns += stepAfterComingEast(seed, false).first == 6;
    EXPECT_GT(turns, 150) << "u < 0.7 plus two thirds of the rest turn";
}

TEST(Maze, FirstStepTurnsAgainstARandomLastDirection) {
    for (unsigned seed = 0; seed < 40; ++seed) {
        freshLattice();
        MazePath path;
        // The replay engine reproduces the walk's draws on an empty path: first an int 0..3 for a
        // random last direction, then the double compared with 0.7.
        std::mt19937 rng(seed), replay(seed);
        advanceMazeWalk(grid.mazeGrid, path, rng, 1);
        ASSERT_EQ(path.size(), 2u);
        EXPECT_TRUE(cellAt(20, 12).visited);
        const auto last = static_cast<Direction>(std::uniform_int_distribution<int>(0, 3)(replay));
        // A turn is required only when the draw is below 0.7; otherwise no direction is checked.
        if (std::uniform_real_distribution<double>(0.0, 1.0)(replay) < 0.7) {
            EXPECT_TRUE(isTurn(last, getDirection(path[0], path[1]))) << seed;
        }
    }
}

TEST(Maze, BorderCellsNeverOpenOffTheLattice) {
    // The set covers the four corners plus one cell on each edge.
    const std::pair<int, int> border[] = {{0, 0},  {39, 0},  {0, 24}, {39, 24},
                                          {17, 0}, {39, 11}, {8, 24}, {0, 20}};
    for (auto [x, y] : border) {
        for (unsigned seed = 0; seed < 25; ++seed) {
            freshLattice();
            // Only the start cell is visited, so the single step must reach an unvisited neighbour
            // inside the lattice.
            cellAt(x, y).visited = true;
            MazePath path{{x, y}};
            std::mt19937 rng(seed);
            advanceMazeWalk(grid.mazeGrid, path, rng, 1);
            ASSERT_EQ(path.size(), 2u);
            const auto [nx, ny] = path.back();
            ASSERT_TRUE(nx >= 0 && nx < MAZE_COLUMNS && ny >= 0 && ny < MAZE_ROWS) << x << "," << y;
            // A Manhattan distance of 1 means exactly one orthogonal move.
            EXPECT_EQ(std::abs(nx - x) + std::abs(ny - y), 1);
        }
    }
}

TEST(Maze, DeadEndBacksUpOneCellPerStep) {
    freshLattice();
    // With every cell visited, no step can advance. Each of the 5 steps pops one cell, taking the
    // 7-cell path down to 2.
    for (MazeCell& cell : grid.mazeGrid) cell.visited = true;
    MazePath path;
    for (int x = 0; x < 7; ++x) path.push_back({x, 0});
    std::mt19937 rng(1);
    advanceMazeWalk(grid.mazeGrid, path, rng, 5);
    EXPECT_EQ(path.size(), 2u);
}

TEST(Maze, SeedsComeFromRandAsColumnThenRowAndDrawAsClosedBoxes) {
    freshLattice();
    grid.growthPoints.clear();
    // The same srand(31) comes before both the expected draws and plantMazeSeeds. The seeds are
    // drawn as column (rand % 40) then row (rand % 25), so the two sequences match.
    std::srand(31);
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < 5; ++i) {
        const int x = std::rand() % 40;
        const int y = std::rand() % 25;
        expected.push_back({x, y});
    }
    std::srand(31);
    grid.mazeGrid.clear();  // sized by the planting itself
    plantMazeSeeds(grid);
    ASSERT_EQ(grid.mazeGrid.size(), 1000u);
    EXPECT_EQ(grid.growthPoints, expected);
    // Two seeds can fall on the same cell, so the line count below uses the active cells rather
    // than 5.
    int active = 0;
    for (const MazeCell& cell : grid.mazeGrid) {
        EXPECT_FALSE(cell.visited);
        active += cell.active;
    }
    for (auto [x, y] : expected) EXPECT_TRUE(cellAt(x, y).active);
    buildMazeLines(grid.mazeGrid);
    // Each active seed box draws 4 walls of 2 vertices, which is 8 vertices per box.
    EXPECT_EQ(mazeLineVertices().size(), 8u * active) << "every seed box keeps its four walls";
}

TEST(Maze, LinesSitOnTheSharedSidesWithRowZeroAtTheBottom) {
    freshLattice();
    // Cell (0, 0) is visited with north and east open, leaving walls 2 and 3. Cell (39, 24) is
    // active with west, south and north open, leaving only wall 1.
    MazeCell& cell = cellAt(0, 0);
    cell.visited = true;
    cell.walls[NORTH] = cell.walls[EAST] = false;
    cellAt(39, 24).active = true;
    cellAt(39, 24).walls[WEST] = cellAt(39, 24).walls[SOUTH] = cellAt(39, 24).walls[NORTH] = false;
    buildMazeLines(grid.mazeGrid);
    struct Vertex {
        float x, y;
    };
    // The lattice fills -1..1, so a cell is 2/40 = 0.05 wide and 2/25 = 0.08 tall. Row 0 is at the
    // bottom and south points to row y + 1, so the south wall of (0, 0) lies on its upper edge at
    // y = -0.92.
    const Vertex expected[] = {{-1.0f, -0.92f}, {-0.95f, -0.92f},  // cell (0, 0) wall 2
                               {-1.0f, -1.0f},  {-1.0f, -0.92f},   // cell (0, 0) wall 3
                               {1.0f, 1.0f},    {1.0f, 0.92f}};    // cell (39, 24) wall 1
    ASSERT_EQ(mazeLineVertices().size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(mazeLineVertices()[i].position[0], expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(mazeLineVertices()[i].position[1], expected[i].y, 1e-5f) << i;
        EXPECT_EQ(mazeLineVertices()[i].position[2], 0.0f);
        // Every line vertex has colour components summing to 3, and brightness and index both
        // equal to 1.
        EXPECT_EQ(mazeLineVertices()[i].color[0] + mazeLineVertices()[i].color[1] +
                      mazeLineVertices()[i].color[2],
                  3.0f);
        EXPECT_EQ(mazeLineVertices()[i].brightness, 1.0f);
        EXPECT_EQ(mazeLineVertices()[i].index, 1.0f);
    }
}

TEST(Maze, NothingHappensBeforeTheLatticeExists) {
    // With an empty lattice, both the walk and the line build must do nothing.
    grid.mazeGrid.clear();
    MazePath path;
    std::mt19937 rng(3);
    advanceMazeWalk(grid.mazeGrid, path, rng, 5);
    EXPECT_TRUE(path.empty());
    buildMazeLines(grid.mazeGrid);
    EXPECT_TRUE(mazeLineVertices().empty());
}

}  // namespace
