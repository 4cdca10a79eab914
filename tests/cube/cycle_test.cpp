// SPDX-License-Identifier: GPL-3.0-or-later
// The automatic cycle: shuffle draws, the pause, the solve, the hand-overs, the tick counts.

#include <gtest/gtest.h>
#include <cstdlib>

#include "tests/cube/scene_fixture.h"

namespace {

// The moves a shuffle makes after srand(seed): one unused draw, then axis, layer, direction.
std::vector<CubeMove> expectedShuffle(unsigned seed) {
    std::srand(seed);
    (void)std::rand();
    std::vector<CubeMove> moves;
    for (int i = 0; i < 10; ++i) {
        const int axis = std::rand() % 3;
        const int layer = std::rand() % 3 - 1;
        const bool clockwise = std::rand() % 2 == 0;
        moves.push_back({axis, layer, clockwise});
    }
    return moves;
}

int ticksUntil(bool (*done)(), int limit = 5000) {
    int ticks = 0;
    while (!done() && ticks < limit) {
        advanceCubeDemo();
        ++ticks;
    }
    return ticks;
}

TEST(Cycle, ShuffleThenPauseThenSolveBringsEveryPieceHome) {
    for (unsigned seed : {1u, 42u, 2026u}) {
        resetCubeDemoState();
        const std::vector<CubeFace> home = cubes;
        const std::vector<CubeMove> expected = expectedShuffle(seed);
        std::srand(seed);
        testing::internal::CaptureStdout();
        startAutomaticShuffle();
        const int shuffleTicks = ticksUntil([] { return cubeState == Idle; });
        const std::vector<CubeMove> made = shuffleMoves;
        const float pause = stateMachineDelay;
        const int pauseTicks = ticksUntil([] { return cubeState == Solving; });
        const int solveTicks = ticksUntil([] { return cubeState == Earthquake; });
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(shuffleTicks, 321);  // ten turns of 32 ticks, then the completion tick
        EXPECT_FLOAT_EQ(pause, 2.0f);
        EXPECT_EQ(pauseTicks, 125);
        EXPECT_EQ(solveTicks, 320);  // the first solve turn steps in the tick the pause ends
        EXPECT_TRUE(shuffleMoves.empty());
        ASSERT_EQ(made.size(), 10u);
        for (size_t i = 0; i < 10; ++i) {  // rand() drawn as axis, layer, direction
            EXPECT_EQ(made[i].axis, expected[i].axis);
            EXPECT_EQ(made[i].layer, expected[i].layer);
            EXPECT_EQ(made[i].clockwise, expected[i].clockwise);
        }
        for (size_t i = 0; i < cubes.size(); ++i) {
            EXPECT_EQ(cubes[i].gridX, home[i].gridX) << "piece " << i;
            EXPECT_EQ(cubes[i].gridY, home[i].gridY) << "piece " << i;
            EXPECT_EQ(cubes[i].gridZ, home[i].gridZ) << "piece " << i;
        }
    }
}

TEST(Cycle, PrintsTheShuffleAndSolveMessagesInOrder) {
    resetCubeDemoState();
    const std::vector<CubeMove> expected = expectedShuffle(9);
    std::srand(9);
    testing::internal::CaptureStdout();
    startAutomaticShuffle();
    ticksUntil([] { return cubeState == Earthquake; });
    const std::string output = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines = {"Starting automatic shuffle sequence\n",
                                      "Will perform 10 random moves\n"};
    for (int i = 0; i < 10; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "Shuffle move %d: Axis %d, Layer %d, Clockwise %d\n",
                      i + 1, expected[i].axis, expected[i].layer, expected[i].clockwise ? 1 : 0);
        lines.push_back(line);
    }
    lines.push_back("Shuffle complete. Starting solve after delay.\n");
    lines.push_back("Starting automatic solve sequence\n");
    for (int i = 9; i >= 0; --i) {
        char line[96];
        std::snprintf(line, sizeof line, "Solve move: Axis %d, Layer %d, Clockwise %d\n",
                      expected[i].axis, expected[i].layer, expected[i].clockwise ? 0 : 1);
        lines.push_back(line);
    }
    lines.push_back("Solve complete. Starting earthquake transition.\n");
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << output;
        at = found + line.size();
    }
    EXPECT_EQ(countOccurrences(output, "Shuffle move "), 10);
}

