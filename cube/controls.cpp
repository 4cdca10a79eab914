// SPDX-License-Identifier: GPL-3.0-or-later
// The cube demo's keys: layer turns, cycle and physics triggers, camera nudges, paddles.

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdlib>
#include <cstring>

#include "common/keys.h"
#include "common/log.h"
#include "common/window_mode.h"
#include "cube/cube.h"
#include "cube/cube_model.h"
#include "cube/layer_turns.h"
#include "cube/pong.h"
#include "cube/restoration.h"
#include "cube/demo_state.h"
#include "cube/params.h"
#include "cube/physics.h"
#include "cube/rendering.h"

namespace {

// Digits turn clockwise, the shifted digits of a US layout turn back; index = digit - 1.
const char kClockwiseKeys[] = "123456789";
const char kCounterClockwiseKeys[] = "!@#$%^&*(";

// Returns true when the key is a layer-turn key (handled or refused).
bool turnLayerForKey(CubeDemo& demo, unsigned char key) {
    if (key == 0) return false;
    const char* clockwise = std::strchr(kClockwiseKeys, key);
    const char* counter = std::strchr(kCounterClockwiseKeys, key);
    if (clockwise == nullptr && counter == nullptr) return false;
    if (piecesInFlight(demo)) return true;  // no turn, not even queued
    const int index =
        clockwise != nullptr ? clockwise - kClockwiseKeys : counter - kCounterClockwiseKeys;
    startLayerRotation(demo, index / 3, 1 - index % 3, clockwise != nullptr);
    return true;
}

void startCycleByKey(CubeDemo& demo) {
    if (demo.pong.on || demo.stage != CycleStage::Idle || piecesInFlight(demo) || demo.turning) {
        logInfo("Cannot start automatic cycle - already in progress or active animation\n");
        return;
    }
    logInfo("Starting automatic shuffle-solve-earthquake cycle\n");
    startAutomaticShuffle(demo);
}

void togglePhysicsDebug(CubeDemo& demo) {
    demo.physicsDebugOutput = !demo.physicsDebugOutput;
    logInfo("Physics debug output %s\n", demo.physicsDebugOutput ? "enabled" : "disabled");
    if (!demo.physicsDebugOutput || !piecesInFlight(demo)) return;
    logInfo("Current physics state:\n");
    for (size_t i = 0; i < demo.pieces.size(); ++i) {
        const CubePiece& piece = demo.pieces[i];
        logInfo("Cube %zu: Pos(%.2f, %.2f, %.2f), Vel(%.2f, %.2f, %.2f), OnGround:%d\n", i,
                piece.position.x, piece.position.y, piece.position.z, piece.velocity.x,
                piece.velocity.y, piece.velocity.z, piece.onGround ? 1 : 0);
    }
}

// The earthquake keys leave the cycle's stage alone: the cycle goes on after the restoration.
void forceEarthquake(CubeDemo& demo) {
    if (demo.pong.on || piecesInFlight(demo)) return;
    logInfo("Debug: Forcing earthquake to start immediately!\n");
    startEarthquake(demo);
    logInfo("Physics activated! Cubes are now physics-driven.\n");
}

void forceRestoration(CubeDemo& demo) {
    if (demo.pong.on || demo.motion != PieceMotion::Earthquake) return;
    logInfo("Debug: Forcing restoration phase to start immediately!\n");
    startRestorationPhase(demo);
}

// Key R resets less than a fresh CubeDemo: turns, queue, pause, recorded moves, whether the
// cycle started Pong, the Pong scores and paddles, the camera and the progress-line clocks
// survive it.
void resetCube(CubeDemo& demo) {
    demo.motion = PieceMotion::LayerTurnsOnly;
    demo.clock = 0.0f;
    demo.stage = CycleStage::Idle;
    demo.pong.on = false;
    layOutSolvedCube(demo);
}

void handleCommandKey(CubeDemo& demo, unsigned char key) {
    const float cameraStep = 0.1f * params.cameraMoveStep;
    glm::vec3& camera = demo.cameraPosition;
    PongGame& pong = demo.pong;
    switch (key) {
        case ' ':
            if (pong.on && pong.waitingForServe) {
                pong.waitingForServe = false;
                resetPongBall(demo);
            }
            break;
        case 'A':
            startCycleByKey(demo);
            break;
        case 'B':
            togglePhysicsDebug(demo);
            break;
        case 'E':
            forceEarthquake(demo);
            break;
        case 'F':
            forceRestoration(demo);
            break;
        case 'P':
            if (!pong.on) initPongGame(demo);
            break;
        case 'R':
            resetCube(demo);
            break;
        case 'a':
            camera.x -= cameraStep;
            break;
        case 'd':
            camera.x += cameraStep;
            break;
        case 'q':
            camera.y += cameraStep;
            break;
        case 'e':
            camera.y -= cameraStep;
            break;
        case 'r':
            camera = kCameraHome;
            break;
        case 'w':
            if (pong.on)
                nudgePaddleUp(pong.leftPaddle);
            else
                camera.z -= cameraStep;
            break;
        case 's':
            if (pong.on)
                nudgePaddleDown(pong.leftPaddle);
            else
                camera.z += cameraStep;
            break;
        default:
            break;
    }
}

}  // namespace

void handleCubeKey(CubeDemo& demo, unsigned char key) {
    if (key == ESCAPE_KEY) {
        // The exit handler registered at start-up stops the audio player.
        if (glutGetWindow() != 0) glutDestroyWindow(glutGetWindow());
        std::exit(0);
    }
    if (!turnLayerForKey(demo, key)) handleCommandKey(demo, key);
    glutPostRedisplay();
}

void handleCubeSpecialKey(CubeDemo& demo, int key) {
    if (toggleFullScreenOnF11(key) || !demo.pong.on) return;
    if (key == GLUT_KEY_UP) nudgePaddleUp(demo.pong.rightPaddle);
    if (key == GLUT_KEY_DOWN) nudgePaddleDown(demo.pong.rightPaddle);
    glutPostRedisplay();
}
