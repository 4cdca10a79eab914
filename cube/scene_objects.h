// SPDX-License-Identifier: GPL-3.0-or-later
// What the cube's drawing files see of its GL objects: both programs with their uniform
// locations and the two meshes, read-only. scene_objects.cpp creates them at the phase switch
// (cube.h) and cleanup() releases them; no other phase writes any of these handles.
#pragma once

#include <GL/glew.h>

#include "cube/rendering.h"

constexpr int kPieceFaceCount = 6;  // a piece is a box
constexpr int kIndicesPerFace = 6;  // two triangles; face f starts at index 6f

struct LightLocations {
    GLint position = -1, color = -1, intensity = -1;
};

// A linked program and its uniform locations, looked up once right after linking. The floor
// program has no faceColor, rubikCenter, audioIntensity or morphFactor (-1).
struct SceneProgram {
    GLuint id = 0;
    GLint model = -1, view = -1, projection = -1, time = -1, numLights = -1, viewPos = -1;
    GLint faceColor = -1, rubikCenter = -1, audioIntensity = -1, morphFactor = -1;
    LightLocations lights[kLightCount];
};

// A vertex array with one vertex buffer and one element buffer, drawn as triangles.
struct StaticMesh {
    GLuint vertexArray = 0, vertexBuffer = 0, elementBuffer = 0;
    GLsizei indexCount = 0;
};

struct CubeSceneObjects {
    SceneProgram cubeProgram;   // the pieces and the Pong paddles
    SceneProgram floorProgram;  // the mirror floor
    StaticMesh pieceMesh;       // 8 corners, 6 faces; a paddle is the same box scaled
    StaticMesh floorMesh;       // one quad in the plane y = 0
};

// Every handle is 0 (and every location -1) before the switch and after cleanup().
const CubeSceneObjects& cubeSceneObjects();

// The locations of `program`'s scene uniforms (the paddle test draws with a program of its own).
SceneProgram sceneProgramOf(GLuint program);
