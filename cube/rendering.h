// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the cube scene: lights, orbit camera, reflection, floor, pieces.
#pragma once

#include <glm/glm.hpp>

struct Light {
    glm::vec3 position;
    glm::vec3 color;
    float intensity;
};
constexpr int kLightCount = 4;  // the shaders declare lights[4]

const glm::vec3 kCameraHome(4.0f, 3.0f, 3.0f);  // where the camera starts and key r puts it

void advanceCameraOrbit();  // the camera step at the end of every tick
void advanceTreblePulse();  // the tick's treble into treblePulse, the last one's reflected
