// SPDX-License-Identifier: GPL-3.0-or-later
// Two automatic cycles tick by tick without a window: shuffle, solve, earthquake, restoration,
// Pong once.

#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

#include "tests/cube/motion_fixture.h"

namespace {

// Compares integer grid coordinates only, not positions, pairing each piece with the home record
// at the same index. A single mismatch returns false at once.
bool everyPieceHomeInGrid(const CubeDemo& demo) {
    for (size_t i = 0; i < demo.pieces.size(); ++i) {
        const PieceHome& home = demo.homes[i];
        const CubePiece& piece = demo.pieces[i];
        if (piece.gridX != home.gridX || piece.gridY != home.gridY || piece.gridZ != home.gridZ) {
            return false;
        }
    }
    return true;
}

TEST(AutomaticCycle, RunsTwiceWithPongStartedOnceAndEveryRestorationEndsHome) {
    CubeDemo demo;
    // A fixed seed makes the shuffle, and so the stage sequence checked below, the same on every
    // run.
    std::srand(2024);
    // Stdout is captured so the stage announcements can be counted once the loop ends.
    testing::internal::CaptureStdout();
    startAutomaticShuffle(demo);

    std::vector<CycleStage> stages{demo.stage};
    int restorations = 0, restorationsHome = 0, solvedAtKickOff = 0;
    // The loop stops as soon as the second restoration ends. The 6000-tick cap only keeps a stuck
    // state machine from looping forever.
    for (int tick = 0; tick < 6000 && restorations < 2; ++tick) {
        const PieceMotion before = demo.motion;
        tickSilently(demo);
        if (demo.stage != stages.back()) stages.push_back(demo.stage);
        // Counts the ticks on which an earthquake starts while every grid coordinate is already
        // home, meaning the solve undid the shuffle first.
        if (before != PieceMotion::Earthquake && demo.motion == PieceMotion::Earthquake &&
            everyPieceHomeInGrid(demo))
            ++solvedAtKickOff;
        // A restoration counts as finished on the tick its motion changes to anything else. At
        // that point every position must equal its home exactly.
        if (before == PieceMotion::Restoration && demo.motion != PieceMotion::Restoration) {
            ++restorations;
            if (everyPieceHomeInGrid(demo)) ++restorationsHome;
            for (size_t i = 0; i < demo.pieces.size(); ++i) {
                EXPECT_EQ(demo.pieces[i].position, demo.homes[i].position) << i;
            }
        }
    }
    for (int tick = 0; tick < 3; ++tick)
        tickSilently(demo);  // the state machine acts on the next tick
    if (demo.stage != stages.back()) stages.push_back(demo.stage);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(restorations, 2);
    EXPECT_EQ(restorationsHome, 2);
    EXPECT_EQ(solvedAtKickOff, 2) << "the solve undoes the shuffle before each earthquake";
    using S = CycleStage;
    // Two full cycles, then the start of a third shuffle. The output counts below show that only
    // the first restoration starts Pong.
    const std::vector<CycleStage> expected{S::Shuffling,  S::Idle,      S::Solving,  S::Earthquake,
                                           S::Restoring,  S::Shuffling, S::Idle,     S::Solving,
                                           S::Earthquake, S::Restoring, S::Shuffling};
    EXPECT_EQ(stages, expected);
    EXPECT_EQ(countOccurrences(output, "Restoration complete. Starting Pong game!\n"), 1);
    EXPECT_EQ(countOccurrences(output, "Restoration complete. Starting new shuffle.\n"), 2);
    EXPECT_EQ(countOccurrences(output, "Earthquake has run long enough. Starting restoration.\n"),
              2);
    EXPECT_TRUE(demo.pong.on) << "Pong plays on through the later cycles";
    EXPECT_TRUE(demo.pong.startedByCycle);
}

}  // namespace
