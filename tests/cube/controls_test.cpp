// SPDX-License-Identifier: GPL-3.0-or-later
// The cube demo's keys, driven through handleCubeKey and handleCubeSpecialKey with a real window.

#include <gtest/gtest.h>
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdlib>
#include <functional>
#include <string>

#include "cube/cube.h"
#include "tests/cube/motion_fixture.h"
#include "tests/support/gl_context.h"

namespace {

// Counts display callbacks. redrawRequested zeroes it, and one event pass raises it only when a
// redisplay was posted.
int redrawCount = 0;
void countRedraw() {
    ++redrawCount;
}

class CubeKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureGlContext();
        // Registering the counting callback on the shared window makes redraw requests observable.
        // Assigning a fresh CubeDemo resets every field the tests change.
        glutDisplayFunc(countRedraw);
        demo = CubeDemo{};
    }
    // Presses a key and returns what it printed.
    std::string press(unsigned char key) {
        testing::internal::CaptureStdout();
        handleCubeKey(demo, key);
        return testing::internal::GetCapturedStdout();
    }
    // Whether the key asked for a redraw: the toolkit runs the display callback once.
    static bool redrawRequested() {
        redrawCount = 0;
        // A single pass of glutMainLoopEvent handles pending events and calls the display callback
        // only if a key posted a redisplay.
        glutMainLoopEvent();
        return redrawCount > 0;
    }
    glm::vec3 camera() const { return demo.cameraPosition; }
    CubeDemo demo;
    // A reference into demo. Assigning CubeDemo{} to demo reuses the same object, so this
    // reference still refers to the fresh game.
    PongGame& pong = demo.pong;
};

TEST_F(CubeKeys, DigitsTurnClockwiseAndShiftedDigitsTurnBack) {
    struct Case {
        unsigned char key;
        int axis, layer;
        bool clockwise;
    };
    // Digits 1–9 go through the axes x, y and z in threes, and through the layers 1, 0 and -1
    // within each three. The shifted characters turn the same layer the other way; for example,
    // '%' turns axis 1, layer 0 with clockwise false.
    const Case cases[] = {{'1', 0, 1, true},  {'2', 0, 0, true},  {'3', 0, -1, true},
                          {'4', 1, 1, true},  {'5', 1, 0, true},  {'6', 1, -1, true},
                          {'7', 2, 1, true},  {'8', 2, 0, true},  {'9', 2, -1, true},
                          {'!', 0, 1, false}, {'@', 0, 0, false}, {'#', 0, -1, false},
                          {'$', 1, 1, false}, {'%', 1, 0, false}, {'^', 1, -1, false},
                          {'&', 2, 1, false}, {'*', 2, 0, false}, {'(', 2, -1, false}};
    for (const Case& c : cases) {
        // A fresh demo for each case, because a turn still running would make the next key be
        // queued instead of started.
        demo = CubeDemo{};
        press(c.key);
        ASSERT_TRUE(demo.turning) << c.key;
        glm::vec3 axis(0.0f);
        axis[c.axis] = 1.0f;
        for (const CubePiece& piece : demo.pieces) {
            // Only pieces whose grid coordinate on the turn axis equals the layer may rotate.
            // Every other piece must stay still.
            const int along = c.axis == 0 ? piece.gridX : c.axis == 1 ? piece.gridY : piece.gridZ;
            EXPECT_EQ(piece.isRotating, along == c.layer) << c.key;
            if (!piece.isRotating) continue;
            EXPECT_EQ(piece.clockwise, c.clockwise) << c.key;
            EXPECT_EQ(piece.rotationAxis, axis) << c.key;
        }
        EXPECT_TRUE(redrawRequested());
    }
}

TEST_F(CubeKeys, TurnKeysDoNothingDuringTheEarthquakeOrTheRestoration) {
    for (PieceMotion motion : {PieceMotion::Earthquake, PieceMotion::Restoration}) {
        demo = CubeDemo{};
        demo.motion = motion;
        // Both keys must print nothing and must neither start nor queue a turn while pieces move
        // by physics or return home. A redraw is still requested.
        EXPECT_EQ(press('1') + press('('), "");
        EXPECT_FALSE(demo.turning);
        EXPECT_TRUE(demo.waitingTurns.empty());
        EXPECT_TRUE(redrawRequested());
    }
}

TEST_F(CubeKeys, ASecondTurnKeyIsQueuedWhileTheFirstRuns) {
    press('1');
    // The first press starts a turn and the second is only queued. The queued entry keeps its
    // anticlockwise direction.
    EXPECT_EQ(press('!'), "Debug: Already animating, queueing rotation\n");
    ASSERT_EQ(demo.waitingTurns.size(), 1u);
    EXPECT_FALSE(demo.waitingTurns.front().clockwise);
}

