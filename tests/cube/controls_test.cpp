// SPDX-License-Identifier: GPL-3.0-or-later
// The cube demo's keys, driven through keyboardRubik and specialKeyboard with a real window.

#include <gtest/gtest.h>
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdlib>
#include <functional>
#include <string>

#include "cube/cube.h"
#include "cube/rendering.h"
#include "tests/cube/motion_fixture.h"
#include "tests/support/gl_context.h"

namespace {

int redrawCount = 0;
void countRedraw() {
    ++redrawCount;
}

class CubeKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureGlContext();
        glutDisplayFunc(countRedraw);
        resetMotionState();
    }
    // Presses a key and returns what it printed.
    static std::string press(unsigned char key) {
        testing::internal::CaptureStdout();
        keyboardRubik(key, 0, 0);
        return testing::internal::GetCapturedStdout();
    }
    // Whether the key asked for a redraw: the toolkit runs the display callback once.
    static bool redrawRequested() {
        redrawCount = 0;
        glutMainLoopEvent();
        return redrawCount > 0;
    }
};

TEST_F(CubeKeys, DigitsTurnClockwiseAndShiftedDigitsTurnBack) {
    struct Case {
        unsigned char key;
        int axis, layer;
        bool clockwise;
    };
    const Case cases[] = {{'1', 0, 1, true},  {'2', 0, 0, true},  {'3', 0, -1, true},
                          {'4', 1, 1, true},  {'5', 1, 0, true},  {'6', 1, -1, true},
                          {'7', 2, 1, true},  {'8', 2, 0, true},  {'9', 2, -1, true},
                          {'!', 0, 1, false}, {'@', 0, 0, false}, {'#', 0, -1, false},
                          {'$', 1, 1, false}, {'%', 1, 0, false}, {'^', 1, -1, false},
                          {'&', 2, 1, false}, {'*', 2, 0, false}, {'(', 2, -1, false}};
    for (const Case& c : cases) {
        resetMotionState();
        layOutSolvedCube();
        press(c.key);
        ASSERT_TRUE(isAnimating) << c.key;
        glm::vec3 axis(0.0f);
        axis[c.axis] = 1.0f;
        for (const CubeFace& piece : cubes) {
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
    for (int flag = 0; flag < 2; ++flag) {
        resetMotionState();
        physicsActive = flag == 0;
        restorationPhase = flag == 1;
        EXPECT_EQ(press('1') + press('('), "");
        EXPECT_FALSE(isAnimating);
        EXPECT_TRUE(animationQueue.empty());
        EXPECT_TRUE(redrawRequested());
    }
}

TEST_F(CubeKeys, ASecondTurnKeyIsQueuedWhileTheFirstRuns) {
    press('1');
    EXPECT_EQ(press('!'), "Debug: Already animating, queueing rotation\n");
    ASSERT_EQ(animationQueue.size(), 1u);
    EXPECT_FALSE(animationQueue.front().clockwise);
}

TEST_F(CubeKeys, CommandKeysAndTheirRefusals) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        unsigned char key;
        const char* output;  // exact text the key prints
        std::function<void()> check;
    };
    const char* refusal =
        "Cannot start automatic cycle - already in progress or active animation\n";
    const Case cases[] = {
        {"A in Idle", [] {}, 'A', nullptr, [] { EXPECT_EQ(cubeState, Shuffling); }},
        {"A in Pong", [] { pongMode = true; }, 'A', refusal, [] { EXPECT_EQ(cubeState, Idle); }},
        {"A while solving", [] { cubeState = Solving; }, 'A', refusal,
         [] { EXPECT_EQ(cubeState, Solving); }},
        {"A in the earthquake", [] { physicsActive = true; }, 'A', refusal,
         [] { EXPECT_EQ(cubeState, Idle); }},
        {"A while restoring", [] { restorationPhase = true; }, 'A', refusal,
         [] { EXPECT_EQ(cubeState, Idle); }},
        {"A while a key turn runs", [] { isAnimating = true; }, 'A', refusal,
         [] { EXPECT_EQ(cubeState, Idle); }},
        {"E", [] {}, 'E',
         "Debug: Forcing earthquake to start immediately!\n"
         "Physics activated! Cubes are now physics-driven.\n",
         [] {
             EXPECT_TRUE(physicsActive);
             EXPECT_EQ(cubeState, Idle);
             EXPECT_GT(cubes[0].velocity.y, 0.0f);
         }},
        {"E in Pong", [] { pongMode = true; }, 'E', "", [] { EXPECT_FALSE(physicsActive); }},
        {"E in the earthquake",
         [] {
             physicsActive = true;
             physicsStartTime = 1.0f;
         },
         'E', "", [] { EXPECT_EQ(physicsStartTime, 1.0f); }},
        {"F in the earthquake", [] { physicsActive = true; }, 'F',
         "Debug: Forcing restoration phase to start immediately!\nDebug: Starting restoration "
         "phase!\n",
         [] {
             EXPECT_TRUE(restorationPhase);
             EXPECT_FALSE(physicsActive);
         }},
        {"F outside the earthquake", [] {}, 'F', "", [] { EXPECT_FALSE(restorationPhase); }},
        {"F in Pong",
         [] {
             pongMode = true;
             physicsActive = true;
         },
         'F', "", [] { EXPECT_FALSE(restorationPhase); }},
        {"P", [] { pongStarted = false; }, 'P', nullptr,
         [] {
             EXPECT_TRUE(pongMode);
             EXPECT_FALSE(pongStarted) << "the cycle still starts Pong once by itself";
         }},
        {"P in Pong",
         [] {
             pongMode = true;
             leftScore = 3;
         },
         'P', "", [] { EXPECT_EQ(leftScore, 3); }},
        {"SPACE paused in Pong",
         [] {
             pongMode = true;
             showStartScreen = true;
         },
         ' ', "",
         [] {
             EXPECT_FALSE(showStartScreen);
             EXPECT_GE(glm::length(pongBallVelocity), 4.0f);
         }},
        {"SPACE outside Pong", [] {}, ' ', "",
         [] {
             EXPECT_TRUE(showStartScreen);
             EXPECT_EQ(pongBallVelocity, glm::vec3(0.0f));
         }},
        {"a", [] {}, 'a', "", [] { EXPECT_EQ(cameraPos, glm::vec3(3.5f, 3.0f, 3.0f)); }},
        {"d", [] {}, 'd', "", [] { EXPECT_EQ(cameraPos, glm::vec3(4.5f, 3.0f, 3.0f)); }},
        {"q", [] {}, 'q', "", [] { EXPECT_EQ(cameraPos, glm::vec3(4.0f, 3.5f, 3.0f)); }},
        {"e", [] {}, 'e', "", [] { EXPECT_EQ(cameraPos, glm::vec3(4.0f, 2.5f, 3.0f)); }},
        {"w", [] {}, 'w', "", [] { EXPECT_EQ(cameraPos, glm::vec3(4.0f, 3.0f, 2.5f)); }},
        {"s", [] {}, 's', "", [] { EXPECT_EQ(cameraPos, glm::vec3(4.0f, 3.0f, 3.5f)); }},
        {"r", [] { cameraPos = glm::vec3(9.0f); }, 'r', "",
         [] { EXPECT_EQ(cameraPos, glm::vec3(4.0f, 3.0f, 3.0f)); }},
        {"w in Pong", [] { pongMode = true; }, 'w', "",
         [] {
             EXPECT_EQ(leftPaddle.position.y, 1.0f);
             EXPECT_EQ(cameraPos, glm::vec3(4.0f, 3.0f, 3.0f));
         }},
        {"w in Pong at the top",
         [] {
             pongMode = true;
             leftPaddle.position.y = 5.5f;
         },
         'w', "", [] { EXPECT_EQ(leftPaddle.position.y, 5.5f); }},
        {"s in Pong at the bottom",
         [] {
             pongMode = true;
             leftPaddle.position.y = -0.2f;
         },
         's', "", [] { EXPECT_EQ(leftPaddle.position.y, -0.5f); }},
        {"other key", [] {}, 'x', "", [] { EXPECT_FALSE(isAnimating); }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.arrange();
        const std::string output = press(c.key);
        if (c.output != nullptr) {
            EXPECT_EQ(output, c.output) << c.name;
        }
        c.check();
        EXPECT_TRUE(redrawRequested()) << c.name;
        if (HasFailure()) {
            ADD_FAILURE() << "in case: " << c.name;
            return;
        }
    }
}

TEST_F(CubeKeys, AcceptedAPrintsItsLineAndStartsTheShuffle) {
    const std::string output = press('A');
    EXPECT_EQ(output.rfind("Starting automatic shuffle-solve-earthquake cycle\n"
                           "Starting automatic shuffle sequence\n",
                           0),
              0u)
        << output;
}

TEST_F(CubeKeys, BTogglesAndDumpsOnlyWhenEnabledDuringPhysics) {
    EXPECT_EQ(press('B'), "Physics debug output enabled\n");
    EXPECT_EQ(press('B'), "Physics debug output disabled\n");
    physicsActive = true;
    cubes[1].onGround = true;
    const std::string dump = press('B');
    EXPECT_EQ(dump.rfind("Physics debug output enabled\nCurrent physics state:\n"
                         "Cube 0: Pos(-1.15, -1.15, -1.15), Vel(0.00, 0.00, 0.00), OnGround:0\n"
                         "Cube 1: Pos(-1.15, -1.15, 0.00), Vel(0.00, 0.00, 0.00), OnGround:1\n",
                         0),
              0u)
        << dump;
    EXPECT_EQ(countOccurrences(dump, "Cube "), 26);
    EXPECT_EQ(press('B'), "Physics debug output disabled\n");
}

TEST_F(CubeKeys, RDuringPongLaysTheCubeOutAndLeavesTurnsAndTheGameRecord) {
    pongMode = true;
    pongStarted = true;
    leftScore = 2;
    leftPaddle.position.y = 3.0f;
    physicsActive = true;
    restorationPhase = true;
    cubeState = Restoring;
    globalTime = 42.0f;
    isAnimating = true;
    animationQueue.push({1, 0, true});
    stateMachineDelay = 1.5f;
    shuffleMoves = {{0, 1, true}};
    for (CubeFace& piece : cubes) piece.position += glm::vec3(5.0f);
    press('R');
    EXPECT_FALSE(pongMode);
    EXPECT_FALSE(physicsActive);
    EXPECT_FALSE(restorationPhase);
    EXPECT_EQ(cubeState, Idle);
    EXPECT_EQ(globalTime, 0.0f);
    ASSERT_EQ(cubes.size(), 26u);
    EXPECT_EQ(cubes[25].position, glm::vec3(1.15f));
    EXPECT_TRUE(pongStarted);
    EXPECT_EQ(leftScore, 2);
    EXPECT_EQ(leftPaddle.position.y, 3.0f);
    EXPECT_TRUE(isAnimating);
    EXPECT_EQ(animationQueue.size(), 1u);
    EXPECT_EQ(stateMachineDelay, 1.5f);
    EXPECT_EQ(shuffleMoves.size(), 1u);
}

TEST_F(CubeKeys, ArrowsMoveTheRightPaddleOnlyInPong) {
    struct Case {
        bool pong;
        int key;
        float startY, expectedY;
        bool redraw;
    };
    for (Case c : {Case{true, GLUT_KEY_UP, 0.0f, 1.0f, true},
                   {true, GLUT_KEY_UP, 5.0f, 5.5f, true},
                   {true, GLUT_KEY_DOWN, 0.0f, -0.5f, true},
                   {true, GLUT_KEY_DOWN, 3.0f, 2.0f, true},
                   {true, GLUT_KEY_LEFT, 3.0f, 3.0f, true},
                   {false, GLUT_KEY_UP, 0.0f, 0.0f, false}}) {
        pongMode = c.pong;
        rightPaddle.position.y = c.startY;
        redrawRequested();  // drain earlier requests
        specialKeyboard(c.key, 0, 0);
        EXPECT_EQ(rightPaddle.position.y, c.expectedY) << c.key << " " << c.startY;
        EXPECT_EQ(redrawRequested(), c.redraw) << c.key << " " << c.pong;
    }
}

TEST(CubeKeysDeathTest, EscapeClosesTheWindowAndExitsWithZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Under the address sanitizer the driver's leftovers need a full unwind to be matched by
    // the third-party leak suppressions; the fast one stops inside the driver.
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    const std::string saved = asanOptions != nullptr ? asanOptions : "";
    setenv("ASAN_OPTIONS", (saved + ":fast_unwind_on_malloc=0").c_str(), 1);
    EXPECT_EXIT(
        {
            ensureGlContext();
            keyboardRubik(27, 0, 0);
        },
        ::testing::ExitedWithCode(0), "");
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
}

}  // namespace
