// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the window during the cube demo, the way a window manager does, with the cube's
// next tick already due: the event loop returns and the program can end normally, at any
// moment of the automatic cycle.

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/live/live_loop.h"
#include "app/phase.h"
#include "app/live/toolkit_errors.h"
#include "cube/cube.h"
#include "tests/support/x_window.h"

namespace {

// Runs on the toolkit's timer: asks for the close, then lets the cube's 16 ms tick fall due,
// so the toolkit handles the close and that tick in the same pass of its loop.
std::string ownWindow;

void closeWithTheTickDue(int) {
    if (!requestWindowClose(ownWindow)) std::_Exit(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

// The child's whole life: the program's window and toolkit settings, the switch into the cube
// demo, the cycle run on to the moment, the close. Exit 0 only when the event loop returned.
void closeDuring(bool (*reached)(const CubeDemo&)) {
    int argc = 1;
    char name[] = "tavorine";
    char* argv[] = {name, nullptr};
    glutInitErrorFunc(reportToolkitError);
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(320, 200);
    glutCreateWindow("Tavorine");
    if (glewInit() != GLEW_OK || !switchToCubeDemo()) std::_Exit(4);
    for (int tick = 0; !reached(runningCubeDemo()); ++tick) {
        if (tick == 20000) std::_Exit(5);  // the moment never came
        if (!currentPhase->tick()) std::_Exit(7);
    }
    ownWindow = findProgramWindow(getpid(), "Tavorine", 10);
    if (ownWindow.empty()) std::_Exit(6);
    glutTimerFunc(0, closeWithTheTickDue, 0);
    useToolkitClock();
    runLiveLoop(false);  // the program's own callbacks; one tick per timer, the one due
    std::fflush(stdout);
    std::_Exit(0);  // what main does next is not the subject here
}

}  // namespace

TEST(WindowClose, DuringTheCubeDemoTheEventLoopReturnsAtEveryMomentOfTheCycle) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh: GL has threads
    struct Moment {
        const char* name;
        bool (*reached)(const CubeDemo&);
    };
    const Moment moments[] = {
        {"first tick", [](const CubeDemo&) { return true; }},
        {"shuffle",
         [](const CubeDemo& demo) {
             return demo.stage == CycleStage::Shuffling && demo.shuffleMovesLeft < 8;
         }},
        {"pause before the solve", [](const CubeDemo& demo) { return demo.solvePauseLeft > 0.0f; }},
        {"solve", [](const CubeDemo& demo) { return demo.stage == CycleStage::Solving; }},
        {"earthquake", [](const CubeDemo& demo) { return demo.motion == PieceMotion::Earthquake; }},
        {"restoration",
         [](const CubeDemo& demo) { return demo.motion == PieceMotion::Restoration; }},
        {"Pong", [](const CubeDemo& demo) { return demo.pong.on; }},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        EXPECT_EXIT(closeDuring(moment.reached), testing::ExitedWithCode(0), "");
    }
}
