// SPDX-License-Identifier: GPL-3.0-or-later
// The cube demo's state at the values the phase switch starts it with, and the one reset to
// them. Keep the initialisers and resetCubeDemoState() in step (see cube/demo_state.h).

#include "cube/demo_state.h"

#include "common/globals.h"
#include "cube/rendering.h"

// ---- State, at its start values ------------------------------------------------------
std::vector<CubeFace> cubes;  // empty until initCubes, the order never changes after it
std::vector<OriginalPosition> originalPositions;

bool isAnimating = false;
std::queue<RotationAnimation> animationQueue;

int32_t cubeState = Idle;
std::vector<CubeMove> shuffleMoves;
int32_t shuffleMovesLeft = 0;
float stateMachineDelay = 0.0f;

bool physicsActive = false;
float physicsStartTime = 0.0f;
float lastEarthquakeReportTime = 0.0f;
bool restorationPhase = false;
float restorationStartTime = 0.0f;
float lastRestorationReportTime = 0.0f;

bool pongMode = false;
bool pongStarted = false;
bool showStartScreen = true;
glm::vec3 pongBallVelocity(0.0f);
int32_t leftScore = 0, rightScore = 0;
PongPaddle leftPaddle = kLeftPaddleStart, rightPaddle = kRightPaddleStart;

glm::vec3 cameraPos = kCameraHome;
float cameraAngle = 0.0f;
float lastOrbitTime = 0.0f;
bool debugPhysics = false;

float treblePulse = 0.0f;
float reflectedTreblePulse = 0.0f;

// ---- Reset ------------------------------------------------------------------------------
void resetCubeDemoState() {
    globalTime = 0.0f;
    isAnimating = false;
    animationQueue = {};

    cubeState = Idle;
    shuffleMoves.clear();
    shuffleMovesLeft = 0;
    stateMachineDelay = 0.0f;

    physicsActive = false;
    physicsStartTime = 0.0f;
    lastEarthquakeReportTime = 0.0f;
    restorationPhase = false;
    restorationStartTime = 0.0f;
    lastRestorationReportTime = 0.0f;

    pongMode = false;
    pongStarted = false;
    showStartScreen = true;
    pongBallVelocity = glm::vec3(0.0f);
    leftScore = rightScore = 0;
    leftPaddle = kLeftPaddleStart;
    rightPaddle = kRightPaddleStart;

    cameraPos = kCameraHome;
    cameraAngle = 0.0f;
    lastOrbitTime = 0.0f;
    debugPhysics = false;

    treblePulse = 0.0f;
    reflectedTreblePulse = 0.0f;

    initCubes();  // the pieces and their homes
}
