// The cube demo's self-running cycle and its 16 ms tick.
#pragma once

#include <cstdint>
#include <vector>

enum CubeState : int32_t { Idle = 0, Shuffling = 1, Solving = 2, Earthquake = 3, Restoring = 4 };

struct CubeMove {
    int32_t axis;
    int32_t layer;
    bool clockwise;
};

extern int32_t cubeState;
extern std::vector<CubeMove> shuffleMoves;
extern int32_t shuffleMovesLeft;
extern float stateMachineDelay;  // seconds of pause left before the solve

void advanceCubeDemo();  // one tick without the redraw request and re-arm
void updateStateMachine(float dt);
void startAutomaticShuffle();
void continueAutomaticShuffle();
void startAutomaticSolve();
void continueAutomaticSolve();
