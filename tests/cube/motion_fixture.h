// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the motion tests: a solved cube, loose pieces, the demo's start, no music.
#pragma once

#include <mutex>
#include <glm/glm.hpp>

#include "common/audio_levels.h"
#include "tests/cube/scene_fixture.h"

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

// The cube demo as the phase switch starts it, and no music.
inline void resetMotionState() {
    resetCubeDemoState();
    std::lock_guard<std::mutex> lock(audio_features_mutex);
    audio_bass_intensity = audio_treble_intensity = 0.0f;
    audio_beat_detected = false;
}
