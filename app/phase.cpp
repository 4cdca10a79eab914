// SPDX-License-Identifier: GPL-3.0-or-later
// The two phases as the loops see them, and the switch to the cube demo at 65 s of demo clock.

#include "app/phase.h"

#include <GL/glew.h>
#include <chrono>
#include <memory>

#include "app/bridge/audio_bridge.h"
#include "common/globals.h"
#include "common/log.h"
#include "common/window_mode.h"
#include "cube/cube.h"
#include "visualizer/visualizer.h"

namespace {

CubeDemo cubeDemo;  // the second phase's whole state, from the switch on
// The first phase's state, from setUpGridPhase to the switch; null before and after.
std::unique_ptr<GridState> grid;
// A beat heard in any tick of the first phase: Pong throws its paddles once for a beat heard
// at any time before it first looks, so the cube gets this latch at the switch.
bool beatHeardDuringGrid = false;

bool tickGrid() {
    const AudioFrame frame = takeAudioFrame();
    beatHeardDuringGrid = beatHeardDuringGrid || frame.beatHeard;
    if (demoElapsedSeconds() >= PHASE_SWITCH_SECONDS) return switchToCubeDemo();
    tickGridPhase(*grid, frame);
    return true;
}

bool drawGrid(int, int) {
    return drawTimedGridFrame(*grid);  // the projection follows the size through reshape
}

void keyGrid(unsigned char key) {
    if (nudgeAvOffsetByKey(key)) return;
    transportKey(key);
}

bool tickCube() {
    advanceCubeDemo(cubeDemo, takeAudioFrame());
    return true;
}

bool drawCube(int width, int height) {
    renderCubeScene(cubeDemo, width, height);
    return true;
}

void keyCube(unsigned char key) {
    if (nudgeAvOffsetByKey(key)) return;
    handleCubeKey(cubeDemo, key);
}

void specialKeyGrid(int key) {
    toggleFullScreenOnF11(key);
}

void specialKeyCube(int key) {
    handleCubeSpecialKey(cubeDemo, key);
}

}  // namespace

const PhaseCallbacks gridPhase = {tickGrid, drawGrid, keyGrid, specialKeyGrid};
const PhaseCallbacks cubePhase = {tickCube, drawCube, keyCube, specialKeyCube};
const PhaseCallbacks* currentPhase = &gridPhase;

const CubeDemo& runningCubeDemo() {
    return cubeDemo;
}

const GridState* gridPhaseState() {
    return grid.get();
}

void reshapeWindow(int width, int height) {
    if (grid) {
        reshapeGrid(*grid, width, height);
    } else {
        glViewport(0, 0, width, height);
    }
}

void setUpGridPhase(int width, int height) {
    grid = std::make_unique<GridState>(newGridState(width, height));
    beatHeardDuringGrid = false;
    initVisualizer(*grid);
    reshapeGrid(*grid, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
}

// The grid releases what it owns and the cube builds what it owns: no GL name passes from one
// to the other, so neither depends on when the other releases.
bool switchToCubeDemo() {
    logInfo("Transitioning to Rubik's Cube demo\n");
    if (grid) {
        printFirstPhaseSummary(*grid);
    } else {
        printFirstPhaseSummary(GridState{});  // straight into the cube: no grid tick ran
    }
    const auto started = std::chrono::steady_clock::now();
    releaseGridObjects();
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    grid.reset();

    if (!initShadersRubik() || !initBuffersRubik() || !initMirrorFloor()) {
        logErrorTo(stdout, "Failed to initialize Rubik's cube components\n");
        return false;
    }
    startCubeDemo(cubeDemo);
    cubeDemo.beatPending = beatHeardDuringGrid;  // beats of the first phase Pong has not used
    currentPhase = &cubePhase;
    glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    logDebug("Grid released and cube scene built in %.1f ms\n",
             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                 .count());
    startAutomaticShuffle(cubeDemo);
    return true;
}
