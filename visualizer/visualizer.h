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

// ---- Grid programs and the frame's clocks -------------------------------------
extern GLuint simpleShaderProgram;  // built and checked at start-up, never drawn with
// Locations: model, view, projection, time (simple program), isAlive, layerHeight,
// effectType, morphStartTime, morphProgress, effectType for snowflakes (rain-in program).
extern GLint uniforms[10];
extern float morphStartTime;     // seconds of globalTime at which the strip starts forming
extern float morphDuration;      // seconds over which morphProgress rises from 0 to 1
extern float EFFECT_TIME_SCALE;  // 0.8 * energy + 0.2 while music plays, 1 before

// ---- Start-up, in the order main calls them -----------------------------------
void initVisualizer();  // grid, effects, buffers and projection, after initShaders
bool initShaders();     // grid, simple and maze programs; false on a build failure
// The grid's two programs from the given sources, with the start-up messages; no maze.
bool buildGridPrograms(const char* rainVertexSource, const char* simpleVertexSource,
                       const char* fragmentSource);
void updateProjection();  // baseCameraZ and projection from fov and the window size

// ---- The frame, the projection and the tick's share --------------------------
bool drawGridFrame();       // the frame into the bound framebuffer; false when it ended early
bool drawTimedGridFrame();  // drawGridFrame, its wall time kept for printFirstPhaseSummary
float morphProgressAt(
    float time);  // (time - morphStartTime) / morphDuration after the start, unclamped
void buildSnowflakeVertices();  // 18 vertices per snow particle into snowflakeVertexData
void reshape(int width, int height);
void applyAudioModulation();            // update's audio step, while music plays
void addBeatReaction(float intensity);  // main thread: what a detected beat adds

// ---- Phase switch -------------------------------------------------------------
void releaseGridObjects();  // deletes the grid programs, VAO, VBO and snowVAO
// "Debug: first phase ran ..." with display's frame count and median frame time.
void printFirstPhaseSummary();
