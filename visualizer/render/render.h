// SPDX-License-Identifier: GPL-3.0-or-later
// How a grid frame is drawn: the programs, the grid's buffers, the uniforms set once per
// frame, the batched and the fast draws and the choice between them, the maze and flake
// buffers, the projection and the frame times.
#pragma once

#include <GL/glew.h>
#include <cstddef>
#include <vector>

#include "visualizer/visualizer.h"

// ---- Programs -------------------------------------------------------------------
extern GLuint simpleShaderProgram;  // built and checked at start-up, never drawn with
// Locations: model, view, projection, time (simple program), isAlive, layerHeight,
// effectType, morphStartTime, morphProgress, effectType for snowflakes (rain-in program).
extern GLint uniforms[10];
// The grid's two programs from the given sources, with the start-up messages; no maze.
bool buildGridPrograms(const char* rainVertexSource, const char* simpleVertexSource,
                       const char* fragmentSource);

// ---- The grid's vertex buffer and the 32-byte vertex shared by grid, snow and maze ----
struct VertexData {
    float position[3];  // location 0, aPos
    float color[3];     // location 1, aColor
    float brightness;   // location 2, aBrightness
    float index;        // location 3, aIndex: pixel index or particle number
};
static_assert(sizeof(VertexData) == 32, "the vertex layout is shared with the shaders");
static_assert(offsetof(VertexData, color) == 12 && offsetof(VertexData, brightness) == 24 &&
                  offsetof(VertexData, index) == 28,
              "attribute offsets are fixed");

constexpr int GRID_VERTICES = 256000;  // four corners per pixel

extern GLuint VAO;  // grid vertex array
extern GLuint VBO;  // grid vertex buffer, 8 192 000 bytes, never rewritten

// Points attributes 0..3 at the VertexData layout of the bound array buffer.
// `withIndex` false leaves attribute 3 disabled (the maze lines do not carry it).
void setVertexDataAttributes(bool withIndex);

// Builds VAO/VBO from `pixels`; leaves nothing bound.
void initBuffers();

// ---- Flakes: 18 vertices per snow particle, streamed each frame ------------------
extern std::vector<VertexData> snowflakeVertexData;  // per-frame flake geometry
extern GLuint snowVAO;
extern GLuint snowVBO;

void initSnowBuffers();
void buildSnowflakeVertices();  // 18 vertices per snow particle into snowflakeVertexData

// ---- The maze, drawn as white lines behind the grid from morphStartTime on ------
extern std::vector<VertexData> mazeLines;
extern GLuint mazeVAO;
extern GLuint mazeVBO;
extern GLuint mazeShaderProgram;

bool initMazeShader();  // buildMazeProgram with the maze sources
// Compiles, links and stores mazeShaderProgram; prints the failing step's message and log.
bool buildMazeProgram(const char* vertexSource, const char* fragmentSource);
void initMazeBackground();  // plantMazeSeeds, then mazeVAO and its 320000-byte mazeVBO
void buildMazeLines();      // mazeLines from the lattice: two vertices per standing wall
void drawMazeBackground();

// ---- Camera, projection and the morph's clock (morphStartTime: effects.h) ------------
extern float baseCameraZ;  // distance at which the grid fills the view: its 200 units of
                           // height, in a portrait window its 320 of width
void updateProjection();   // baseCameraZ and projection from the window size
// (time - morphStartTime) / 12 s after the start, unclamped.
float morphProgressAt(float time);

// ---- Uniforms set once per frame ---------------------------------------------------
// Uniform locations of the rain-in program the frame draws with, looked up after linking.
struct GridFrameLocations {
    GLuint program = 0;  // the program they belong to; 0 before the first look-up
    GLint model = -1, view = -1, projection = -1, time = -1, isAlive = -1, layerHeight = -1;
    GLint numEffects = -1, maxGridRadius = -1, morphStartTime = -1, morphProgress = -1;
    GLint batchedDraw = -1, pixelState = -1;
    GLint effects[16][4] = {};  // position, radius, effectType, blend of each slot
};
extern GridFrameLocations gridFrameLocations;

// Looks up every location the frame sets in `program` (current or not).
GridFrameLocations findGridFrameLocations(GLuint program);
void lookUpGridFrameLocations(GLuint program);  // into gridFrameLocations
// Sets camera, clock, morph and effect uniforms of the current program.
void setGridFrameUniforms(const GridFrameLocations& loc);

// Makes shaderProgram current and sets the per-frame uniforms (camera, clock, morph,
// effects). False, after its message, when the frame must end without a swap.
bool prepareGridDraw();

// ---- Batched draws --------------------------------------------------------------
// The 64000 grid pixels as one indexed draw, their Game of Life bit and layer height
// uploaded once as per-pixel data.
void drawGridPixelsBatched();
// Per-pixel Game of Life bits and layer heights into the pixel-state buffer texture, bound
// to unit PIXEL_STATE_TEXTURE_UNIT.
constexpr GLuint PIXEL_STATE_TEXTURE_UNIT = 3;
void uploadPixelState();
// VAO with the two-triangles-per-pixel index buffer, one draw, with the grid's error checks.
void drawGridIndexed();
// Every falling flake in one draw, its pattern number carried by its vertices.
void drawSnowflakesBatched();
// GL objects of the batched draws, made on first use; deleted with the grid's programs.
void releaseGridBatchObjects();

// ---- Fast paths: the same picture with the heavy vertex work done less often ----------
// Before 12.1 s the rain-in draw shades each vertex with the camera computed once per frame
// and each effect pattern once per vertex; from 12.1 s, when every pixel has landed, the
// corner pass shades each lattice corner once. Builds all their programs; false (after a
// warning) leaves the frame on the per-vertex path.
bool buildGridFastPrograms();
bool gridFastPathsReady();
// The grid pixels; each leaves its own program current.
void drawGridPixelsRainingIn();
void drawGridPixelsFromCorners();
void releaseGridFastObjects();

// ---- The frame: which path draws the grid ------------------------------------------
// prepareGridDraw, the grid, then the flakes from 12 s on; what display draws after the
// effect updates. False when the frame ended early.
bool drawGridScene();
bool drawGridFrame();  // the frame into the bound framebuffer; false when it ended early

// ---- Frame times of the first phase ----------------------------------------------
void recordGridFrameTime(double milliseconds);  // one display call's frame
int gridFramesRecorded();
double medianGridFrameMilliseconds();  // 0 before any frame
