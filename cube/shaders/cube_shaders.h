// SPDX-License-Identifier: GPL-3.0-or-later
// GLSL sources of the cube program: palette walk and treble pulse, optional sphere morph,
// patterned faces lit by four point lights with stepped brightness.
#pragma once

// Colour walk and the treble pulse that pushes vertices away from rubikCenter.
inline const char* const vertexShaderSourceRubik = R"glsl(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform vec3 faceColor;
uniform float time;
uniform vec3 rubikCenter;
uniform float audioIntensity;
uniform float morphFactor;

out vec3 vFragPos;
out vec3 vNormal;
out vec3 vColor;

)glsl"
#include "cube/shaders/cube_palette.inc"
                                                   R"glsl(
vec3 rotateColor(vec3 color, float t) {
    int index = nearestPaletteIndex(color, 1.0);
    float x = mod(float(index) + 6.0 * (mod(t, 6.0) / 6.0), 6.0);
    int i1 = int(x);
    int i2 = int(mod(x + 1.0, 6.0));
    return mix(palette[i1], palette[i2], fract(x));
}

void main() {
    vFragPos = vec3(model * vec4(aPos, 1.0));
    vNormal = mat3(transpose(inverse(model))) * aNormal;
    vColor = rotateColor(faceColor, time);
    vec3 fromCenter = vFragPos - rubikCenter;
    vec3 pulsed = aPos + fromCenter * audioIntensity * 0.8;
    gl_Position = projection * view * model * vec4(pulsed, 1.0);
}
)glsl";

// Passes triangles through at morphFactor 0; otherwise subdivides them towards a sphere.
inline const char* const geometryShaderSourceRubik = R"glsl(#version 330 core
layout(triangles) in;
layout(triangle_strip, max_vertices = 60) out;

in vec3 vFragPos[];
in vec3 vNormal[];
in vec3 vColor[];

uniform mat4 model;
uniform float morphFactor;

out vec3 FragPos;
out vec3 Normal;
out vec3 Color;

vec3 spherify(vec3 p) { return normalize(p) * 0.5; }

vec3 midpoint(vec3 p, vec3 q) {
    vec3 m = (p + q) * 0.5;
    if (morphFactor > 0.0) m = mix(m, spherify(m), morphFactor);
    return m;
}

vec3 normalFor(vec3 p) {
    vec3 a = abs(p);
    vec3 cubeNormal;
    if (a.x >= a.y && a.x >= a.z) cubeNormal = vec3(sign(p.x), 0.0, 0.0);
    else if (a.y >= a.z) cubeNormal = vec3(0.0, sign(p.y), 0.0);
    else cubeNormal = vec3(0.0, 0.0, sign(p.z));
    return normalize(mix(cubeNormal, normalize(p), morphFactor));
}

void emitPoint(vec3 p, vec3 n, vec3 c) {
    FragPos = vec3(model * vec4(p, 1.0));
    Normal = normalize(n);
    Color = c;
    gl_Position = gl_in[0].gl_Position.w * vec4(p, 1.0);
    EmitVertex();
}

void emitTriangle(vec3 a, vec3 b, vec3 c, vec3 ca, vec3 cb, vec3 cc) {
    emitPoint(a, normalFor(a), ca);
    emitPoint(b, normalFor(b), cb);
    emitPoint(c, normalFor(c), cc);
    EndPrimitive();
}

void main() {
    if (morphFactor < 0.01) {
        for (int i = 0; i < 3; ++i) {
            FragPos = vFragPos[i];
            Normal = vNormal[i];
            Color = vColor[i];
            gl_Position = gl_in[i].gl_Position;
            EmitVertex();
        }
        EndPrimitive();
        return;
    }
    vec3 s[3];
    for (int i = 0; i < 3; ++i) {
        vec3 v = gl_in[i].gl_Position.xyz / gl_in[i].gl_Position.w;
        s[i] = mix(v, spherify(v), morphFactor);
    }
    vec3 m01 = midpoint(s[0], s[1]);
    vec3 m12 = midpoint(s[1], s[2]);
    vec3 m20 = midpoint(s[2], s[0]);
    vec3 c01 = (vColor[0] + vColor[1]) * 0.5;
    vec3 c12 = (vColor[1] + vColor[2]) * 0.5;
    vec3 c20 = (vColor[2] + vColor[0]) * 0.5;
    if (morphFactor > 0.5) {
        vec3 centre = (s[0] + s[1] + s[2]) / 3.0;
        centre = mix(centre, spherify(centre), morphFactor);
        vec3 cc = (vColor[0] + vColor[1] + vColor[2]) / 3.0;
        emitTriangle(s[0], m01, centre, vColor[0], c01, cc);
        emitTriangle(m01, s[1], centre, c01, vColor[1], cc);
        emitTriangle(s[1], m12, centre, vColor[1], c12, cc);
        emitTriangle(m12, s[2], centre, c12, vColor[2], cc);
        emitTriangle(s[2], m20, centre, vColor[2], c20, cc);
        emitTriangle(m20, s[0], centre, c20, vColor[0], cc);
    } else {
        emitTriangle(s[0], m01, m20, vColor[0], c01, c20);
        emitTriangle(m01, s[1], m12, c01, vColor[1], c12);
        emitTriangle(m20, m12, s[2], c20, c12, vColor[2]);
        emitTriangle(m01, m12, m20, c01, c12, c20);
    }
}
)glsl";

