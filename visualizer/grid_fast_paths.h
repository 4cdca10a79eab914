// Inside the grid's fast paths: their programs, the camera pass both draws share, and the
// pieces grid_fast_programs.cpp builds and releases together.
#pragma once

#include <GL/glew.h>
#include <string>

#include "visualizer/grid_frame.h"

// Links a grid vertex stage with the fast paths' fragment stage; with `varyings` (two names) the
// program captures them interleaved by transform feedback. Stage objects are released.
bool buildGridStageProgram(GLuint& program, const char* vertexSource, const char* const* varyings,
                           std::string& log);

// Runs `program` over `points` attribute-less points with this frame's uniforms, capturing
// its outputs into `buffer` without rasterizing anything.
void runGridCapturePass(GLuint program, const GridFrameLocations& locations, GLuint vao,
                        GLuint buffer, GLsizei points);

// The frame's world-to-clip matrix (column-major), strip weight, glow and shimmer as the
// stages compute them.
struct CapturedGridCamera {
    float columns[16];
    float morphWeight, glow, shimmer;
};
bool buildGridCameraPass(std::string& log);
CapturedGridCamera captureGridCamera();  // runs the pass with this frame's uniforms

// Where a fast draw program takes the captured values; -1 for those it does not use.
struct CapturedCameraLocations {
    GLint camera = -1, morphWeight = -1, glow = -1, shimmer = -1;
};
CapturedCameraLocations findCapturedCameraLocations(GLuint program);
void setCapturedCamera(const CapturedCameraLocations& locations, const CapturedGridCamera& camera);
void releaseGridCameraPass();

bool buildGridRainPass(std::string& log);
void releaseGridRainPass();

bool buildGridCornerPass(std::string& log);
void releaseGridCornerPass();
