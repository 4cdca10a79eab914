// SPDX-License-Identifier: GPL-3.0-or-later
// The cube demo's self-running cycle (shuffle, pause, solve, earthquake, restoration, Pong)
// and the 16 ms tick that drives the whole second phase.

#include "cube/cycle.h"

#include <cstdlib>

#include "common/globals.h"
#include "common/log.h"
#include "cube/cube.h"
#include "cube/demo_state.h"
#include "cube/physics.h"
#include "cube/rendering.h"

namespace {
constexpr int kShuffleLength = 10;             // turns per shuffle
constexpr float kSolvePause = 2.0f;            // seconds between shuffle and solve
constexpr float kEarthquakeRunSeconds = 7.0f;  // earthquake clock before the restoration

void stepEarthquakeState() {
    if (physicsActive) {
        if (globalTime - physicsStartTime > kEarthquakeRunSeconds && !restorationPhase) {
            logInfo("Earthquake has run long enough. Starting restoration.\n");
            startRestorationPhase();
            cubeState = Restoring;
        }
    } else if (!restorationPhase) {
        logInfo("Earthquake and restoration complete. Starting new shuffle.\n");
        startAutomaticShuffle();
    }
}

void stepRestoringState() {
    if (restorationPhase) return;
    if (pongStarted) {
        logInfo("Restoration complete. Starting new shuffle.\n");
        startAutomaticShuffle();
        return;
    }
    // The state stays Restoring, so the next step starts a shuffle while Pong runs.
    pongStarted = true;
    logInfo("Restoration complete. Starting Pong game!\n");
    initPongGame();
}

void continueAutomaticShuffle() {
    if (shuffleMovesLeft <= 0) {
        if (isAnimating) return;
        logInfo("Shuffle complete. Starting solve after delay.\n");
        cubeState = Idle;
        stateMachineDelay = kSolvePause;
        return;
    }
    if (isAnimating) return;
    // Three separate statements: the draw order is axis, layer, direction.
    const int axis = std::rand() % 3;
    const int layer = std::rand() % 3 - 1;
    const bool clockwise = std::rand() % 2 == 0;
    shuffleMoves.push_back(CubeMove{axis, layer, clockwise});
    logInfo("Shuffle move %d: Axis %d, Layer %d, Clockwise %d\n", int(shuffleMoves.size()), axis,
            layer, clockwise ? 1 : 0);
    startLayerRotation(axis, layer, clockwise);
    --shuffleMovesLeft;
}

void continueAutomaticSolve() {
    if (isAnimating) return;
    if (!shuffleMoves.empty()) {
        const CubeMove move = shuffleMoves.back();
        shuffleMoves.pop_back();
        logInfo("Solve move: Axis %d, Layer %d, Clockwise %d\n", move.axis, move.layer,
                move.clockwise ? 0 : 1);
        startLayerRotation(move.axis, move.layer, !move.clockwise);
        return;
    }
    logInfo("Solve complete. Starting earthquake transition.\n");
    cubeState = Earthquake;
    startEarthquake();
}

void startAutomaticSolve() {
    logInfo("Starting automatic solve sequence\n");
    cubeState = Solving;
    if (shuffleMoves.empty()) {
        logInfo("No moves to undo. Going directly to earthquake.\n");
        return;
    }
    continueAutomaticSolve();
}
}  // namespace

// A fixed step whatever the real time.
void advanceCubeDemo() {
    globalTime += TICK_SECONDS_FLOAT;
    updateStateMachine(TICK_SECONDS_FLOAT);
    if (pongMode) updatePongGame(TICK_SECONDS_FLOAT);
    if (physicsActive || restorationPhase) {
        updatePhysics(TICK_SECONDS_FLOAT);
    } else if (isAnimating) {
        updateAnimation(TICK_SECONDS_FLOAT);
    }
    advanceCameraOrbit();
    advanceTreblePulse();
}

void updateStateMachine(float dt) {
    if (stateMachineDelay > 0.0f) {
        const float left = stateMachineDelay - dt;
        if (left <= 0.0f) {
            stateMachineDelay = 0.0f;
            if (cubeState == Idle) startAutomaticSolve();
        } else {
            stateMachineDelay = left;
        }
        return;
    }
    switch (cubeState) {
        case Shuffling:
            if (!isAnimating) continueAutomaticShuffle();
            break;
        case Solving:
            if (!isAnimating) continueAutomaticSolve();
            break;
        case Earthquake:
            stepEarthquakeState();
            break;
        case Restoring:
            stepRestoringState();
            break;
        default:
            break;
    }
}

void startAutomaticShuffle() {
    logInfo("Starting automatic shuffle sequence\n");
    if (cubeState == Shuffling) return;
    cubeState = Shuffling;
    shuffleMoves.clear();
    // Unused, but the seeded shuffle is the draws after this one, so the draw stays.
    (void)std::rand();
    shuffleMovesLeft = kShuffleLength;
    logInfo("Will perform %d random moves\n", shuffleMovesLeft);
    continueAutomaticShuffle();
}