TEST_F(CubeKeys, CommandKeysAndTheirRefusals) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        unsigned char key;
        const char* output;  // exact text the key prints
        std::function<void()> check;
    };
    using S = CycleStage;
    using M = PieceMotion;
    const char* refusal =
        "Cannot start automatic cycle - already in progress or active animation\n";
    // Every case runs on a fresh fixture: arrange sets the state, the key is pressed, the printed
    // text is compared exactly unless output is nullptr, and then check inspects the state. A is
    // refused in Pong, while solving, during either physics motion and while a key turn runs. The
    // camera keys move one axis of the default (4, 3, 3) by 0.5: a/d move x, q/e move y, w/s move
    // z.
    const Case cases[] = {
        {"A in Idle", [] {}, 'A', nullptr, [this] { EXPECT_EQ(demo.stage, S::Shuffling); }},
        {"A in Pong", [this] { pong.on = true; }, 'A', refusal,
         [this] { EXPECT_EQ(demo.stage, S::Idle); }},
        {"A while solving", [this] { demo.stage = S::Solving; }, 'A', refusal,
         [this] { EXPECT_EQ(demo.stage, S::Solving); }},
        {"A in the earthquake", [this] { demo.motion = M::Earthquake; }, 'A', refusal,
         [this] { EXPECT_EQ(demo.stage, S::Idle); }},
        {"A while restoring", [this] { demo.motion = M::Restoration; }, 'A', refusal,
         [this] { EXPECT_EQ(demo.stage, S::Idle); }},
        {"A while a key turn runs", [this] { demo.turning = true; }, 'A', refusal,
         [this] { EXPECT_EQ(demo.stage, S::Idle); }},
        {"E", [] {}, 'E',
         "Debug: Forcing earthquake to start immediately!\n"
         "Physics activated! Cubes are now physics-driven.\n",
         [this] {
             EXPECT_EQ(demo.motion, M::Earthquake);
             EXPECT_EQ(demo.stage, S::Idle) << "the cycle's stage is left alone";
             // E lifts the pieces: piece 0 must be moving upward.
             EXPECT_GT(demo.pieces[0].velocity.y, 0.0f);
         }},
        {"E while shuffling", [this] { demo.stage = S::Shuffling; }, 'E', nullptr,
         [this] {
             EXPECT_EQ(demo.motion, M::Earthquake);
             EXPECT_EQ(demo.stage, S::Shuffling);
         }},
        {"E in Pong", [this] { pong.on = true; }, 'E', "",
         [this] { EXPECT_EQ(demo.motion, M::LayerTurnsOnly); }},
        {"E in the earthquake",
         [this] {
             demo.motion = M::Earthquake;
             // A start time that is already set must survive a second E, so E pressed
             // mid-earthquake does not restart it.
             demo.earthquakeStartTime = 1.0f;
         },
         'E', "", [this] { EXPECT_EQ(demo.earthquakeStartTime, 1.0f); }},
        {"E while restoring", [this] { demo.motion = M::Restoration; }, 'E', "",
         [this] { EXPECT_EQ(demo.motion, M::Restoration); }},
        {"F in the earthquake", [this] { demo.motion = M::Earthquake; }, 'F',
         "Debug: Forcing restoration phase to start immediately!\nDebug: Starting restoration "
         "phase!\n",
         [this] { EXPECT_EQ(demo.motion, M::Restoration); }},
        {"F outside the earthquake", [] {}, 'F', "",
         [this] { EXPECT_EQ(demo.motion, M::LayerTurnsOnly); }},
        {"F in Pong",
         [this] {
             pong.on = true;
             // Pong blocks F even in the middle of an earthquake.
             demo.motion = M::Earthquake;
         },
         'F', "", [this] { EXPECT_EQ(demo.motion, M::Earthquake); }},
        {"P", [this] { pong.startedByCycle = false; }, 'P', nullptr,
         [this] {
             EXPECT_TRUE(pong.on);
             EXPECT_FALSE(pong.startedByCycle) << "the cycle still starts Pong once by itself";
         }},
        {"P in Pong",
         [this] {
             pong.on = true;
             pong.leftScore = 3;
         },
         'P', "", [this] { EXPECT_EQ(pong.leftScore, 3); }},
        {"SPACE paused in Pong",
         [this] {
             pong.on = true;
             // Space serves only in Pong while waiting for a serve, and it gives the ball a speed
             // of at least 4.
             pong.waitingForServe = true;
         },
         ' ', "",
         [this] {
             EXPECT_FALSE(pong.waitingForServe);
             EXPECT_GE(glm::length(pong.ballVelocity), 4.0f);
         }},
        {"SPACE outside Pong", [] {}, ' ', "",
         [this] {
             EXPECT_TRUE(pong.waitingForServe);
             EXPECT_EQ(pong.ballVelocity, glm::vec3(0.0f));
         }},
        {"a", [] {}, 'a', "", [this] { EXPECT_EQ(camera(), glm::vec3(3.5f, 3.0f, 3.0f)); }},
        {"d", [] {}, 'd', "", [this] { EXPECT_EQ(camera(), glm::vec3(4.5f, 3.0f, 3.0f)); }},
        {"q", [] {}, 'q', "", [this] { EXPECT_EQ(camera(), glm::vec3(4.0f, 3.5f, 3.0f)); }},
        {"e", [] {}, 'e', "", [this] { EXPECT_EQ(camera(), glm::vec3(4.0f, 2.5f, 3.0f)); }},
        {"w", [] {}, 'w', "", [this] { EXPECT_EQ(camera(), glm::vec3(4.0f, 3.0f, 2.5f)); }},
        {"s", [] {}, 's', "", [this] { EXPECT_EQ(camera(), glm::vec3(4.0f, 3.0f, 3.5f)); }},
        {"r", [this] { demo.cameraPosition = glm::vec3(9.0f); }, 'r', "",
         [this] { EXPECT_EQ(camera(), glm::vec3(4.0f, 3.0f, 3.0f)); }},
        {"w in Pong", [this] { pong.on = true; }, 'w', "",
         [this] {
             // In Pong, w moves the left paddle up by 1 instead of moving the camera: from 0 to 1.
             EXPECT_EQ(pong.leftPaddle.position.y, 1.0f);
             EXPECT_EQ(camera(), glm::vec3(4.0f, 3.0f, 3.0f));
         }},
        {"w in Pong at the top",
         [this] {
             pong.on = true;
             // 5.5 is the upper limit, so w leaves the paddle where it is.
             pong.leftPaddle.position.y = 5.5f;
         },
         'w', "", [this] { EXPECT_EQ(pong.leftPaddle.position.y, 5.5f); }},
        {"s in Pong at the bottom",
         [this] {
             pong.on = true;
             // Moving down by 1 from -0.2 would reach -1.2, but the position is clamped at -0.5.
             pong.leftPaddle.position.y = -0.2f;
         },
         's', "", [this] { EXPECT_EQ(pong.leftPaddle.position.y, -0.5f); }},
        {"other key", [] {}, 'x', "", [this] { EXPECT_FALSE(demo.turning); }},
    };
    for (const Case& c : cases) {
        // All cases share one test body, so SetUp is called by hand to rebuild the demo and
        // re-register the display callback.
        SetUp();
        c.arrange();
        const std::string output = press(c.key);
        if (c.output != nullptr) {
            EXPECT_EQ(output, c.output) << c.name;
        }
        c.check();
        EXPECT_TRUE(redrawRequested()) << c.name;
        // Stops at the first failing case and names it, because the checks inside the lambdas do
        // not say which case they belong to.
        if (HasFailure()) {
            ADD_FAILURE() << "in case: " << c.name;
            return;
        }
    }
}

