// The grid frame's pieces: its uniforms set once per frame, the batched grid and flake draws
// with their per-pixel data, and the frame times display records for the phase switch.
#pragma once

#include <GL/glew.h>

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
// prepareGridDraw, the grid, then the flakes from 12 s on; what display draws after the
// effect updates. False when the frame ended early.
bool drawGridScene();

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

// ---- Frame times of the first phase ----------------------------------------------
void recordGridFrameTime(double milliseconds);  // one finished display call
int gridFramesRecorded();
double medianGridFrameMilliseconds();  // 0 before any frame
