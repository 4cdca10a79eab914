// SPDX-License-Identifier: GPL-3.0-or-later
// The cube demo's keys: layer turns, cycle and physics triggers, camera nudges, paddles.

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdlib>
#include <cstring>

#include "common/globals.h"
#include "common/log.h"
#include "common/window_mode.h"
#include "cube/cube.h"
#include "cube/demo_state.h"
#include "cube/params.h"
#include "cube/physics.h"
#include "cube/rendering.h"

namespace {

constexpr unsigned char kEscape = 27;

// Digits turn clockwise, the shifted digits of a US layout turn back; index = digit - 1.
const char kClockwiseKeys[] = "123456789";
const char kCounterClockwiseKeys[] = "!@#$%^&*(";

// Returns true when the key is a layer-turn key (handled or refused).
bool turnLayerForKey(unsigned char key) {
    if (key == 0) return false;
    const char* clockwise = std::strchr(kClockwiseKeys, key);
    const char* counter = std::strchr(kCounterClockwiseKeys, key);
    if (clockwise == nullptr && counter == nullptr) return false;
    if (physicsActive || restorationPhase) return true;  // no turn, not even queued
    const int index =
        clockwise != nullptr ? clockwise - kClockwiseKeys : counter - kCounterClockwiseKeys;
    startLayerRotation(index / 3, 1 - index % 3, clockwise != nullptr);
    return true;
}

void startCycleByKey() {
    if (pongMode || cubeState != Idle || physicsActive || restorationPhase || isAnimating) {
        logInfo("Cannot start automatic cycle - already in progress or active animation\n");
        return;
    }
    logInfo("Starting automatic shuffle-solve-earthquake cycle\n");
    startAutomaticShuffle();
}

void togglePhysicsDebug() {
    debugPhysics = !debugPhysics;
    logInfo("Physics debug output %s\n", debugPhysics ? "enabled" : "disabled");
    if (!debugPhysics || !(physicsActive || restorationPhase)) return;
    logInfo("Current physics state:\n");
    for (size_t i = 0; i < cubes.size(); ++i) {
        const CubeFace& piece = cubes[i];
        logInfo("Cube %zu: Pos(%.2f, %.2f, %.2f), Vel(%.2f, %.2f, %.2f), OnGround:%d\n", i,
                piece.position.x, piece.position.y, piece.position.z, piece.velocity.x,
                piece.velocity.y, piece.velocity.z, piece.onGround ? 1 : 0);
    }
}

void forceEarthquake() {
    if (pongMode || physicsActive || restorationPhase) return;
    logInfo("Debug: Forcing earthquake to start immediately!\n");
    startEarthquake();
    logInfo("Physics activated! Cubes are now physics-driven.\n");
}

void forceRestoration() {
    if (pongMode || !physicsActive) return;
    logInfo("Debug: Forcing restoration phase to start immediately!\n");
    startRestorationPhase();  // does nothing while a restoration already runs
}

// Key R resets less than resetCubeDemoState: turns, queue, pause, recorded moves, pongStarted,
// the Pong scores and paddles, the camera and the progress-line clocks survive it.
void resetCube() {
    physicsActive = false;
    restorationPhase = false;
    globalTime = 0.0f;
    cubeState = Idle;
    pongMode = false;
    initCubes();
}

void handleCommandKey(unsigned char key) {
    const float cameraStep = 0.1f * params.cameraMoveStep;
    switch (key) {
        case ' ':
            if (pongMode && showStartScreen) {
                showStartScreen = false;
                resetPongBall();
            }
            break;
        case 'A':
            startCycleByKey();
            break;
        case 'B':
            togglePhysicsDebug();
            break;
        case 'E':
            forceEarthquake();
            break;
        case 'F':
            forceRestoration();
            break;
        case 'P':
            if (!pongMode) initPongGame();
            break;
        case 'R':
            resetCube();
            break;
        case 'a':
            cameraPos.x -= cameraStep;
            break;
        case 'd':
            cameraPos.x += cameraStep;
            break;
        case 'q':
            cameraPos.y += cameraStep;
            break;
        case 'e':
            cameraPos.y -= cameraStep;
            break;
        case 'r':
            cameraPos = kCameraHome;
            break;
        case 'w':
            if (pongMode)
                nudgePaddleUp(leftPaddle);
            else
                cameraPos.z -= cameraStep;
            break;
        case 's':
            if (pongMode)
                nudgePaddleDown(leftPaddle);
            else
                cameraPos.z += cameraStep;
            break;
        default:
            break;
    }
}

}  // namespace

void keyboardRubik(unsigned char key, int, int) {
    if (key == kEscape) {
        // The exit handler registered at start-up stops the audio player.
        if (glutGetWindow() != 0) glutDestroyWindow(glutGetWindow());
        std::exit(0);
    }
    if (!turnLayerForKey(key)) handleCommandKey(key);
    glutPostRedisplay();
}

void specialKeyboard(int key, int, int) {
    if (toggleFullScreenOnF11(key) || !pongMode) return;
    if (key == GLUT_KEY_UP) nudgePaddleUp(rightPaddle);
    if (key == GLUT_KEY_DOWN) nudgePaddleDown(rightPaddle);
    glutPostRedisplay();
}
