// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the grid's fast paths: their programs, the camera pass all draws share, the float
// targets their fragment passes write, and the pieces grid_fast_programs.cpp builds and
// releases together.
#pragma once

#include <GL/glew.h>
#include <string>

#include "visualizer/render/grid_renderer.h"

// A framebuffer of one or two float textures that a fragment pass fills, one texel per grid
// vertex or corner, and that later passes and draws read with texelFetch.
struct GridPassTarget {
    GLuint framebuffer = 0;
    GLuint textures[2] = {0, 0};
    GLuint vao = 0;  // no attributes: the pass's triangle comes from gl_VertexID
    int width = 0, height = 0;
};
// `secondFormat` GL_NONE makes a single-texture target.
bool makeGridPassTarget(GridPassTarget& target, int width, int height, GLenum firstFormat,
                        GLenum secondFormat, std::string& log);
void releaseGridPassTarget(GridPassTarget& target);
// Fills `target` with the current program's fragments (uniforms set by the caller). The
// framebuffer, viewport and depth test the frame uses are restored.
void runGridFragmentPass(const GridPassTarget& target);
// Binds the target's textures to `firstUnit` and the unit after it.
void bindGridPassTextures(const GridPassTarget& target, GLuint firstUnit);

// The frame's world-to-clip matrix (column-major), strip weight, glow and shimmer as the
// stages compute them.
struct CapturedGridCamera {
    float columns[16];
    float morphWeight, glow, shimmer;
};
bool buildGridCameraPass(std::string& log);
// Runs the pass with this frame's uniforms.
CapturedGridCamera captureGridCamera(const GridState& grid);

// Where a fast program takes the captured values; -1 for those it does not use.
struct CapturedCameraLocations {
    GLint camera = -1, morphWeight = -1, glow = -1, shimmer = -1;
};
CapturedCameraLocations findCapturedCameraLocations(GLuint program);
void setCapturedCamera(const CapturedCameraLocations& locations, const CapturedGridCamera& camera);
void releaseGridCameraPass();

// Vertex pass: one texel per grid vertex (clip position; PatternValue, EffectBlend), written
// by the rain-in's fragment program, then drawn.
constexpr GLuint GRID_VERTEX_PASS_TEXTURE_UNIT = 5;  // and 6
bool buildGridVertexPass(std::string& log);
// Runs the current program (uniforms set) into the vertex pass's target.
void runGridVertexPass();
// The grid pixels from the vertex pass's results with the frame's glow and shimmer.
void drawGridFromVertexPass(const CapturedGridCamera& camera, float time);
void releaseGridVertexPass();

bool buildGridRainPass(std::string& log);
void releaseGridRainPass();

bool buildGridCornerPass(std::string& log);
void releaseGridCornerPass();