// Pattern over the walked palette colour, four point lights, stepped brightness.
inline const char* const fragmentShaderSourceRubik = R"glsl(#version 330 core
in vec3 FragPos;
in vec3 Normal;
in vec3 Color;

)glsl"
#include "cube/shaders/scene_lights.inc"
                                                     R"glsl(uniform float time;

out vec4 FragColor;

)glsl"
#include "cube/shaders/cube_palette.inc"
                                                     R"glsl(
// x^16 by squaring: pow() costs an exp2 and a log2 per call on a software rasterizer.
float pow16(float x) {
    x *= x;
    x *= x;
    x *= x;
    return x * x;
}

vec3 pattern(int index, vec3 p, float t) {
    vec3 b = palette[index];
    if (index == 0) {
        float d = length(p.yz * 2.0);
        float rings = 0.5 + 0.5 * sin(d * 5.0 - t);
        float pulse = 0.9 + 0.1 * sin(t * 0.5);
        return mix(b * 0.8, b * 1.4, rings) * pulse;
    }
    if (index == 1) {
        float n = 0.5 + 0.5 * sin(p.y * 6.0 + t * 1.5) * cos(p.z * 6.0 + t);
        float flicker = 0.9 + 0.1 * sin(t * 2.0);
        vec3 f = mix(b, vec3(1.0, 0.3, 0.0), 0.3);
        return mix(f * 0.8, f * 1.4, n) * flicker;
    }
    if (index == 2) {
        float v = 0.5 + 0.5 * sin(p.x * 6.0 + t) * cos(p.z * 6.0 + t * 0.7);
        return mix(b * 0.7, vec3(0.0, 0.6, 1.0), v * 0.7);
    }
    if (index == 3) {
        vec2 q = p.xz * 3.0;
        q.x *= 0.57735 * 2.0;
        q.y += 0.5 * mod(floor(q.x), 2.0);
        q = mod(q, 1.0) - 0.5;
        float h = length(q);
        float pulse = 0.85 + 0.15 * sin(t * 0.5 + h * 2.0);
        return mix(b * 0.7, b * 1.3, smoothstep(0.3, 0.4, h)) * pulse;
    }
    if (index == 4) {
        float c = mod(floor(p.x * 3.0 + t * 0.3) + floor(p.y * 3.0), 2.0);
        return mix(b * 0.8, b * 1.3, c);
    }
    float n = sin(p.x * 10.0 + t * 0.3) * sin(p.y * 10.0 + t * 0.5) * sin(p.z * 10.0 + t * 0.7);
    return mix(b * 0.9, vec3(1.3), smoothstep(0.7, 0.9, n));
}

vec3 applyPattern(vec3 color, vec3 p, float t) {
    int index = nearestPaletteIndex(color, 10.0);
    float x = mod(float(index) + 6.0 * (mod(t, 6.0) / 6.0), 6.0);
    int i1 = int(x);
    int i2 = int(mod(float(i1 + 1), 6.0));
    // Each pattern once, picked by comparisons: a SIMD software renderer runs every branch of
    // pattern() for each call with a varying index.
    vec3 p0 = pattern(0, p, t), p1 = pattern(1, p, t), p2 = pattern(2, p, t),
         p3 = pattern(3, p, t), p4 = pattern(4, p, t), p5 = pattern(5, p, t);
    vec3 first = i1 == 0 ? p0 : i1 == 1 ? p1 : i1 == 2 ? p2 : i1 == 3 ? p3 : i1 == 4 ? p4 : p5;
    vec3 second = i2 == 0 ? p0 : i2 == 1 ? p1 : i2 == 2 ? p2 : i2 == 3 ? p3 : i2 == 4 ? p4 : p5;
    return mix(first, second, fract(x));
}

void main() {
    vec3 tc = applyPattern(Color, FragPos, time);
    vec3 ambient = vec3(0.0);
    // Loops over all four slots unroll, so each light is read directly, not lane by lane.
    for (int i = 0; i < 4; ++i) {
        if (i < numLights) ambient += lights[i].color * 0.5;
    }
    ambient = ambient / float(numLights) * tc;
    vec3 N = normalize(Normal);
    vec3 V = normalize(viewPos - FragPos);
    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        if (i < numLights) {
            vec3 L = normalize(lights[i].position - FragPos);
            float diff = pow(max(dot(N, L), 0.0), 0.8);
            diffuse += diff * lights[i].intensity * lights[i].color * tc;
            vec3 H = normalize(L + V);
            specular += 0.3 * pow16(max(dot(N, H), 0.0)) * lights[i].color;
        }
    }
    vec3 result = ambient + 0.7 * diffuse + specular;
    float lum = dot(result, vec3(0.2126, 0.7152, 0.0722));
    if (lum > 0.9) result *= 1.1;
    else if (lum > 0.6) result *= 0.9;
    else if (lum > 0.3) result *= 0.7;
    else result *= 0.5;
    FragColor = vec4(result, 1.0);
}
)glsl";
