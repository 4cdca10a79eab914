// SPDX-License-Identifier: GPL-3.0-or-later
// The Pong paddles, drawn as scaled piece boxes.

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "cube/demo_state.h"
#include "cube/pong.h"
#include "cube/scene_objects.h"

namespace {
void drawPongPaddle(const PongPaddle& paddle, const SceneProgram& program) {
    const StaticMesh& box = cubeSceneObjects().pieceMesh;
    glUseProgram(program.id);
    // The unit piece box (edges +-0.5) scaled by the size becomes the paddle box.
    const glm::mat4 model =
        glm::scale(glm::translate(glm::mat4(1.0f), paddle.position), paddle.size);
    glUniformMatrix4fv(program.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniform3fv(program.faceColor, 1, glm::value_ptr(paddle.color));
    glBindVertexArray(box.vertexArray);
    glDrawElements(GL_TRIANGLES, box.indexCount, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}
}  // namespace

void drawPongPaddles(const PongGame& pong, const SceneProgram& program) {
    drawPongPaddle(pong.leftPaddle, program);
    drawPongPaddle(pong.rightPaddle, program);
}
