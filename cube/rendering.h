// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the cube scene: lights, orbit camera, reflection, floor, pieces.
#pragma once

#include <glm/glm.hpp>

struct CubeDemo;

struct Light {
    glm::vec3 position;
    glm::vec3 color;
    float intensity;
};
constexpr int kLightCount = 4;  // the shaders declare lights[4]

void advanceCameraOrbit(CubeDemo& demo);  // the camera step at the end of every tick
