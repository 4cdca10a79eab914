// SPDX-License-Identifier: GPL-3.0-or-later
// Window-free twins of the cube scene's formulas: palette walk, face patterns, lighting,
// floor shading, orbit camera, face colours and the lattice turn table.
#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>

#include "cube/rendering.h"

// ---- Palette and face patterns (vertex and fragment stage) -------------------
// The vertex stage's colour walk: one palette entry per second of `time`, 6 s per cycle.
glm::vec3 rotateColor(const glm::vec3& color, float time);
// Pattern `index` (0..5) with palette[index] as base, at world point p and time t.
glm::vec3 facePattern(int index, const glm::vec3& p, float t);
// The fragment stage's pattern colour for the incoming (already rotated) colour.
glm::vec3 applyPattern(const glm::vec3& color, const glm::vec3& p, float t);

// ---- Lighting ------------------------------------------------------------------
using SceneLights = std::array<Light, kLightCount>;
SceneLights buildSceneLights(float intensityScale);
// A piece's fragment colour: colour walk and pattern, then ambient, diffuse^0.8, Blinn
// specular and stepped brightness.
glm::vec3 shadeCubeFace(const glm::vec3& faceColor, const glm::vec3& fragPos,
                        const glm::vec3& normal, const glm::vec3& viewPos,
                        const SceneLights& lights, float time);

// ---- Mirror floor ----------------------------------------------------------------
float floorFresnel(const glm::vec3& normal, const glm::vec3& toViewer);
float floorAlpha(const glm::vec2& texCoord);  // 0.7 inside, fading to 0 at the rim
glm::vec4 shadeFloorFragment(const glm::vec2& texCoord, const glm::vec3& fragPos,
                             const glm::vec3& viewPos, const SceneLights& lights, float time);

// ---- Camera ----------------------------------------------------------------------------
// Orbit position for the accumulated angle (radians); height clamped to minHeight.
glm::vec3 orbitCameraPosition(float angle, float minHeight);
// World up made orthogonal to the view direction towards the origin.
glm::vec3 orbitUpVector(const glm::vec3& cameraPosition);
extern const glm::vec3 pongCameraPosition;
extern const glm::vec3 pongCameraUp;

// ---- Faces and lattice ---------------------------------------------------------------
// faceColor of mesh face 0..5 for a piece at the given grid coordinates.
glm::vec3 pieceFaceColor(int face, int32_t gridX, int32_t gridY, int32_t gridZ, bool reflection);
// New grid coordinates after a quarter turn about axis 0..2.
glm::ivec3 turnGridCoordinates(const glm::ivec3& grid, int axis, bool clockwise);
