// SPDX-License-Identifier: GPL-3.0-or-later
// One frame of the cube demo: the reflected pieces, the translucent floor over them, the
// pieces themselves and, in Pong mode, the paddles; plus the release of the scene's objects.

#include <GL/glew.h>
#include <algorithm>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <mutex>
#include <string>
#include <vector>

#include "common/audio_levels.h"
#include "common/globals.h"
#include "cube/cube.h"
#include "cube/cube_math.h"
#include "cube/demo_state.h"
#include "cube/rendering.h"

namespace {

struct LightLocations {
    GLint position, color, intensity;
};

// Uniform locations of one program, looked up again whenever the program handle changes.
struct SceneUniforms {
    GLuint program = 0;
    GLint model, view, projection, time, numLights, viewPos;
    GLint faceColor, rubikCenter, audioIntensity, morphFactor;  // cube program only
    LightLocations lights[4];
};

SceneUniforms cubeUniforms, floorUniforms;

const glm::vec3 kPieceLift(0.0f, 2.0f, 0.0f);  // the resting cube's centre sits at y = 2
const glm::mat4 kMirror = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f));  // y = 0

void lookUpUniforms(SceneUniforms& u, GLuint program) {
    u.program = program;
    auto at = [program](const std::string& name) {
        return glGetUniformLocation(program, name.c_str());
    };
    u.model = at("model"), u.view = at("view"), u.projection = at("projection");
    u.time = at("time"), u.numLights = at("numLights"), u.viewPos = at("viewPos");
    u.faceColor = at("faceColor"), u.rubikCenter = at("rubikCenter");
    u.audioIntensity = at("audioIntensity"), u.morphFactor = at("morphFactor");
    for (int i = 0; i < 4; ++i) {
        const std::string prefix = "lights[" + std::to_string(i) + "].";
        u.lights[i] = {at(prefix + "position"), at(prefix + "color"), at(prefix + "intensity")};
    }
}

const SceneUniforms& uniformsOf(SceneUniforms& cache, GLuint program) {
    if (cache.program != program) lookUpUniforms(cache, program);
    return cache;
}

// Where the frame looks from: Pong fixes the camera, otherwise the orbit (or the keys) put it.
// A window taller than wide moves it back along its line of sight until the scene that fits
// the height of a landscape window fits the width.
struct FrameCamera {
    glm::vec3 eye;
    glm::mat4 view;
};

FrameCamera frameCamera(int width, int height) {
    const glm::vec3 placed = pongMode ? pongCameraPosition : cameraPos;
    const glm::vec3 up = pongMode ? pongCameraUp : orbitUpVector(cameraPos);
    const glm::vec3 eye = placed * portraitDistanceScale(width, height);  // it looks at 0
    return {eye, glm::lookAtRH(eye, glm::vec3(0.0f), up)};
}

// The uniforms both programs share: camera, clock and the four lights.
void setCommonUniforms(const SceneUniforms& u, const FrameCamera& camera,
                       const SceneLights& lights) {
    glUniform1f(u.time, globalTime);
    glUniform1i(u.numLights, int(lights.size()));
    for (int i = 0; i < 4; ++i) {
        glUniform3fv(u.lights[i].position, 1, glm::value_ptr(lights[i].position));
        glUniform3fv(u.lights[i].color, 1, glm::value_ptr(lights[i].color));
        glUniform1f(u.lights[i].intensity, lights[i].intensity);
    }
    glUniform3fv(u.viewPos, 1, glm::value_ptr(camera.eye));
    glUniformMatrix4fv(u.view, 1, GL_FALSE, glm::value_ptr(camera.view));
    glUniformMatrix4fv(u.projection, 1, GL_FALSE, glm::value_ptr(projection));
}

