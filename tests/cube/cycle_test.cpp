// SPDX-License-Identifier: GPL-3.0-or-later
// The automatic cycle: shuffle draws, the pause, the solve, the hand-overs, the tick counts.

#include <gtest/gtest.h>
#include <cstdlib>

#include "cube/cycle.h"
#include "tests/cube/scene_fixture.h"

namespace {

// The moves a shuffle makes after srand(seed): one unused draw, then axis, layer, direction.
std::vector<CubeMove> expectedShuffle(unsigned seed) {
    std::srand(seed);
    (void)std::rand();
    std::vector<CubeMove> moves;
    for (int i = 0; i < 10; ++i) {
        // Layer is −1, 0 or 1; the move is clockwise when the draw is even.
        const int axis = std::rand() % 3;
        const int layer = std::rand() % 3 - 1;
        const bool clockwise = std::rand() % 2 == 0;
        moves.push_back({axis, layer, clockwise});
    }
    return moves;
}

// Returns 0 if the stage is already reached; stops at limit, 5000 by default, so a stalled cycle
// ends the loop with a count that fails the expected numbers.
int ticksUntil(CubeDemo& demo, CycleStage stage, int limit = 5000) {
    int ticks = 0;
    while (demo.stage != stage && ticks < limit) {
        tickSilently(demo);
        ++ticks;
    }
    return ticks;
}

TEST(Cycle, ShuffleThenPauseThenSolveBringsEveryPieceHomeThenTheEarthquakeRunsSevenSeconds) {
    for (unsigned seed : {1u, 42u, 2026u}) {
        CubeDemo demo;
        const std::vector<CubePiece> home = demo.pieces;
        const std::vector<CubeMove> expected = expectedShuffle(seed);
        // Reseeding makes the shuffle draw exactly the moves expectedShuffle computed.
        std::srand(seed);
        testing::internal::CaptureStdout();
        startAutomaticShuffle(demo);
        const int shuffleTicks = ticksUntil(demo, CycleStage::Idle);
        const std::vector<CubeMove> made = demo.shuffleMoves;
        // Read as soon as the shuffle reaches Idle, before any tick of the pause.
        const float pause = demo.solvePauseLeft;
        const int pauseTicks = ticksUntil(demo, CycleStage::Solving);
        const int solveTicks = ticksUntil(demo, CycleStage::Earthquake);
        const int quakeTicks = ticksUntil(demo, CycleStage::Restoring);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(shuffleTicks, 321);  // ten turns of 32 ticks, then the completion tick
        EXPECT_FLOAT_EQ(pause, 2.0f);
        // 2.0 s at 0.016 s per tick is 125 ticks.
        EXPECT_EQ(pauseTicks, 125);
        EXPECT_EQ(solveTicks, 320);  // the first solve turn steps in the tick the pause ends
        // 7 / 0.016 = 437.5, so tick 438 is the first past 7 s.
        EXPECT_EQ(quakeTicks, 438) << "7 s of the cube's own clock, 16 ms per tick";
        // The solve has used up the recorded moves.
        EXPECT_TRUE(demo.shuffleMoves.empty());
        ASSERT_EQ(made.size(), 10u);
        for (size_t i = 0; i < 10; ++i) {  // rand() drawn as axis, layer, direction
            EXPECT_EQ(made[i].axis, expected[i].axis);
            EXPECT_EQ(made[i].layer, expected[i].layer);
            EXPECT_EQ(made[i].clockwise, expected[i].clockwise);
        }
        // After the solve, every piece is back in its starting grid cell.
        for (size_t i = 0; i < demo.pieces.size(); ++i) {
            EXPECT_EQ(demo.pieces[i].gridX, home[i].gridX) << "piece " << i;
            EXPECT_EQ(demo.pieces[i].gridY, home[i].gridY) << "piece " << i;
            EXPECT_EQ(demo.pieces[i].gridZ, home[i].gridZ) << "piece " << i;
        }
    }
}

TEST(Cycle, PrintsTheShuffleAndSolveMessagesInOrder) {
    CubeDemo demo;
    const std::vector<CubeMove> expected = expectedShuffle(9);
    std::srand(9);
    testing::internal::CaptureStdout();
    startAutomaticShuffle(demo);
    ticksUntil(demo, CycleStage::Earthquake);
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
    // The solve replays the shuffle backwards, last move first, each with its direction reversed.
    for (int i = 9; i >= 0; --i) {
        char line[96];
        std::snprintf(line, sizeof line, "Solve move: Axis %d, Layer %d, Clockwise %d\n",
                      expected[i].axis, expected[i].layer, expected[i].clockwise ? 0 : 1);
        lines.push_back(line);
    }
    lines.push_back("Solve complete. Starting earthquake transition.\n");
    size_t at = 0;
    for (const std::string& line : lines) {
        // Searching from the end of the previous match makes order matter, not just presence.
        const size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << output;
        at = found + line.size();
    }
    EXPECT_EQ(countOccurrences(output, "Shuffle move "), 10);
}

TEST(Cycle, StartingAShuffleWhileShufflingChangesNothing) {
    CubeDemo demo;
    std::srand(5);
    startAutomaticShuffle(demo);
    // A turn lasts 32 ticks, so after 40 ticks the first turn is done and the second has begun.
    for (int tick = 0; tick < 40; ++tick) tickSilently(demo);  // second turn under way
    const std::vector<CubeMove> moves = demo.shuffleMoves;
    const int32_t left = demo.shuffleMovesLeft;
    const bool turning = demo.turning;
    testing::internal::CaptureStdout();
    startAutomaticShuffle(demo);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Starting automatic shuffle sequence\n");
    EXPECT_EQ(demo.stage, CycleStage::Shuffling);
    EXPECT_EQ(demo.shuffleMoves.size(), moves.size());
    EXPECT_EQ(demo.shuffleMovesLeft, left);
    EXPECT_EQ(demo.turning, turning);
    // Before the second call, the shuffle has drawn 1 unused value plus 3 per started move, 7 in
    // all. If the rand() after it equals the 8th draw from seed 5, the second call drew nothing.
    const int next = std::rand();
    std::srand(5);
    for (int draw = 0; draw < 1 + 3 * 2; ++draw) (void)std::rand();
    EXPECT_EQ(next, std::rand());  // the generator was not advanced
}

TEST(Cycle, HandOversAfterTheSolve) {
    using S = CycleStage;
    using M = PieceMotion;
    struct Case {
        const char* name;
        CycleStage stage;
        PieceMotion motion;
        bool pongAlready;
        float earthquakeClock;
        CycleStage stageAfter;
        const char* message;  // "" when the step prints nothing of the cycle's own
    };
    // The cases place the 7 s earthquake limit between 6.9 and 7.1 s of elapsed clock.
    const Case cases[] = {
        {"quake still young", S::Earthquake, M::Earthquake, false, 6.9f, S::Earthquake, ""},
        {"quake long enough", S::Earthquake, M::Earthquake, false, 7.1f, S::Restoring,
         "Earthquake has run long enough. Starting restoration.\n"},
        {"restoration started elsewhere", S::Earthquake, M::Restoration, false, 9.0f, S::Earthquake,
         ""},
        {"quake and restoration over", S::Earthquake, M::LayerTurnsOnly, false, 9.0f, S::Shuffling,
         "Earthquake and restoration complete. Starting new shuffle.\n"},
        {"restoring", S::Restoring, M::Restoration, false, 9.0f, S::Restoring, ""},
        {"restored, first time", S::Restoring, M::LayerTurnsOnly, false, 9.0f, S::Restoring,
         "Restoration complete. Starting Pong game!\n"},
        {"restored, Pong already started", S::Restoring, M::LayerTurnsOnly, true, 9.0f,
         S::Shuffling, "Restoration complete. Starting new shuffle.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CubeDemo demo;
        demo.stage = c.stage;
        demo.motion = c.motion;
        demo.pong.startedByCycle = c.pongAlready;
        demo.clock = 20.0f;
        // Sets the start so that clock − earthquakeStartTime equals the case's elapsed earthquake
        // time.
        demo.earthquakeStartTime = demo.clock - c.earthquakeClock;
        testing::internal::CaptureStdout();
        updateStateMachine(demo, 0.016f);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(demo.stage, c.stageAfter);
        // A message must begin the output; otherwise the step must print nothing.
        if (*c.message) {
            EXPECT_EQ(output.find(c.message), 0u) << output;
        } else {
            EXPECT_EQ(output, "");
        }
        if (c.stageAfter == S::Restoring && c.stage == S::Earthquake) {
            EXPECT_EQ(demo.motion, M::Restoration);
        }
        // Once restoration ends, Pong is marked as started by the cycle and is switched on only
        // the first time.
        if (c.stage == S::Restoring && c.motion != M::Restoration) {
            EXPECT_TRUE(demo.pong.startedByCycle);
            EXPECT_EQ(demo.pong.on, !c.pongAlready) << "Pong starts after the first restoration";
        }
    }
}

TEST(Cycle, APauseRunningOutOutsideIdleStartsNothing) {
    CubeDemo demo;
    demo.stage = CycleStage::Shuffling;  // a key started a new shuffle during the pause
    demo.shuffleMovesLeft = 0;
    demo.solvePauseLeft = 0.02f;
    updateStateMachine(demo, 0.016f);
    // 0.02 − 0.016 leaves 0.004 s of pause.
    EXPECT_NEAR(demo.solvePauseLeft, 0.004f, 1e-6f);
    updateStateMachine(demo, 0.016f);  // runs out: no solve, and no shuffle step in the same tick
    // The pause stops at 0 rather than going negative (0.004 − 0.016).
    EXPECT_EQ(demo.solvePauseLeft, 0.0f);
    EXPECT_EQ(demo.stage, CycleStage::Shuffling);
}

}  // namespace
