// SPDX-License-Identifier: GPL-3.0-or-later
// The live loop on a renderer slower than the tick: with keep-time the demo's clock follows the
// toolkit's, without it every tick waits for a frame and the demo falls behind.

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/live/live_loop.h"
#include "app/phase.h"
#include "common/globals.h"
#include "visualizer/visualizer.h"

namespace {

constexpr int kWidth = 160, kHeight = 100;
constexpr int kRunMilliseconds = 4000;
constexpr int kFrameDelayMilliseconds = 30;  // two ticks and a bit

double firstTickClock = -1.0;  // toolkit seconds at the first tick
double lastTickClock = 0.0;    // toolkit seconds at the latest tick
float lastTickTime = 0.0f;     // globalTime after it

double toolkitSeconds() {
    return glutGet(GLUT_ELAPSED_TIME) / 1000.0;
}

bool recordedTick() {
    const bool going = gridPhase.tick();
    lastTickClock = toolkitSeconds();
    if (firstTickClock < 0.0) firstTickClock = lastTickClock;
    lastTickTime = globalTime;
    return going;
}

// A renderer that takes a steady 30 ms a frame, whatever else the machine is doing: the
// subject is the loop's pacing, not the grid's pictures.
bool slowDraw(int, int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kFrameDelayMilliseconds));
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

const PhaseCallbacks slowGrid = {recordedTick, slowDraw, nullptr, nullptr};

// The child's whole life: the grid in a window, the live loop for a few seconds with every
// frame slowed down. Exit 0 when globalTime tracked the toolkit clock within 2 %, 1 when not.
void runSlowly(bool keepTime) {
    int argc = 1;
    char name[] = "tavorine";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(kWidth, kHeight);
    glutCreateWindow("Tavorine");
    std::FILE* chatter = std::freopen("/dev/null", "w", stdout);
    if (!chatter || glewInit() != GLEW_OK || !initShaders()) std::_Exit(4);
    setUpGridPhase(kWidth, kHeight);
    currentPhase = &slowGrid;
    glutTimerFunc(
        kRunMilliseconds, [](int) { glutLeaveMainLoop(); }, 0);
    useToolkitClock();
    runLiveLoop(keepTime);
    // Tick n runs at (n - 1) ticks after the first one.
    const double clock = lastTickClock - firstTickClock + TICK_SECONDS;
    const double ratio = lastTickTime / clock;
    std::fprintf(stderr, "globalTime %.3f s, toolkit clock %.3f s since the first tick\n",
                 lastTickTime, clock);
    std::_Exit(std::fabs(ratio - 1.0) <= 0.02 ? 0 : 1);
}

TEST(KeepTime, OnASlowRendererGlobalTimeFollowsTheToolkitClockOnlyWithKeepTime) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh: GL has threads
    EXPECT_EXIT(runSlowly(true), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(runSlowly(false), testing::ExitedWithCode(1), "");
}

}  // namespace
