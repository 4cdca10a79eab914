// Drawing the cube scene: lights, orbit camera, reflection, floor, pieces.
#pragma once

#include <GL/glew.h>
#include <glm/glm.hpp>

struct Light {
    glm::vec3 position;
    glm::vec3 color;
    float intensity;
};

extern glm::vec3 cameraPos;
extern GLuint mirrorShaderProgram;
extern GLuint floorVAO, floorVBO, floorEBO;

void advanceCameraOrbit();             // the camera step at the end of every tick
void advanceCameraOrbitTo(float now);  // same, for a given toolkit time in seconds
bool initMirrorShader();
void renderCubeScene(int width, int height);  // the frame, into the bound framebuffer
