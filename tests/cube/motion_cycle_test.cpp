// SPDX-License-Identifier: GPL-3.0-or-later
// Two automatic cycles tick by tick without a window: shuffle, solve, earthquake, restoration,
// Pong once.

#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

#include "tests/cube/motion_fixture.h"

namespace {

bool everyPieceHomeInGrid() {
    for (size_t i = 0; i < cubes.size(); ++i) {
        const OriginalPosition& home = originalPositions[i];
        if (cubes[i].gridX != home.gridX || cubes[i].gridY != home.gridY ||
            cubes[i].gridZ != home.gridZ) {
            return false;
        }
    }
    return true;
}

TEST(AutomaticCycle, RunsTwiceWithPongStartedOnceAndEveryRestorationEndsHome) {
    resetMotionState();
    std::srand(2024);
    layOutSolvedCube();
    testing::internal::CaptureStdout();
    startAutomaticShuffle();

    std::vector<int32_t> states{cubeState};
    int restorations = 0, restorationsHome = 0, solvedAtKickOff = 0;
    for (int tick = 0; tick < 6000 && restorations < 2; ++tick) {
        const bool wasRestoring = restorationPhase;
        const bool wasQuaking = physicsActive;
        advanceCubeDemo();
        if (cubeState != states.back()) states.push_back(cubeState);
        if (!wasQuaking && physicsActive && everyPieceHomeInGrid()) ++solvedAtKickOff;
        if (wasRestoring && !restorationPhase) {
            ++restorations;
            if (everyPieceHomeInGrid()) ++restorationsHome;
            for (size_t i = 0; i < cubes.size(); ++i) {
                EXPECT_EQ(cubes[i].position, originalPositions[i].position) << i;
            }
        }
    }
    for (int tick = 0; tick < 3; ++tick)
        advanceCubeDemo();  // the state machine acts on the next tick
    if (cubeState != states.back()) states.push_back(cubeState);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(restorations, 2);
    EXPECT_EQ(restorationsHome, 2);
    EXPECT_EQ(solvedAtKickOff, 2) << "the solve undoes the shuffle before each earthquake";
    const std::vector<int32_t> expected{Shuffling,  Idle,      Solving,  Earthquake,
                                        Restoring,  Shuffling, Idle,     Solving,
                                        Earthquake, Restoring, Shuffling};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(countOccurrences(output, "Restoration complete. Starting Pong game!\n"), 1);
    EXPECT_EQ(countOccurrences(output, "Restoration complete. Starting new shuffle.\n"), 2);
    EXPECT_EQ(countOccurrences(output, "Earthquake has run long enough. Starting restoration.\n"),
              2);
    EXPECT_TRUE(pongMode);
    EXPECT_TRUE(pongStarted);
}

}  // namespace
