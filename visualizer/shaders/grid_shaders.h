// GLSL sources of the grid: the rain-in and simple vertex stages and their fragment stage.
// What both vertex stages share is in grid_patterns.inc. visualizer/grid_math.cpp holds the
// same formulas in C++; change both together.
#pragma once

inline const char* const vertexShaderSource = R"glsl(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aColor;
layout(location = 2) in float aBrightness;
layout(location = 3) in float aIndex;
layout(location = 4) in float aEffectType;  // batched draws: -1 grid pixel, else the flake's pattern

#define MAX_EFFECTS 16
struct SnowflakeEffect {
    vec2 position;
    float radius;
    int effectType;
    float blend;
};

uniform SnowflakeEffect effects[MAX_EFFECTS];
uniform int numEffects;
uniform int effectType;
uniform float morphStartTime;
uniform float morphProgress;
uniform float maxGridRadius;
// Batched draws take isAlive, layerHeight and effectType per vertex instead of per draw:
// the grid's from pixelState (r alive 0/1, g layer height, one texel per pixel index),
// a flake's from aEffectType.
uniform bool batchedDraw;
uniform samplerBuffer pixelState;

const vec2 gridCenter = vec2(160.0, 100.0);
const float maxDuration = 10.0;
const float whirlSpeed = 2.0;
const float whirlRadius = 50.0;
const float MORPH_DURATION = 16.0;
const float a = 100.0;
const float b = 30.0;
)glsl"
#include "visualizer/shaders/grid_patterns.inc"
                                              R"glsl(
float hash(float k) { return fract(sin(k * 78.233) * 43758.5453); }

float stripZOffset(float T) { return 30.0 * smoothstep(0.0, 1.0, cos(T + PI / 4.0)); }

vec3 stripPoint(float T, float v) {
    float d = 1.0 + sin(T) * sin(T);
    vec3 p = vec3(gridCenter.x + a * cos(T) / d, gridCenter.y + a * sin(T) * cos(T) / d, 0.0);
    float ca = atan(1.0, cos(T + PI / 4.0));
    p.z = b * (sin(T / 2.0) * v + cos(ca) * v) + stripZOffset(T);
    p.x += b * sin(ca) * v * cos(T);
    p.y += b * sin(ca) * v * sin(T);
    return p;
}

// Look-at camera on the strip's centre line, half a radian of the lemniscate per second.
mat4 flightView() {
    float cT = (time - (morphStartTime + MORPH_DURATION)) * 0.5;
    vec3 camera = stripPoint(cT, 0.0);
    float lT = cT + 0.6;
    vec3 target = mix(stripPoint(lT, 0.0), vec3(gridCenter, stripZOffset(lT)), 0.8);
    vec3 up0 = normalize(stripPoint(cT, 0.3) - stripPoint(cT, -0.3));
    vec3 forward = normalize(target - camera);
    if (abs(dot(forward, up0)) > 0.95) up0 = vec3(0.0, 0.0, 1.0);
    vec3 right = normalize(cross(forward, up0));
    vec3 up = normalize(cross(right, forward));
    return mat4(vec4(right.x, up.x, -forward.x, 0.0), vec4(right.y, up.y, -forward.y, 0.0),
                vec4(right.z, up.z, -forward.z, 0.0),
                vec4(-dot(right, camera), -dot(up, camera), dot(forward, camera), 1.0));
}

