// Shared set-up of the scene tests: a freshly laid-out cube and a quiet cycle.
#pragma once

#include <cstdio>
#include <string>

#include "common/globals.h"
#include "cube/cube_model.h"
#include "cube/cycle.h"
#include "cube/layer_turns.h"
#include "cube/physics.h"
#include "cube/pong.h"
#include "cube/restoration.h"

inline void resetCubeScene() {
    isAnimating = false;
    animationQueue = {};
    physicsActive = false;
    restorationPhase = false;
    pongMode = false;
    pongStarted = false;
    cubeState = Idle;
    shuffleMoves.clear();
    shuffleMovesLeft = 0;
    stateMachineDelay = 0.0f;
    globalTime = 0.0f;
    std::fflush(stdout);
    initCubes();
}

// Runs updateAnimation at the nominal tick until the turn queue is idle; returns the ticks.
inline int runTurnsToEnd(int limit = 10000) {
    int ticks = 0;
    while (isAnimating && ticks < limit) {
        updateAnimation(0.016f);
        ++ticks;
    }
    return ticks;
}

inline int countOccurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}
