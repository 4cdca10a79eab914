// SPDX-License-Identifier: GPL-3.0-or-later
// The cube demo's self-running cycle (shuffle, pause, solve, earthquake, restoration, Pong)
// and the 16 ms tick that drives the whole second phase.

#include "cube/cycle.h"

#include <cstdlib>

#include "common/log.h"
#include "common/tick.h"
#include "cube/cube.h"
#include "cube/cube_model.h"
#include "cube/layer_turns.h"
#include "cube/pong.h"
#include "cube/restoration.h"
#include "cube/demo_state.h"
#include "cube/physics.h"
#include "cube/rendering.h"

namespace {
constexpr int kShuffleLength = 10;             // turns per shuffle
constexpr float kSolvePause = 2.0f;            // seconds between shuffle and solve
constexpr float kEarthquakeRunSeconds = 7.0f;  // earthquake clock before the restoration

// A restoration a key forced during the cycle's earthquake ends in a new shuffle, not in Pong.
void stepEarthquakeState(CubeDemo& demo) {
    if (demo.motion == PieceMotion::Earthquake) {
        if (demo.clock - demo.earthquakeStartTime > kEarthquakeRunSeconds) {
            logInfo("Earthquake has run long enough. Starting restoration.\n");
            startRestorationPhase(demo);
            demo.stage = CycleStage::Restoring;
        }
    } else if (demo.motion != PieceMotion::Restoration) {
        logInfo("Earthquake and restoration complete. Starting new shuffle.\n");
        startAutomaticShuffle(demo);
    }
}

void stepRestoringState(CubeDemo& demo) {
    if (demo.motion == PieceMotion::Restoration) return;
    if (demo.pong.startedByCycle) {
        logInfo("Restoration complete. Starting new shuffle.\n");
        startAutomaticShuffle(demo);
        return;
    }
    // The stage stays Restoring, so the next step starts a shuffle while Pong runs.
    demo.pong.startedByCycle = true;
    logInfo("Restoration complete. Starting Pong game!\n");
    initPongGame(demo);
}

void continueAutomaticShuffle(CubeDemo& demo) {
    if (demo.shuffleMovesLeft <= 0) {
        if (demo.turning) return;
        logInfo("Shuffle complete. Starting solve after delay.\n");
        demo.stage = CycleStage::Idle;
        demo.solvePauseLeft = kSolvePause;
        return;
    }
    if (demo.turning) return;
    // Three separate statements: the draw order is axis, layer, direction.
    const int axis = std::rand() % 3;
    const int layer = std::rand() % 3 - 1;
    const bool clockwise = std::rand() % 2 == 0;
    demo.shuffleMoves.push_back(CubeMove{axis, layer, clockwise});
    logInfo("Shuffle move %d: Axis %d, Layer %d, Clockwise %d\n", int(demo.shuffleMoves.size()),
            axis, layer, clockwise ? 1 : 0);
    startLayerRotation(demo, axis, layer, clockwise);
    --demo.shuffleMovesLeft;
}

void continueAutomaticSolve(CubeDemo& demo) {
    if (demo.turning) return;
    if (!demo.shuffleMoves.empty()) {
        const CubeMove move = demo.shuffleMoves.back();
        demo.shuffleMoves.pop_back();
        logInfo("Solve move: Axis %d, Layer %d, Clockwise %d\n", move.axis, move.layer,
                move.clockwise ? 0 : 1);
        startLayerRotation(demo, move.axis, move.layer, !move.clockwise);
        return;
    }
    logInfo("Solve complete. Starting earthquake transition.\n");
    demo.stage = CycleStage::Earthquake;
    startEarthquake(demo);
}

// The tick's treble becomes the pulse the pieces swell by; the last tick's goes to the
// reflection, which lags by one tick.
void advanceTreblePulse(CubeDemo& demo, float treble) {
    demo.reflectedTreblePulse = demo.treblePulse;
    demo.treblePulse = treble * 0.1f;
}

void startAutomaticSolve(CubeDemo& demo) {
    logInfo("Starting automatic solve sequence\n");
    demo.stage = CycleStage::Solving;
    if (demo.shuffleMoves.empty()) {
        logInfo("No moves to undo. Going directly to earthquake.\n");
        return;
    }
    continueAutomaticSolve(demo);
}
}  // namespace

void startCubeDemo(CubeDemo& demo) {
    demo = CubeDemo{};
    layOutSolvedCube(demo);  // already solved: this prints the progress lines of the layout
}

// A fixed step whatever the real time; the music is the frame's, taken once for the tick.
void advanceCubeDemo(CubeDemo& demo, const AudioFrame& frame) {
    if (frame.beatHeard) demo.beatPending = true;
    demo.clock += TICK_SECONDS_FLOAT;
    updateStateMachine(demo, TICK_SECONDS_FLOAT);
    if (demo.pong.on) updatePongGame(demo, TICK_SECONDS_FLOAT, frame);
    if (piecesInFlight(demo)) {
        updatePhysics(demo, TICK_SECONDS_FLOAT);
    } else if (demo.turning) {
        updateAnimation(demo, TICK_SECONDS_FLOAT);
    }
    advanceCameraOrbit(demo);
    advanceTreblePulse(demo, frame.treble);
}

void updateStateMachine(CubeDemo& demo, float dt) {
    if (demo.solvePauseLeft > 0.0f) {
        const float left = demo.solvePauseLeft - dt;
        if (left <= 0.0f) {
            demo.solvePauseLeft = 0.0f;
            if (demo.stage == CycleStage::Idle) startAutomaticSolve(demo);
        } else {
            demo.solvePauseLeft = left;
        }
        return;
    }
    switch (demo.stage) {
        case CycleStage::Shuffling:
            if (!demo.turning) continueAutomaticShuffle(demo);
            break;
        case CycleStage::Solving:
            if (!demo.turning) continueAutomaticSolve(demo);
            break;
        case CycleStage::Earthquake:
            stepEarthquakeState(demo);
            break;
        case CycleStage::Restoring:
            stepRestoringState(demo);
            break;
        case CycleStage::Idle:
            break;
    }
}

void startAutomaticShuffle(CubeDemo& demo) {
    logInfo("Starting automatic shuffle sequence\n");
    if (demo.stage == CycleStage::Shuffling) return;
    demo.stage = CycleStage::Shuffling;
    demo.shuffleMoves.clear();
    // Unused, but the seeded shuffle is the draws after this one, so the draw stays.
    (void)std::rand();
    demo.shuffleMovesLeft = kShuffleLength;
    logInfo("Will perform %d random moves\n", demo.shuffleMovesLeft);
    continueAutomaticShuffle(demo);
}