// Nearest piece first: with opaque pieces the picture does not depend on the order, but the
// depth test then rejects the hidden faces before they are shaded (the rasterizer is software).
std::vector<size_t> piecesNearestFirst(const glm::vec3& eye, bool reflection) {
    std::vector<float> distance(cubes.size());
    for (size_t i = 0; i < cubes.size(); ++i) {
        glm::vec3 centre = cubes[i].position + kPieceLift;
        if (reflection) centre.y = -centre.y;
        distance[i] = glm::length(centre - eye);
    }
    std::vector<size_t> order(cubes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&distance](size_t a, size_t b) { return distance[a] < distance[b]; });
    return order;
}

void drawPieces(const SceneUniforms& u, const glm::vec3& eye, bool reflection) {
    for (size_t index : piecesNearestFirst(eye, reflection)) {
        const CubeFace& piece = cubes[index];
        glm::mat4 model =
            glm::translate(glm::mat4(1.0f), piece.position + kPieceLift) * piece.orientation;
        if (reflection) model = kMirror * model;
        glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(model));
        for (int face = 0; face < 6; ++face) {
            const glm::vec3 color =
                pieceFaceColor(face, piece.gridX, piece.gridY, piece.gridZ, reflection);
            glUniform3fv(u.faceColor, 1, glm::value_ptr(color));
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(face * 6 * sizeof(uint32_t)));
        }
    }
}

void drawFloor(const FrameCamera& camera, const SceneLights& lights) {
    glUseProgram(mirrorShaderProgram);
    const SceneUniforms& u = uniformsOf(floorUniforms, mirrorShaderProgram);
    setCommonUniforms(u, camera, lights);
    glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(glm::mat4(1.0f)));
    glBindVertexArray(floorVAO);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

}  // namespace

void advanceTreblePulse() {
    std::lock_guard<std::mutex> lock(audio_features_mutex);
    reflectedTreblePulse = treblePulse;
    treblePulse = audio_treble_intensity * 0.1f;
}

void renderCubeScene(int width, int height) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const SceneLights lights = buildSceneLights(params.lightIntensityScale);
    const FrameCamera camera = frameCamera(width, height);
    const float aspect = float(width) / float(std::max(height, 1));  // minimised window
    projection = glm::perspectiveRH_NO(glm::radians(45.0f), aspect, 0.1f, 100.0f);

    glUseProgram(shaderProgram);
    const SceneUniforms& u = uniformsOf(cubeUniforms, shaderProgram);
    if (pongMode) glUniform3fv(u.rubikCenter, 1, glm::value_ptr(cubeCentroid()));
    glUniform1f(u.morphFactor, params.morphFactor);
    setCommonUniforms(u, camera, lights);
    glUniform1f(u.audioIntensity, reflectedTreblePulse);

    glBindVertexArray(vao);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);  // the mirror flips the winding
    drawPieces(u, camera.eye, true);

    glCullFace(GL_BACK);
    drawFloor(camera, lights);

    glUseProgram(shaderProgram);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(vao);
    glUniform1f(u.audioIntensity, treblePulse);
    drawPieces(u, camera.eye, false);
    if (pongMode) drawPongPaddles();
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
}

void cleanup() {
    std::printf("Debug: Cleaning up resources...\n");
    auto release = [](GLuint& handle, void (*destroy)(GLuint)) {
        if (handle != 0) destroy(handle);
        handle = 0;
    };
    release(vbo, [](GLuint h) { glDeleteBuffers(1, &h); });
    release(ebo, [](GLuint h) { glDeleteBuffers(1, &h); });
    release(vao, [](GLuint h) { glDeleteVertexArrays(1, &h); });
    release(shaderProgram, [](GLuint h) { glDeleteProgram(h); });
    release(floorVBO, [](GLuint h) { glDeleteBuffers(1, &h); });
    release(floorEBO, [](GLuint h) { glDeleteBuffers(1, &h); });
    release(floorVAO, [](GLuint h) { glDeleteVertexArrays(1, &h); });
    release(mirrorShaderProgram, [](GLuint h) { glDeleteProgram(h); });
    cubeUniforms.program = floorUniforms.program = 0;  // a new program may reuse a handle
    cubes.clear();
}
