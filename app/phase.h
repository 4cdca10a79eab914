// The first phase's tick and the one-way switch to the cube demo.
#pragma once

constexpr double PHASE_SWITCH_SECONDS = 65.0;  // toolkit time at which the cube demo starts

// Visualizer timer callback: clock, phase test, audio modulation, redisplay, re-arm.
void update(int value);

// Tears down the grid and starts the cube demo in the same window. Returns false (after
// its message) when the cube demo cannot be set up; no timer is re-armed then.
bool switchToCubeDemo();
