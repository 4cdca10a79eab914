// SPDX-License-Identifier: GPL-3.0-or-later
// The life lattice: B3/S23 on a torus, its rate limit, seeding and the pixel-to-cell map.

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <utility>

#include "visualizer/effects/effects.h"

namespace {

// One state is shared by every test, and each test rebuilds the lattices it reads.
GridState grid;  // the state the steps under test change

using Cells = std::set<std::pair<int, int>>;  // (row, column)

// The next-state list is also cleared, so no leftovers from an earlier test can reach the step.
void setLattice(const Cells& alive) {
    grid.gameOfLifeState.assign(LIFE_ROWS * LIFE_COLUMNS, false);
    grid.nextGameOfLifeState.assign(LIFE_ROWS * LIFE_COLUMNS, false);
    for (auto [row, column] : alive) grid.gameOfLifeState[row * LIFE_COLUMNS + column] = true;
}

Cells liveCells() {
    Cells alive;
    for (int i = 0; i < LIFE_ROWS * LIFE_COLUMNS; ++i)
        if (grid.gameOfLifeState[i]) alive.insert({i / LIFE_COLUMNS, i % LIFE_COLUMNS});
    return alive;
}

// Adding LIFE_ROWS or LIFE_COLUMNS before the modulo keeps offsets down to minus one lattice width
// in range. For example, row -1 maps to 49 on 50 rows.
Cells shifted(const Cells& cells, int rows, int columns) {
    Cells out;
    for (auto [r, c] : cells)
        out.insert(
            {(r + rows + LIFE_ROWS) % LIFE_ROWS, (c + columns + LIFE_COLUMNS) % LIFE_COLUMNS});
    return out;
}

TEST(GameOfLife, BlinkerOscillatesWithPeriodTwoAlsoAcrossTheCorner) {
    struct Case {
        int row, column;
    };  // centre of the horizontal blinker
    // The centres (0,0) and (49,79) put the blinker's arms across the edges and the corner.
    for (Case c : {Case{10, 10}, {0, 0}, {49, 79}}) {
        const Cells horizontal = shifted({{0, -1}, {0, 0}, {0, 1}}, c.row, c.column);
        const Cells vertical = shifted({{-1, 0}, {0, 0}, {1, 0}}, c.row, c.column);
        setLattice(horizontal);
        stepGameOfLife(grid);
        EXPECT_EQ(liveCells(), vertical) << c.row << "," << c.column;
        stepGameOfLife(grid);
        EXPECT_EQ(liveCells(), horizontal) << c.row << "," << c.column;
    }
}

TEST(GameOfLife, GliderLeavingTheRightEdgeReentersOnTheLeft) {
    // Moves one row down and one column right every four generations.
    const Cells glider = shifted({{0, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}, 47, 77);
    setLattice(glider);
    for (int generation = 0; generation < 16; ++generation) stepGameOfLife(grid);
    // After 16 generations the glider has moved four rows and four columns. Rows 51–53 and columns
    // 81–83 wrap to 1–3, as the assert below requires.
    const Cells expected = shifted(glider, 4, 4);
    EXPECT_EQ(liveCells(), expected);
    for (auto [row, column] : expected)
        ASSERT_TRUE(row < 5 && column < 5) << "fixture wraps both ways";
}

TEST(GameOfLife, CellIsBornFromNeighboursAcrossTheWrap) {
    struct Case {
        int row, column;
        Cells neighbours;
    };
    // In every case the three neighbours lie only across the wrap, so a birth proves that the
    // neighbour count wraps.
    const Case cases[] = {
        {0, 10, {{49, 9}, {49, 10}, {49, 11}}},
        {20, 0, {{19, 79}, {20, 79}, {21, 79}}},
        {0, 0, {{49, 79}, {0, 79}, {1, 79}}},
        {49, 79, {{0, 0}, {0, 78}, {48, 0}}},
    };
    for (const Case& c : cases) {
        setLattice(c.neighbours);
        stepGameOfLife(grid);
        EXPECT_TRUE(grid.gameOfLifeState[c.row * LIFE_COLUMNS + c.column])
            << c.row << "," << c.column;
    }
}

TEST(GameOfLife, SurvivalAndDeathFollowB3S23) {
    struct Case {
        bool aliveBefore;
        int neighbours;
        bool aliveAfter;
    };
    const Case cases[] = {{true, 1, false},  {true, 2, true},  {true, 3, true},  {true, 4, false},
                          {false, 2, false}, {false, 3, true}, {false, 4, false}};
    // Up to four neighbours are placed above and to the left of (25,40), enough to test counts
    // from 1 to 4.
    const std::pair<int, int> ring[] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}};
    for (const Case& c : cases) {
        Cells alive;
        if (c.aliveBefore) alive.insert({25, 40});
        for (int i = 0; i < c.neighbours; ++i)
            alive.insert({25 + ring[i].first, 40 + ring[i].second});
        setLattice(alive);
        stepGameOfLife(grid);
        EXPECT_EQ(grid.gameOfLifeState[25 * LIFE_COLUMNS + 40], c.aliveAfter)
            << c.aliveBefore << " with " << c.neighbours;
    }
}