TEST_F(CubeKeys, AcceptedAPrintsItsLineAndStartsTheShuffle) {
    const std::string output = press('A');
    // rfind from position 0 can only match at the start, so this checks that the output begins
    // with both lines and allows more text after them.
    EXPECT_EQ(output.rfind("Starting automatic shuffle-solve-earthquake cycle\n"
                           "Starting automatic shuffle sequence\n",
                           0),
              0u)
        << output;
}

TEST_F(CubeKeys, BTogglesAndDumpsOnlyWhenEnabledDuringPhysics) {
    EXPECT_EQ(press('B'), "Physics debug output enabled\n");
    // Outside physics motion, B only toggles the flag and prints its new state.
    EXPECT_EQ(press('B'), "Physics debug output disabled\n");
    demo.motion = PieceMotion::Earthquake;
    demo.pieces[1].onGround = true;
    // With physics motion active, enabling the flag also dumps each piece's position, velocity and
    // ground flag; piece 1 shows OnGround:1 from the line above.
    const std::string dump = press('B');
    EXPECT_EQ(dump.rfind("Physics debug output enabled\nCurrent physics state:\n"
                         "Cube 0: Pos(-1.15, -1.15, -1.15), Vel(0.00, 0.00, 0.00), OnGround:0\n"
                         "Cube 1: Pos(-1.15, -1.15, 0.00), Vel(0.00, 0.00, 0.00), OnGround:1\n",
                         0),
              0u)
        << dump;
    // One "Cube " line for each of the 26 pieces.
    EXPECT_EQ(countOccurrences(dump, "Cube "), 26);
    EXPECT_EQ(press('B'), "Physics debug output disabled\n");
}