void shadePattern(vec2 world, int drawEffectType) {
    EffectBlend = 0.0;
    PatternValue = crossFadedCycleValue(world, time);
    if (drawEffectType >= 0) {
        PatternValue = patternByNumber(drawEffectType, world, time, PatternValue);
        return;
    }
    float totalWeight = 0.0;
    float accumulated = 0.0;
    for (int i = 0; i < numEffects && i < MAX_EFFECTS; ++i) {
        float dist = length(world - effects[i].position);
        if (dist < effects[i].radius) {
            float localBlend = (1.0 - dist / effects[i].radius) * effects[i].blend;
            accumulated += patternByNumber(effects[i].effectType, world, time, 0.0) * localBlend;
            totalWeight += localBlend;
            EffectBlend = max(EffectBlend, localBlend);
        }
    }
    PatternValue = totalWeight > 0.0 ? accumulated / totalWeight : currentCycleValue(world, time);
}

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
    float rand1 = hash(aIndex);
    float rand2 = hash(aIndex + 1.0);
    float rand3 = hash(aIndex + 3.0);
    float rainDuration = mix(5.0, maxDuration, rand2);
    float delay = rand1 * 2.0;
    float timeAvailable = maxDuration - delay;
    float startZ = -400.0 * rainDuration / timeAvailable;
    float localT = clamp((time - delay) / rainDuration, 0.0, 1.0);
    float accelerationFactor = mix(0.8, 1.2, rand3);
    float easedT = mix(localT, localT * localT, accelerationFactor);

    float w = 1.0 - easedT;
    float angle = time * whirlSpeed + length(aPos.xy - gridCenter) * 0.1;
    vec2 finalPos = aPos.xy + vec2(sin(angle), cos(angle)) * whirlRadius * w * w;
    float interpZ = mix(startZ, aPos.z, easedT);

    shadePattern(finalPos - gridCenter, drawEffectType);
    if (alive) interpZ += 2.0;
    interpZ += height;
    interpZ += patternHeight(PatternValue, time);

    if (time < morphStartTime) {
        gl_Position = projection * view * model * vec4(finalPos, interpZ, 1.0);
    } else {
        float T = 2.0 * PI * (finalPos.x / 320.0);
        float v = (finalPos.y - 100.0) / maxGridRadius;
        vec3 morphedPos = mix(vec3(finalPos, interpZ), stripPoint(T, v),
                              smoothstep(0.0, 0.3, morphProgress));
        if (time <= morphStartTime + MORPH_DURATION) {
            gl_Position = projection * view * model * vec4(morphedPos, 1.0);
        } else {
            gl_Position = projection * flightView() * vec4(morphedPos, 1.0);
        }
    }
    Color = aColor;
    Brightness = aBrightness;
    ScreenPos = gl_Position.xy / gl_Position.w;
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

inline const char* const fragmentShaderSource = R"glsl(#version 330 core
in vec3 Color;
in float Brightness;
in vec2 ScreenPos;
in float PatternValue;
in float EffectBlend;

uniform float time;

out vec4 FragColor;

// Ring of eight colours from deep blue to dark red and back, wobbling slowly.
vec3 plasmaColor(float t) {
    vec3 c[8] = vec3[8](vec3(0.0, 0.0, 0.5), vec3(0.0, 0.0, 1.0), vec3(0.0, 1.0, 1.0),
                        vec3(0.0, 1.0, 0.0), vec3(1.0, 1.0, 0.0), vec3(1.0, 0.5, 0.0),
                        vec3(1.0, 0.0, 0.0), vec3(0.5, 0.0, 0.0));
    float wobble = 0.2 * sin(t * 0.1);
    float p = fract(t * 0.5 + wobble);
    float s = p * 8.0;
    int i = min(int(s), 7);
    float f = fract(s);
    return mix(c[i], c[(i + 1) % 8], f);
}

void main() {
    float scanline = 0.5 + 0.5 * sin(ScreenPos.y * 1000.0);
    float scanlineIntensity = 0.1;
    float glow = 0.9 + 0.1 * sin(time * 2.0);
    float rotationTime = max(0.0, time - 12.0);
    vec3 colour = plasmaColor(PatternValue + rotationTime * 0.2) * Brightness;
    if (EffectBlend != 0.0) {
        vec3 effectColour = plasmaColor(EffectBlend + rotationTime * 0.2);
        colour = mix(colour, effectColour, EffectBlend * 0.5);
    }
    colour = colour * (1.0 - scanlineIntensity * scanline) * glow;
    colour = colour + colour * 0.1 * sin(time * 3.0);
    FragColor = vec4(colour, 1.0);
}
)glsl";
