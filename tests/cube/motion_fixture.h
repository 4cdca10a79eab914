// Shared set-up of the motion tests: a solved cube, loose pieces and a clean slate of flags.
#pragma once

#include <mutex>
#include <string>
#include <glm/glm.hpp>

#include "common/audio_levels.h"
#include "common/globals.h"
#include "cube/cube_model.h"
#include "cube/cycle.h"
#include "cube/layer_turns.h"
#include "cube/physics.h"
#include "cube/pong.h"
#include "cube/restoration.h"

// The 26 pieces of the solved cube, homes recorded.
inline void layOutSolvedCube() {
    initCubes();
}

// One loose piece with its home at `home`.
inline CubeFace& placeSinglePiece(const glm::vec3& position,
                                  const glm::vec3& home = glm::vec3(0.0f)) {
    cubes.assign(1, CubeFace{});
    cubes[0].position = position;
    originalPositions = {{home, 1, 1, 1}};
    return cubes[0];
}

// Every flag of the cube demo back to how the program starts.
inline void resetMotionState() {
    globalTime = 0.0f;
    physicsActive = false;
    physicsStartTime = 0.0f;
    restorationPhase = false;
    restorationStartTime = 0.0f;
    pongMode = false;
    showStartScreen = true;
    pongBallVelocity = glm::vec3(0.0f);
    leftScore = rightScore = 0;
    isAnimating = false;
    while (!animationQueue.empty()) animationQueue.pop();
    cubeState = Idle;
    shuffleMoves.clear();
    shuffleMovesLeft = 0;
    stateMachineDelay = 0.0f;
    std::lock_guard<std::mutex> lock(audio_features_mutex);
    audio_bass_intensity = audio_treble_intensity = 0.0f;
    audio_beat_detected = false;
}

// How often `needle` occurs in `text`.
inline int countOccurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}
