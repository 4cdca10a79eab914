// SPDX-License-Identifier: GPL-3.0-or-later
// GLSL sources of the mirror floor: a tinted, softly lit, slightly waving translucent plane
// with a faint 5 x 5 grid whose rim fades out.
#pragma once

// World-space position feeds the lighting. The normal goes through the inverse transpose of the
// model matrix so it stays perpendicular under uneven scaling. Texture coordinates pass through
// unchanged for the grid and the rim fade.
inline const char* const mirrorVertexShaderSource = R"glsl(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTexCoord;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;

out vec3 FragPos;
out vec3 Normal;
out vec2 TexCoord;

void main() {
    FragPos = vec3(model * vec4(aPos, 1.0));
    Normal = mat3(transpose(inverse(model))) * aNormal;
    TexCoord = aTexCoord;
    gl_Position = projection * view * model * vec4(aPos, 1.0);
}
)glsl";

inline const char* const mirrorFragmentShaderSource = R"glsl(#version 330 core
in vec3 FragPos;
in vec3 Normal;
in vec2 TexCoord;

)glsl"
#include "cube/shaders/scene_lights.inc"
                                                      R"glsl(uniform float time;

out vec4 FragColor;

// x^32 by squaring: pow() costs an exp2 and a log2 per call on a software rasterizer.
float pow32(float x) {
    x *= x;
    x *= x;
    x *= x;
    x *= x;
    return x * x;
}

void main() {
    vec2 uv = TexCoord;
    vec3 b = vec3(0.4, 0.6, 0.8);
    if (mod(uv.x * 5.0, 1.0) < 0.01 || mod(uv.y * 5.0, 1.0) < 0.01) b *= 0.95;
    b *= 0.98 + 0.02 * sin(uv.x * 4.0 + uv.y * 4.0 + time * 0.2);
    vec3 N = normalize(Normal);
    vec3 V = normalize(viewPos - FragPos);
    float facing = 1.0 - max(dot(N, V), 0.0);
    float fresnel = 0.2 + 0.6 * facing * facing * facing;
    vec3 result = b * 0.1;
    for (int i = 0; i < numLights; ++i) {
        vec3 L = normalize(lights[i].position - FragPos);
        vec3 H = normalize(L + V);
        result += max(dot(N, L), 0.0) * lights[i].intensity * lights[i].color * b +
                  pow32(max(dot(N, H), 0.0)) * lights[i].color * 0.5;
    }
    result *= 0.8 + 0.4 * fresnel;
    float d = length(uv - vec2(0.5)) * 2.0;
    float fade = 1.0 - smoothstep(0.7, 1.0, d);
    FragColor = vec4(result, 0.7 * fade);
}
)glsl";