TEST_F(CubeKeys, RDuringPongLaysTheCubeOutAndLeavesTurnsAndTheGameRecord) {
    pong.on = true;
    pong.startedByCycle = true;
    pong.leftScore = 2;
    pong.leftPaddle.position.y = 3.0f;
    demo.motion = PieceMotion::Restoration;
    demo.stage = CycleStage::Restoring;
    demo.clock = 42.0f;
    demo.turning = true;
    demo.waitingTurns.push({1, 0, true});
    demo.solvePauseLeft = 1.5f;
    demo.shuffleMoves = {{0, 1, true}};
    demo.beatPending = true;
    demo.cameraPosition = glm::vec3(9.0f);
    for (CubePiece& piece : demo.pieces) piece.position += glm::vec3(5.0f);
    // Moved pieces and an empty homes list check that R rebuilds the layout: 26 pieces with the
    // last at 1.15 on every axis, and 26 homes.
    demo.homes.clear();
    press('R');
    EXPECT_FALSE(pong.on);
    EXPECT_EQ(demo.motion, PieceMotion::LayerTurnsOnly);
    EXPECT_EQ(demo.stage, CycleStage::Idle);
    EXPECT_EQ(demo.clock, 0.0f);
    ASSERT_EQ(demo.pieces.size(), 26u);
    EXPECT_EQ(demo.pieces[25].position, glm::vec3(1.15f));
    ASSERT_EQ(demo.homes.size(), 26u);
    // R leaves the Pong record, the running and queued turns, the solve pause, the shuffle list,
    // the pending beat and the camera untouched.
    EXPECT_TRUE(pong.startedByCycle);
    EXPECT_EQ(pong.leftScore, 2);
    EXPECT_EQ(pong.leftPaddle.position.y, 3.0f);
    EXPECT_TRUE(demo.turning);
    EXPECT_EQ(demo.waitingTurns.size(), 1u);
    EXPECT_EQ(demo.solvePauseLeft, 1.5f);
    EXPECT_EQ(demo.shuffleMoves.size(), 1u);
    EXPECT_TRUE(demo.beatPending) << "a beat Pong has not used survives";
    EXPECT_EQ(demo.cameraPosition, glm::vec3(9.0f));
}

TEST_F(CubeKeys, ArrowsMoveTheRightPaddleOnlyInPong) {
    struct Case {
        bool pong;
        int key;
        float startY, expectedY;
        bool redraw;
    };
    // In Pong, up and down move the right paddle by 1 within the range -0.5 to 5.5, and left moves
    // nothing but still redraws. Outside Pong, nothing moves and no redraw is posted.
    for (Case c : {Case{true, GLUT_KEY_UP, 0.0f, 1.0f, true},
                   {true, GLUT_KEY_UP, 5.0f, 5.5f, true},
                   {true, GLUT_KEY_DOWN, 0.0f, -0.5f, true},
                   {true, GLUT_KEY_DOWN, 3.0f, 2.0f, true},
                   {true, GLUT_KEY_LEFT, 3.0f, 3.0f, true},
                   {false, GLUT_KEY_UP, 0.0f, 0.0f, false}}) {
        pong.on = c.pong;
        pong.rightPaddle.position.y = c.startY;
        redrawRequested();  // drain earlier requests
        handleCubeSpecialKey(demo, c.key);
        EXPECT_EQ(pong.rightPaddle.position.y, c.expectedY) << c.key << " " << c.startY;
        EXPECT_EQ(redrawRequested(), c.redraw) << c.key << " " << c.pong;
    }
}

TEST(CubeKeysDeathTest, EscapeClosesTheWindowAndExitsWithZero) {
    // The threadsafe style re-runs the test binary for the child, so the child creates its own GL
    // context.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Under the address sanitizer the driver's leftovers need a full unwind to be matched by
    // the third-party leak suppressions; the fast one stops inside the driver.
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    const std::string saved = asanOptions != nullptr ? asanOptions : "";
    // Appended to any existing options so they stay in effect; the child inherits this
    // environment.
    setenv("ASAN_OPTIONS", (saved + ":fast_unwind_on_malloc=0").c_str(), 1);
    // Key 27 is Escape. The child must exit with status 0, and any output is accepted.
    EXPECT_EXIT(
        {
            ensureGlContext();
            CubeDemo demo;
            handleCubeKey(demo, 27);
        },
        ::testing::ExitedWithCode(0), "");
    // Puts back the options that were in place before, so later tests run with them unchanged.
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
}

}  // namespace
