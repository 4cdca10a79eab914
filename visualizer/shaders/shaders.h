// SPDX-License-Identifier: GPL-3.0-or-later
// GLSL sources of the first phase: the grid's rain-in vertex stage and its fragment stage, the
// fast paths' passes, and the maze's lines. What the grid's stages share is in the .inc pieces
// beside this file; the numbers they share with the C++ come from grid_layout.h.
// visualizer/twin/grid_math.cpp holds the same formulas in C++; change both together.
#pragma once

#include "visualizer/grid_layout.h"

inline const char* const vertexShaderSource =
    "#version 330 core\n"
#include "visualizer/shaders/grid_rain_stage.inc"
    R"glsl(
void main() {
    bool alive = isAlive;
    float height = layerHeight;
    int drawEffectType = effectType;
    if (batchedDraw) {
        drawEffectType = int(aEffectType);
        vec2 state = drawEffectType >= 0 ? vec2(0.0) : texelFetch(pixelState, int(aIndex)).rg;
        alive = state.r > 0.5;
        height = state.g;
    }
    vec2 finalPos;
    float interpZ;
    rainIn(finalPos, interpZ);

    shadePattern(finalPos - gridCenter, drawEffectType);
    interpZ = liftedDepth(interpZ, alive, height);
    emitVertex(placeOnGrid(finalPos, interpZ));
}
)glsl";

// Camera pass: the frame's world-to-clip matrix, strip weight, glow and shimmer, computed
// once by the stages' own functions and captured by transform feedback, one point per
// matrix column: (column), (weight, glow, shimmer, 0).
inline const char* const gridCameraVertexShaderSource =
    "#version 330 core\n"
#include "visualizer/shaders/grid_rain_stage.inc"
#include "visualizer/shaders/grid_frame_light.inc"
    R"glsl(
out vec4 cameraColumn;
out vec4 cameraWeight;

void main() {
    gl_Position = vec4(0.0);
    cameraColumn = worldToClip()[gl_VertexID];
    cameraWeight = vec4(morphWeight(), glowAt(time), shimmerAt(time), 0.0);
}
)glsl";

// The fast paths' passes draw one triangle over their whole float target; each fragment
// computes one grid vertex or lattice corner, so the heavy work runs on every core.
inline const char* const gridPassVertexShaderSource = R"glsl(#version 330 core
void main() {
    gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);
}
)glsl";

// Strip pass, once at start-up: the strip point of each lattice corner (one more than the
// pixels each way), which depends on nothing that changes. Fragment (x, y) is corner (x, y).
inline const char* const gridStripPassFragmentShaderSource =
    "#version 330 core\n#define GRID_FRAGMENT_PASS\n"
#include "visualizer/shaders/grid_rain_stage.inc"
    R"glsl(
layout(location = 0) out vec4 cornerStrip;

void main() {
    cornerStrip = vec4(stripPointOf(floor(gl_FragCoord.xy)), 0.0);
}
)glsl";

// Corner pass, once all pixels have landed (12 s): the pattern shading of each lattice
// corner, computed once instead of once per pixel sharing the corner.
inline const char* const gridCornerPassFragmentShaderSource =
    "#version 330 core\n#define GRID_FRAGMENT_PASS\n"
#include "visualizer/shaders/grid_rain_stage.inc"
    R"glsl(
layout(location = 0) out vec2 cornerShade;  // PatternValue, EffectBlend

void main() {
    vec2 world = floor(gl_FragCoord.xy) - gridCenter;
    blendEffectPatterns(world, currentCycleValue(world, time));
    cornerShade = vec2(PatternValue, EffectBlend);
}
)glsl";

// Vertex pass while the pixels rain in (before 12 s): the rain-in stage for each grid
// vertex with the camera from the camera pass. Before the morph the strip is unused, and the
// pattern cycle is still on its first pattern, the plasma. Writes the vertex's clip position
// and (PatternValue, EffectBlend).
inline const char* const gridRainVertexPassFragmentShaderSource =
    "#version 330 core\n#define GRID_FRAGMENT_PASS\n"
#include "visualizer/shaders/grid_rain_stage.inc"
    R"glsl(
uniform mat4 frameCamera;  // the camera pass's world-to-clip matrix, read back
layout(location = 0) out vec4 vertexClip;
layout(location = 1) out vec2 vertexShade;

void main() {
    takeVertexOfFragment();
    vec2 state = texelFetch(pixelState, int(aIndex)).rg;
    vec2 finalPos;
    float interpZ;
    rainIn(finalPos, interpZ);
    vec2 world = finalPos - gridCenter;
    blendEffectPatterns(world, plasmaPattern(world, cycleEffectTime(time)));
    interpZ = liftedDepth(interpZ, state.r > 0.5, state.g);
    vertexClip = frameCamera * vec4(finalPos, interpZ, 1.0);
    vertexShade = vec2(PatternValue, EffectBlend);
}
)glsl";

// The grid's draw once every pixel has landed, where the rain-in leaves aPos exactly as it
// is: the rain-in stage's own arithmetic for the position, with the corner's pattern value,
// effect weight and strip point and the frame's camera taken from the passes. Three fetches
// and a matrix per vertex: lighter on the submitting thread than a pass of its own on the
// rasterizer threads, which the draw would then wait for.
inline const char* const gridLandedDrawVertexShaderSource =
    "#version 330 core\n#define GRID_FAST_DRAW\n"
#include "visualizer/shaders/grid_rain_stage.inc"
    R"glsl(