TEST(Cycle, StartingAShuffleWhileShufflingChangesNothing) {
    resetCubeDemoState();
    std::srand(5);
    startAutomaticShuffle();
    for (int tick = 0; tick < 40; ++tick) advanceCubeDemo();  // second turn under way
    const std::vector<CubeMove> moves = shuffleMoves;
    const int32_t left = shuffleMovesLeft;
    const bool animating = isAnimating;
    testing::internal::CaptureStdout();
    startAutomaticShuffle();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Starting automatic shuffle sequence\n");
    EXPECT_EQ(cubeState, Shuffling);
    EXPECT_EQ(shuffleMoves.size(), moves.size());
    EXPECT_EQ(shuffleMovesLeft, left);
    EXPECT_EQ(isAnimating, animating);
    const int next = std::rand();
    std::srand(5);
    for (int draw = 0; draw < 1 + 3 * 2; ++draw) (void)std::rand();
    EXPECT_EQ(next, std::rand());  // the generator was not advanced
}

TEST(Cycle, HandOversAfterTheSolve) {
    struct Case {
        const char* name;
        int32_t state;
        bool physics, restoration, pongAlready;
        float earthquakeClock;
        int32_t stateAfter;
        const char* message;  // "" when the step prints nothing of the cycle's own
    };
    const Case cases[] = {
        {"quake still young", Earthquake, true, false, false, 6.9f, Earthquake, ""},
        {"quake long enough", Earthquake, true, false, false, 7.1f, Restoring,
         "Earthquake has run long enough. Starting restoration.\n"},
        {"restoration started elsewhere", Earthquake, false, true, false, 9.0f, Earthquake, ""},
        {"quake and restoration over", Earthquake, false, false, false, 9.0f, Shuffling,
         "Earthquake and restoration complete. Starting new shuffle.\n"},
        {"restoring", Restoring, false, true, false, 9.0f, Restoring, ""},
        {"restored, first time", Restoring, false, false, false, 9.0f, Restoring,
         "Restoration complete. Starting Pong game!\n"},
        {"restored, Pong already started", Restoring, false, false, true, 9.0f, Shuffling,
         "Restoration complete. Starting new shuffle.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetCubeDemoState();
        cubeState = c.state;
        physicsActive = c.physics;
        restorationPhase = c.restoration;
        pongStarted = c.pongAlready;
        globalTime = 20.0f;
        physicsStartTime = globalTime - c.earthquakeClock;
        testing::internal::CaptureStdout();
        updateStateMachine(0.016f);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(cubeState, c.stateAfter);
        if (*c.message) {
            EXPECT_EQ(output.find(c.message), 0u) << output;
        } else {
            EXPECT_EQ(output, "");
        }
        if (c.stateAfter == Restoring && c.state == Earthquake) {
            EXPECT_TRUE(restorationPhase);
        }
        if (c.state == Restoring && !c.restoration) {
            EXPECT_TRUE(pongStarted);
        }
    }
    pongMode = false;
}

TEST(Cycle, APauseRunningOutOutsideIdleStartsNothing) {
    resetCubeDemoState();
    cubeState = Shuffling;  // a key started a new shuffle during the pause
    shuffleMovesLeft = 0;
    stateMachineDelay = 0.02f;
    updateStateMachine(0.016f);
    EXPECT_NEAR(stateMachineDelay, 0.004f, 1e-6f);
    updateStateMachine(0.016f);  // runs out: no solve, and no shuffle step in the same tick
    EXPECT_EQ(stateMachineDelay, 0.0f);
    EXPECT_EQ(cubeState, Shuffling);
}

}  // namespace
