// SPDX-License-Identifier: GPL-3.0-or-later
// The two phases as the loops see them, and the switch to the cube demo at 65 s of demo clock.

#include "app/phase.h"

#include <GL/glew.h>
#include <chrono>
#include <mutex>

#include "app/bridge/audio_bridge.h"
#include "common/audio_levels.h"
#include "common/globals.h"
#include "common/log.h"
#include "common/window_mode.h"
#include "cube/cube.h"
#include "visualizer/visualizer.h"

namespace {

long gridTicksRun = 0;  // ticks of the first phase, for the summary at the switch
CubeDemo cubeDemo;      // the second phase's whole state, from the switch on

bool tickGrid() {
    globalTime += TICK_SECONDS_FLOAT;
    ++gridTicksRun;
    if (demoElapsedSeconds() >= PHASE_SWITCH_SECONDS) return switchToCubeDemo();
    deliverPendingBeats();
    if (audioIsPlaying()) applyAudioModulation();
    stepGridEffects();
    return true;
}

bool drawGrid(int, int) {
    return drawTimedGridFrame();  // the projection follows the size through reshape
}

void keyGrid(unsigned char key) {
    if (nudgeAvOffsetByKey(key)) return;
    transportKey(key);
}

// Whether a beat was heard since the last call. The bridge's flag only latches, so it is
// cleared here once taken: from the switch on the cube keeps its own latch (beatPending).
bool takeHeardBeat() {
    std::lock_guard<std::mutex> lock(audio_features_mutex);
    const bool heard = audio_beat_detected;
    audio_beat_detected = false;
    return heard;
}

bool tickCube() {
    AudioFrame frame = takeAudioFrame();
    frame.beatHeard = takeHeardBeat();
    advanceCubeDemo(cubeDemo, frame);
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

void setUpGridPhase(int width, int height) {
    windowWidth = width;
    windowHeight = height;
    initVisualizer();
    reshape(width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
}

// The grid releases what it owns and the cube builds what it owns: no GL name passes from one
// to the other, so neither depends on when the other releases.
bool switchToCubeDemo() {
    logInfo("Transitioning to Rubik's Cube demo\n");
    printFirstPhaseSummary(gridTicksRun);
    const auto started = std::chrono::steady_clock::now();
    releaseGridObjects();
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    globalTime = 0.0f;

    if (!initShadersRubik() || !initBuffersRubik() || !initMirrorFloor()) {
        logErrorTo(stdout, "Failed to initialize Rubik's cube components\n");
        return false;
    }
    startCubeDemo(cubeDemo);
    cubeDemo.beatPending = takeHeardBeat();  // beats of the first phase that Pong has not used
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
