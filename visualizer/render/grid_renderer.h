// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the grid renderer: what the files of visualizer/render/ share about how a grid frame
// is drawn (the programs, the grid's buffers, the uniforms set once per frame, the batched and
// the fast draws and the choice between them, the maze and flake buffers, the projection and
// the frame times). Each file keeps its GL objects in a private state; the accessors below
// hand out names, for the draws of other files and for the tests. What a frame draws comes
// from the GridState it is given, read only. Other folders use visualizer/visualizer.h only.
#pragma once

#include <GL/glew.h>
#include <cstddef>
#include <glm/glm.hpp>
#include <vector>

#include "visualizer/grid_layout.h"
#include "visualizer/visualizer.h"

// ---- Programs -------------------------------------------------------------------
// The rain-in program from the given sources, with the start-up messages; no maze, no fast
// paths. Keeps the program it had when a step fails before the stages all compiled.
bool buildGridPrograms(const char* rainVertexSource, const char* fragmentSource);
GLuint gridRainInProgram();  // 0 before initShaders and after releaseGridObjects
// Puts `program` in the rain-in program's place and returns the one it held: lets a test
// draw with a stranger or none, then put the real one back.
GLuint replaceGridRainInProgram(GLuint program);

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

constexpr int GRID_VERTICES = 4 * GRID_PIXELS;  // four corners per pixel

GLuint gridVertexArray();   // 0 before initBuffers and after releaseGridBuffers
GLuint gridVertexBuffer();  // GRID_VERTICES vertices, never rewritten

// Points attributes 0..3 at the VertexData layout of the bound array buffer.
// `withIndex` false leaves attribute 3 disabled (the maze lines do not carry it).
void setVertexDataAttributes(bool withIndex);

// Builds the grid's vertex array and buffer from the state's pixels; leaves nothing bound.
void initBuffers(const GridState& grid);
void releaseGridBuffers();

// ---- Flakes: 18 vertices per snow particle, streamed each frame ------------------
constexpr int FLAKE_VERTICES = 18;  // six arms of one triangle each
void initSnowBuffers();
// FLAKE_VERTICES per snow particle, from the first.
void buildSnowflakeVertices(const std::vector<SnowParticle>& flakes);
const std::vector<VertexData>& snowflakeVertices();  // the last buildSnowflakeVertices
GLuint snowVertexArray();
GLuint snowVertexBuffer();  // MAX_SNOW_PARTICLES flakes
void releaseSnowBuffers();

// ---- The maze, drawn as white lines behind the grid from MORPH_START_TIME on ------
bool initMazeShader();  // buildMazeProgram with the maze sources
// Compiles, links and stores the maze program; prints the failing step's message and log.
bool buildMazeProgram(const char* vertexSource, const char* fragmentSource);
void initMazeBuffers();  // the maze's vertex array and stream buffer
// The line list from the lattice: two vertices per standing wall.
void buildMazeLines(const std::vector<MazeCell>& maze);
const std::vector<VertexData>& mazeLineVertices();  // the last buildMazeLines
void drawMazeBackground(const GridState& grid);     // nothing before MORPH_START_TIME
GLuint mazeVertexArray();
GLuint mazeVertexBuffer();
GLuint mazeProgram();
GLuint replaceMazeProgram(GLuint program);  // as replaceGridRainInProgram
void releaseMazeObjects();                  // program, vertex array and buffer

// ---- Camera, projection and the morph's clock (MORPH_START_TIME: twin/grid_math.h) ------
// The viewport for a width x height framebuffer: the camera distance at which the grid fills
// the view (its 200 units of height, in a portrait window its 320 of width) and the
// perspective. A 0 x 0 (minimised) window keeps `previous`'s perspective.
GridViewport gridViewportFor(int width, int height, const GridViewport& previous);
// (time - MORPH_START_TIME) / 12 s after the start, unclamped.
float morphProgressAt(float time);

// ---- Uniforms set once per frame ---------------------------------------------------
// Uniform locations of the rain-in program the frame draws with, looked up after linking.
struct GridFrameLocations {
    GLuint program = 0;  // the program they belong to; 0 before the first look-up
    GLint model = -1, view = -1, projection = -1, time = -1, isAlive = -1, layerHeight = -1;
    GLint numEffects = -1, maxGridRadius = -1, morphStartTime = -1, morphProgress = -1;
    GLint batchedDraw = -1, pixelState = -1;
    GLint effects[GRID_MAX_EFFECTS][4] = {};  // position, radius, effectType, blend of each slot
};

// Looks up every location the frame sets in `program` (current or not).
GridFrameLocations findGridFrameLocations(GLuint program);
void lookUpGridFrameLocations(GLuint program);   // the rain-in program's, for prepareGridDraw
const GridFrameLocations& gridFrameLocations();  // the last look-up
// Sets camera, clock, morph and effect uniforms of the current program.
void setGridFrameUniforms(const GridFrameLocations& loc, const GridState& grid);

// Makes the rain-in program current and sets the per-frame uniforms (camera, clock, morph,
// effects). False, after its message, when the frame must end without a swap.
bool prepareGridDraw(const GridState& grid);

// ---- Batched draws --------------------------------------------------------------
// The 64000 grid pixels as one indexed draw, their Game of Life bit and layer height
// uploaded once as per-pixel data.
void drawGridPixelsBatched(const GridState& grid);
// Per-pixel Game of Life bits and layer heights into the pixel-state buffer texture, bound
// to unit PIXEL_STATE_TEXTURE_UNIT.
constexpr GLuint PIXEL_STATE_TEXTURE_UNIT = 3;
void uploadPixelState(const GridState& grid);
// Every grid pixel as two indexed triangles, submitted in a few flushed parts, with the
// grid's error checks.
void drawGridIndexed();
// Every falling flake in one draw, its pattern number carried by its vertices.
void drawSnowflakesBatched(const GridState& grid);
// GL objects of the batched draws, made on first use; released with the grid's objects.
void releaseGridBatchObjects();

// ---- Fast paths: the same picture with the heavy vertex work done less often ----------
// While the pixels fall the rain-in draw shades each vertex with the camera computed once
// per frame and each effect pattern once per vertex; once every pixel has landed the corner
// pass shades each lattice corner once. Builds all their programs; false (after a
// warning) leaves the frame on the per-vertex path.
bool buildGridFastPrograms();
bool gridFastPathsReady();
// The grid pixels; each leaves its own program current.
void drawGridPixelsRainingIn(const GridState& grid);
void drawGridPixelsFromCorners(const GridState& grid);
void releaseGridFastObjects();

// ---- The frame: which path draws the grid ------------------------------------------
// prepareGridDraw, the grid, then the flakes from 12 s on; what display draws after the
// effect updates. False when the frame ended early.
bool drawGridScene(const GridState& grid);
// The frame into the bound framebuffer; false when it ended early.
bool drawGridFrame(const GridState& grid);

// ---- Frame times of the first phase ----------------------------------------------
// A frame's time is from its start to the next frame's start: what the draw calls return
// leaves the renderer's threads still drawing, and the finish, the swap and the tick are
// the frame's too. The first frame has no predecessor; its own draw time stands in.
void startGridFrameTiming();                    // before a frame's draw calls
void finishGridFrameTiming();                   // after them
void recordGridFrameTime(double milliseconds);  // one display call's frame
int gridFramesRecorded();
double medianGridFrameMilliseconds();  // 0 before any frame
