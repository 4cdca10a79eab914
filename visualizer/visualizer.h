// What the rest of the program uses of the grid visualizer (the first phase).
#pragma once

#include "visualizer/game_of_life.h"
#include "visualizer/grid_buffers.h"
#include "visualizer/layers.h"
#include "visualizer/maze.h"
#include "visualizer/pixel_grid.h"
#include "visualizer/snow.h"

// ---- Camera and projection --------------------------------------------------
extern float fov;          // vertical field of view, radians
extern float baseCameraZ;  // distance at which the grid's 200 units fill the view

// ---- Start-up, in the order main calls them -----------------------------------
bool initShaders();          // grid, simple and maze programs; false on a build failure
void updateProjection();     // baseCameraZ and projection from fov and the window size

// ---- Toolkit callbacks and the tick's share -----------------------------------
void display();
void reshape(int width, int height);
void applyAudioModulation();             // update's audio step, while music plays
void addBeatReaction(float intensity);   // main thread: what a detected beat adds

// ---- Phase switch -------------------------------------------------------------
void releaseGridObjects();  // deletes the grid programs, VAO, VBO and snowVAO
