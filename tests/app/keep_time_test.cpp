// SPDX-License-Identifier: GPL-3.0-or-later
// The live loop on a renderer slower than the tick, run to the switch to the cube: by default
// the demo's clock follows the toolkit's and the first phase is all shown; with --no-keep-time
// every tick waits for a frame and the story falls behind.

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/live/live_loop.h"
#include "app/options/command_line.h"
#include "app/phase.h"
#include "common/tick.h"
#include "visualizer/visualizer.h"

namespace {

constexpr int kWidth = 160, kHeight = 100;
constexpr int kFrameDelayMilliseconds = 30;   // two ticks and a bit
constexpr float kKeptPaceSeconds = 60.0f;     // of the 65 s: up to 8 ticks a frame make up 30 ms
constexpr int kNoSwitchMilliseconds = 90000;  // the switch is at 65 s; give up well after

float switchTime = -1.0f;  // the grid's clock at the switch tick; negative before it

// The grid's own tick; the one that switches leaves the grid's clock behind and ends the loop.
bool recordedTick() {
    const float before = gridPhaseState()->time;
    const bool going = gridPhase.tick();
    if (currentPhase == &cubePhase) {
        switchTime = before + TICK_SECONDS_FLOAT;
        glutLeaveMainLoop();
    }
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

// The child's whole life: the command line `option` (none: the default), the grid in a window
// with every frame slowed down, the live loop up to the switch. Exit 0 when the grid's clock had
// reached 60 s there, 1 when not.
void runSlowlyToTheSwitch(const char* option) {
    char name[] = "tavorine";
    std::vector<char*> args = {name};
    std::string optionText = option ? option : "";
    if (option) args.push_back(optionText.data());
    CommandLine commandLine;
    if (parseCommandLine(static_cast<int>(args.size()), args.data(), commandLine) != -1)
        std::_Exit(5);
    int argc = 1;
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
        kNoSwitchMilliseconds, [](int) { glutLeaveMainLoop(); }, 0);
    useToolkitClock();
    runLiveLoop(commandLine.keepTime);
    if (switchTime < 0.0f) std::_Exit(3);
    std::fprintf(stderr, "grid clock %.2f s at the switch\n", switchTime);
    std::_Exit(switchTime >= kKeptPaceSeconds ? 0 : 1);
}

TEST(KeepTime, OnASlowRendererTheFirstPhaseKeepsPaceByDefaultAndNotWithNoKeepTime) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh: GL has threads
    EXPECT_EXIT(runSlowlyToTheSwitch(nullptr), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(runSlowlyToTheSwitch("--no-keep-time"), testing::ExitedWithCode(1), "");
}

}  // namespace
