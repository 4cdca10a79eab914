// GLSL sources of the grid: the rain-in and simple vertex stages and their fragment stage.
// What both vertex stages share is in grid_patterns.inc. visualizer/grid_math.cpp holds the
// same formulas in C++; change both together.
#pragma once

inline const char* const vertexShaderSource =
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

// Rain-in draw, before 12 s: the rain-in stage for grid pixels with the camera from the
// camera pass. Before the morph the strip is unused, and the pattern cycle is still on its
// first pattern, the plasma.
inline const char* const gridRainDrawVertexShaderSource =
#include "visualizer/shaders/grid_rain_stage.inc"
    R"glsl(
uniform mat4 frameCamera;  // the camera pass's world-to-clip matrix, read back

void main() {
    vec2 state = texelFetch(pixelState, int(aIndex)).rg;
    vec2 finalPos;
    float interpZ;
    rainIn(finalPos, interpZ);
    vec2 world = finalPos - gridCenter;
    blendEffectPatterns(world, plasmaPattern(world, cycleEffectTime(time)));
    interpZ = liftedDepth(interpZ, state.r > 0.5, state.g);
    emitVertex(frameCamera * vec4(finalPos, interpZ, 1.0));
}
)glsl";

// Corner pass, once all pixels have landed (12 s): the pattern shading and the strip point
// of each of the 321 x 201 lattice corners, computed once instead of once per pixel sharing
// the corner, and captured by transform feedback as two texels per corner: (strip point,
// PatternValue), (EffectBlend, 0, 0, 0).
inline const char* const gridCornerVertexShaderSource =
#include "visualizer/shaders/grid_rain_stage.inc"
    R"glsl(
out vec4 cornerShape;
out vec4 cornerShade;

void main() {
    gl_Position = vec4(0.0);
    vec2 corner = vec2(gl_VertexID % 321, gl_VertexID / 321);
    vec2 world = corner - gridCenter;
    blendEffectPatterns(world, currentCycleValue(world, time));
    vec3 strip = time < morphStartTime ? vec3(0.0) : stripPointOf(corner);
    cornerShape = vec4(strip, PatternValue);
    cornerShade = vec4(EffectBlend, 0.0, 0.0, 0.0);
}
)glsl";

// Grid pixels from the corner pass: the rain-in stage's own arithmetic for the position,
// with the corner's pattern value, effect weight and strip point and the frame's camera
// taken from the passes instead of computed again. Drawn only once every pixel has landed,
// where the rain-in leaves aPos exactly as it is.
inline const char* const gridCornerDrawVertexShaderSource =
#include "visualizer/shaders/grid_rain_stage.inc"
    R"glsl(
uniform samplerBuffer cornerData;
uniform mat4 frameCamera;       // the camera pass's world-to-clip matrix, read back
uniform float frameMorphWeight;  // the camera pass's strip weight, read back

void main() {
    int corner = 2 * (int(aPos.y) * 321 + int(aPos.x));
    vec4 shape = texelFetch(cornerData, corner);
    vec2 state = texelFetch(pixelState, int(aIndex)).rg;
    PatternValue = shape.w;
    EffectBlend = texelFetch(cornerData, corner + 1).x;
    float interpZ = liftedDepth(aPos.z, state.r > 0.5, state.g);
    emitVertex(placeMorphed(aPos.xy, interpZ, shape.xyz, frameMorphWeight, frameCamera));
}
)glsl";

inline const char* const simpleVertexShaderSource = R"glsl(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aColor;
layout(location = 2) in float aBrightness;


)glsl"
#include "visualizer/shaders/grid_patterns.inc"
                                                    R"glsl(
void main() {
    vec2 world = aPos.xy - vec2(160.0, 100.0);
    PatternValue = crossFadedCycleValue(world, time);
    float z = aPos.z;
    if (isAlive) z += 2.0;
    z += layerHeight;
    z += patternHeight(PatternValue, time);
    gl_Position = projection * view * model * vec4(aPos.xy, z, 1.0);
    Color = aColor;
    Brightness = aBrightness;
    ScreenPos = gl_Position.xy / gl_Position.w;
    EffectBlend = 0.0;
}
)glsl";

inline const char* const fragmentShaderSource =
#include "visualizer/shaders/grid_fragment_stage.inc"
    R"glsl(
vec3 plasmaRing(int i) {
    vec3 c[8] = vec3[8](vec3(0.0, 0.0, 0.5), vec3(0.0, 0.0, 1.0), vec3(0.0, 1.0, 1.0),
                        vec3(0.0, 1.0, 0.0), vec3(1.0, 1.0, 0.0), vec3(1.0, 0.5, 0.0),
                        vec3(1.0, 0.0, 0.0), vec3(0.5, 0.0, 0.0));
    return c[i];
}

void main() {
    FragColor = vec4(gridColour(glowAt(time), shimmerAt(time)), 1.0);
}
)glsl";

// The fragment stage of the fast paths: the same colours with the ring picked by
// comparisons (a SIMD software renderer fetches an indexed array lane by lane) and the
// frame-wide glow and shimmer computed once by the camera pass.
inline const char* const gridFastFragmentShaderSource =
#include "visualizer/shaders/grid_fragment_stage.inc"
    R"glsl(
uniform float frameGlow;
uniform float frameShimmer;

vec3 plasmaRing(int i) {
    return i == 0   ? vec3(0.0, 0.0, 0.5)
           : i == 1 ? vec3(0.0, 0.0, 1.0)
           : i == 2 ? vec3(0.0, 1.0, 1.0)
           : i == 3 ? vec3(0.0, 1.0, 0.0)
           : i == 4 ? vec3(1.0, 1.0, 0.0)
           : i == 5 ? vec3(1.0, 0.5, 0.0)
           : i == 6 ? vec3(1.0, 0.0, 0.0)
                    : vec3(0.5, 0.0, 0.0);
}

void main() {
    FragColor = vec4(gridColour(frameGlow, frameShimmer), 1.0);
}
)glsl";
