// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the cube demo changes while it runs, in one list. Main thread only: the 16 ms
// tick and the keys are toolkit callbacks that never overlap.
// Rule: each variable's start value is written in demo_state.cpp, once as its initialiser and
// once in resetCubeDemoState(), side by side; new state joins this list, both places and the
// reset test together. globalTime (common/globals.h) is shared with the grid and reset too.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <queue>
#include <vector>

#include "cube/cube_model.h"
#include "cube/cycle.h"
#include "cube/layer_turns.h"
#include "cube/pong.h"
#include "cube/restoration.h"

// ---- Pieces -------------------------------------------------------------------------
extern std::vector<CubeFace> cubes;  // x outermost, then y, then z; centre skipped
extern std::vector<OriginalPosition> originalPositions;  // home of piece i at index i

// ---- Layer turns ----------------------------------------------------------------------
extern bool isAnimating;                              // a layer turn is running
extern std::queue<RotationAnimation> animationQueue;  // turns waiting for the running one

// ---- Automatic cycle --------------------------------------------------------------------
extern int32_t cubeState;                   // CubeState: where the cycle stands
extern std::vector<CubeMove> shuffleMoves;  // turns of the current shuffle; the solve pops the back
extern int32_t shuffleMovesLeft;            // turns still to make in the current shuffle
extern float stateMachineDelay;             // seconds of pause left before the solve; 0 when none

// ---- Earthquake and restoration --------------------------------------------------------
extern bool physicsActive;               // the earthquake moves the pieces
extern float physicsStartTime;           // globalTime at the kick-off, seconds
extern float lastEarthquakeReportTime;   // earthquake clock of the last progress line, seconds
extern bool restorationPhase;            // the pieces are flying home
extern float restorationStartTime;       // globalTime at the start, seconds
extern float lastRestorationReportTime;  // restoration clock of the last progress line, seconds

// ---- Pong -------------------------------------------------------------------------------
extern bool pongMode;               // paddles drawn, the game ticks
extern bool pongStarted;            // the cycle has started Pong once
extern bool showStartScreen;        // paused until SPACE serves
extern glm::vec3 pongBallVelocity;  // units/s, z stays 0
extern int32_t leftScore, rightScore;
extern PongPaddle leftPaddle, rightPaddle;

// ---- Camera and keys ------------------------------------------------------------------
extern glm::vec3 cameraPos;  // world units; rewritten every tick and by keys
extern float cameraAngle;    // orbit angle, radians, only grows while the demo runs
extern float lastOrbitTime;  // demo clock seconds at the previous camera step
extern bool debugPhysics;    // key B: whether it prints the state dump

// ---- Treble pulse ---------------------------------------------------------------------
extern float treblePulse;           // 0.1 x treble at the last tick: how far the pieces swell
extern float reflectedTreblePulse;  // the tick before's: the reflection lags by one tick

// Every variable above, and globalTime, back to the value the phase switch starts the demo
// with, the pieces laid out solved (initCubes).
void resetCubeDemoState();
