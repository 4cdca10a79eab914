// SPDX-License-Identifier: GPL-3.0-or-later
// One frame of the cube demo: the reflected pieces, the translucent floor over them, the
// pieces themselves and, in Pong mode, the paddles.

#include <GL/glew.h>
#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "common/globals.h"
#include "cube/cube.h"
#include "cube/cube_math.h"
#include "cube/cube_model.h"
#include "cube/pong.h"
#include "cube/demo_state.h"
#include "cube/params.h"
#include "cube/rendering.h"
#include "cube/scene_objects.h"

namespace {

const glm::vec3 kPieceLift(0.0f, 2.0f, 0.0f);  // the resting cube's centre sits at y = 2
const glm::mat4 kMirror = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f));  // y = 0

// Where the frame looks from: Pong fixes the camera, otherwise the orbit (or the keys) put it.
// A window taller than wide moves it back along its line of sight until the scene that fits
// the height of a landscape window fits the width.
struct FrameCamera {
    glm::vec3 eye;
    glm::mat4 view;
    glm::mat4 projection;
};

FrameCamera frameCamera(const CubeDemo& demo, int width, int height) {
    const bool pong = demo.pong.on;
    const glm::vec3 placed = pong ? pongCameraPosition : demo.cameraPosition;
    const glm::vec3 up = pong ? pongCameraUp : orbitUpVector(demo.cameraPosition);
    const glm::vec3 eye = placed * portraitDistanceScale(width, height);  // it looks at 0
    const float aspect = float(width) / float(std::max(height, 1));       // minimised window
    return {eye, glm::lookAtRH(eye, glm::vec3(0.0f), up),
            glm::perspectiveRH_NO(glm::radians(45.0f), aspect, 0.1f, 100.0f)};
}

// The uniforms both programs share: camera, clock and the four lights.
void setCommonUniforms(const SceneProgram& u, float clock, const FrameCamera& camera,
                       const SceneLights& lights) {
    glUniform1f(u.time, clock);
    glUniform1i(u.numLights, int(lights.size()));
    for (int i = 0; i < kLightCount; ++i) {
        glUniform3fv(u.lights[i].position, 1, glm::value_ptr(lights[i].position));
        glUniform3fv(u.lights[i].color, 1, glm::value_ptr(lights[i].color));
        glUniform1f(u.lights[i].intensity, lights[i].intensity);
    }
    glUniform3fv(u.viewPos, 1, glm::value_ptr(camera.eye));
    glUniformMatrix4fv(u.view, 1, GL_FALSE, glm::value_ptr(camera.view));
    glUniformMatrix4fv(u.projection, 1, GL_FALSE, glm::value_ptr(camera.projection));
}

// Nearest piece first: with opaque pieces the picture does not depend on the order, but the
// depth test then rejects the hidden faces before they are shaded (the rasterizer is software).
std::vector<size_t> piecesNearestFirst(const std::vector<CubePiece>& pieces, const glm::vec3& eye,
                                       bool reflection) {
    std::vector<float> distance(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        glm::vec3 centre = pieces[i].position + kPieceLift;
        if (reflection) centre.y = -centre.y;
        distance[i] = glm::length(centre - eye);
    }
    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&distance](size_t a, size_t b) { return distance[a] < distance[b]; });
    return order;
}

void drawPieces(const std::vector<CubePiece>& pieces, const SceneProgram& u, const glm::vec3& eye,
                bool reflection) {
    for (size_t index : piecesNearestFirst(pieces, eye, reflection)) {
        const CubePiece& piece = pieces[index];
        glm::mat4 model =
            glm::translate(glm::mat4(1.0f), piece.position + kPieceLift) * piece.orientation;
        if (reflection) model = kMirror * model;
        glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(model));
        for (int face = 0; face < kPieceFaceCount; ++face) {
            const glm::vec3 color =
                pieceFaceColor(face, piece.gridX, piece.gridY, piece.gridZ, reflection);
            glUniform3fv(u.faceColor, 1, glm::value_ptr(color));
            glDrawElements(GL_TRIANGLES, kIndicesPerFace, GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(face * kIndicesPerFace * sizeof(uint32_t)));
        }
    }
}

void drawFloor(float clock, const FrameCamera& camera, const SceneLights& lights) {
    const SceneProgram& u = cubeSceneObjects().floorProgram;
    const StaticMesh& floor = cubeSceneObjects().floorMesh;
    glUseProgram(u.id);
    setCommonUniforms(u, clock, camera, lights);
    glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(glm::mat4(1.0f)));
    glBindVertexArray(floor.vertexArray);
    glDrawElements(GL_TRIANGLES, floor.indexCount, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

}  // namespace

void renderCubeScene(const CubeDemo& demo, int width, int height) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const SceneLights lights = buildSceneLights(params.lightIntensityScale);
    const FrameCamera camera = frameCamera(demo, width, height);
    const SceneProgram& u = cubeSceneObjects().cubeProgram;
    const GLuint pieceArray = cubeSceneObjects().pieceMesh.vertexArray;

    glUseProgram(u.id);
    if (demo.pong.on) glUniform3fv(u.rubikCenter, 1, glm::value_ptr(cubeCentroid(demo.pieces)));
    glUniform1f(u.morphFactor, params.morphFactor);
    setCommonUniforms(u, demo.clock, camera, lights);
    glUniform1f(u.audioIntensity, demo.reflectedTreblePulse);

    glBindVertexArray(pieceArray);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);  // the mirror flips the winding
    drawPieces(demo.pieces, u, camera.eye, true);

    glCullFace(GL_BACK);
    drawFloor(demo.clock, camera, lights);

    glUseProgram(u.id);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(pieceArray);
    glUniform1f(u.audioIntensity, demo.treblePulse);
    drawPieces(demo.pieces, u, camera.eye, false);
    if (demo.pong.on) drawPongPaddles(demo.pong, u);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
}