uniform sampler2D cornerStrips;  // the strip pass's target
uniform sampler2D cornerShades;  // the corner pass's target
uniform mat4 frameCamera;        // the camera pass's world-to-clip matrix, read back
uniform float frameMorphWeight;  // the camera pass's strip weight, read back

void main() {
    takeVertex(gl_VertexID);
    ivec2 corner = ivec2(aPos.xy);
    vec2 shade = texelFetch(cornerShades, corner, 0).rg;
    vec2 state = texelFetch(pixelState, int(aIndex)).rg;
    PatternValue = shade.x;
    EffectBlend = shade.y;
    float interpZ = liftedDepth(aPos.z, state.r > 0.5, state.g);
    vec3 strip = texelFetch(cornerStrips, corner, 0).xyz;
    vec4 clip = placeMorphed(aPos.xy, interpZ, strip, frameMorphWeight, frameCamera);
    gl_Position = clip;
    Brightness = aBrightness;
    ScreenY = clip.y / clip.w;
}
)glsl";

// Grid pixels from the vertex pass: each vertex only fetches what the pass computed for it.
inline const char* const gridVertexPassDrawVertexShaderSource =
    "#version 330 core\n" GRID_LAYOUT_GLSL R"glsl(
layout(location = 2) in float aBrightness;
uniform sampler2D vertexClips;   // the vertex pass's targets, vertex v at (v % 1024, v / 1024)
uniform sampler2D vertexShades;
flat out float Brightness;
out float ScreenY;
out float PatternValue;
out float EffectBlend;

void main() {
    ivec2 texel = ivec2(gl_VertexID & ((1 << VERTEX_PASS_SHIFT) - 1), gl_VertexID >> VERTEX_PASS_SHIFT);
    vec4 clip = texelFetch(vertexClips, texel, 0);
    vec2 shade = texelFetch(vertexShades, texel, 0).rg;
    gl_Position = clip;
    Brightness = aBrightness;
    ScreenY = clip.y / clip.w;
    PatternValue = shade.x;
    EffectBlend = shade.y;
}
)glsl";

inline const char* const fragmentShaderSource = "#version 330 core\n" GRID_LAYOUT_GLSL R"glsl(
in vec3 Color;
in float Brightness;
in vec2 ScreenPos;
in float PatternValue;
in float EffectBlend;
)glsl"
#include "visualizer/shaders/grid_fragment_stage.inc"
                                                R"glsl(
vec3 ringColour(float s) {
    vec3 c[8] = vec3[8](vec3(0.0, 0.0, 0.5), vec3(0.0, 0.0, 1.0), vec3(0.0, 1.0, 1.0),
                        vec3(0.0, 1.0, 0.0), vec3(1.0, 1.0, 0.0), vec3(1.0, 0.5, 0.0),
                        vec3(1.0, 0.0, 0.0), vec3(0.5, 0.0, 0.0));
    int i = min(int(s), 7);
    return mix(c[i], c[(i + 1) % 8], fract(s));
}

void main() {
    FragColor = vec4(gridColour(ScreenPos.y, glowAt(time), shimmerAt(time)), 1.0);
}
)glsl";

// The fragment stage of the fast paths: the same colours with fewer inputs to interpolate
// (the brightness is the same at a pixel's four corners; only the screen height is used),
// the ring walked without indexing (a SIMD software renderer fetches an indexed array lane
// by lane) and the frame-wide glow and shimmer computed once by the camera pass.
inline const char* const gridFastFragmentShaderSource =
    "#version 330 core\n" GRID_LAYOUT_GLSL R"glsl(
flat in float Brightness;
in float ScreenY;
in float PatternValue;
in float EffectBlend;
uniform float frameGlow;
uniform float frameShimmer;
)glsl"
#include "visualizer/shaders/grid_fragment_stage.inc"
    R"glsl(
// Each channel of the ring as ramps between its eight colours: what mixing neighbours gives.
vec3 ringColour(float s) {
    float red = clamp(s - 3.0, 0.0, 1.0) - 0.5 * clamp(s - 6.0, 0.0, 1.0) -
                0.5 * clamp(s - 7.0, 0.0, 1.0);
    float green = clamp(s - 1.0, 0.0, 1.0) - 0.5 * clamp(s - 4.0, 0.0, 1.0) -
                  0.5 * clamp(s - 5.0, 0.0, 1.0);
    float blue = 0.5 + 0.5 * clamp(s, 0.0, 1.0) - clamp(s - 2.0, 0.0, 1.0) +
                 0.5 * clamp(s - 7.0, 0.0, 1.0);
    return vec3(red, green, blue);
}

void main() {
    FragColor = vec4(gridColour(ScreenY, frameGlow, frameShimmer), 1.0);
}
)glsl";

// The camera pass rasterizes nothing; its program only needs a fragment stage to link.
inline const char* const gridCameraFragmentShaderSource = R"glsl(#version 330 core
out vec4 FragColor;
void main() {
    FragColor = vec4(0.0);
}
)glsl";

// The maze program: white lines in normalised screen coordinates behind the grid.
inline const char* mazeVertexShaderSource = R"glsl(#version 330 core
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec3 aColor;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;

out vec3 Color;

void main() {
    gl_Position = projection * view * model * vec4(aPos, 1.0);
    Color = aColor;
}
)glsl";

inline const char* mazeFragmentShaderSource = R"glsl(#version 330 core
in vec3 Color;
out vec4 FragColor;

void main() {
    FragColor = vec4(Color, 1.0);
}
)glsl";