TEST(GameOfLife, StepsAtMostOncePerFifthOfASecond) {
    struct Case {
        float last, now;
        bool steps;
    };
    // 0.1 s and 0.125 s since the last step are too soon, while 0.25 s or more steps the lattice.
    const Case cases[] = {{12.0f, 12.1f, false},
                          {12.0f, 12.125f, false},
                          {12.0f, 12.25f, true},
                          {12.0f, 13.0f, true},
                          {0.0f, 12.0f, true}};
    for (const Case& c : cases) {
        setLattice({{10, 9}, {10, 10}, {10, 11}});
        grid.lastGameOfLifeUpdate = c.last;
        grid.time = c.now;
        updateGameOfLife(grid);
        // The horizontal blinker turns vertical only if a step happened, which brings (9,10) to
        // life.
        EXPECT_EQ(liveCells().count({9, 10}) == 1, c.steps) << c.last << " -> " << c.now;
        EXPECT_EQ(grid.lastGameOfLifeUpdate, c.steps ? c.now : c.last);
    }
}

TEST(GameOfLife, FramesATenthApartStepEveryOtherFrame) {
    setLattice({{10, 9}, {10, 10}, {10, 11}});
    grid.lastGameOfLifeUpdate = 0.0f;
    int steps = 0;
    // Because of float rounding, two frames a tenth apart can fall just short of 0.2 s. Some steps
    // then wait a third frame, hence the range of 7 to 10 instead of exactly 10.
    for (int frame = 0; frame < 20; ++frame) {
        grid.time = 12.0f + 0.1f * frame;
        const float before = grid.lastGameOfLifeUpdate;
        updateGameOfLife(grid);
        if (grid.lastGameOfLifeUpdate != before) {
            ++steps;
            EXPECT_GE(grid.time - before, 0.2f);
        }
    }
    EXPECT_GE(steps, 7);
    EXPECT_LE(steps, 10);
}

TEST(GameOfLife, SeedingDrawsOneFloatPerCellAndKeepsThoseBelowPointThree) {
    // The oversized live list and the empty next list must both come back with 4000 cells.
    grid.gameOfLifeState.assign(5000, true);  // sizes are corrected whatever they were
    grid.nextGameOfLifeState.clear();
    // A second engine with the same seed replays the draws, so each cell is alive exactly when its
    // own float is below 0.3.
    std::mt19937 engine(2024), replay(2024);
    seedGameOfLife(grid, engine);
    ASSERT_EQ(grid.gameOfLifeState.size(), 4000u);
    ASSERT_EQ(grid.nextGameOfLifeState.size(), 4000u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int alive = 0;
    for (int cell = 0; cell < 4000; ++cell) {
        ASSERT_EQ(grid.gameOfLifeState[cell], unit(replay) < 0.3f) << cell;
        alive += grid.gameOfLifeState[cell];
    }
    EXPECT_NEAR(alive / 4000.0, 0.3, 0.03);
    EXPECT_EQ(engine(), replay()) << "exactly one engine output per cell";
}

TEST(GameOfLife, UpdateBeforeSeedingStaysInsideTheLattice) {
    grid.gameOfLifeState.clear();
    grid.nextGameOfLifeState.clear();
    grid.lastGameOfLifeUpdate = 0.0f;
    grid.time = 12.0f;
    updateGameOfLife(grid);
    // Updating before seeding resizes the lattice to 4000 cells, all of them dead.
    EXPECT_EQ(grid.gameOfLifeState.size(), 4000u);
    EXPECT_TRUE(liveCells().empty());
}

TEST(GameOfLife, PixelsMapToTheCellOfTheirFourByFourBlock) {
    initLifeCellOfPixel(grid);
    ASSERT_EQ(grid.lifeCellOfPixel.size(), 64000u);
    struct Case {
        int x, y, cell;
    };
    // A cell is (y/4)×80 + x/4. For example, (161,102) gives 25×80 + 40 = 2040, and (319,199)
    // gives 49×80 + 79 = 3999.
    for (Case c : {Case{0, 0, 0},
                   {3, 3, 0},
                   {4, 0, 1},
                   {0, 4, 80},
                   {3, 4, 80},
                   {161, 102, 2040},
                   {319, 199, 3999}}) {
        EXPECT_EQ(grid.lifeCellOfPixel[c.y * 320 + c.x], c.cell) << c.x << "," << c.y;
    }
}

}  // namespace
