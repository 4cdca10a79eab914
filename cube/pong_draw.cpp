// SPDX-License-Identifier: GPL-3.0-or-later
// The Pong paddles, drawn as scaled piece boxes with the cube program.

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "common/globals.h"
#include "cube/demo_state.h"

namespace {
void drawPongPaddle(const PongPaddle& paddle) {
    glUseProgram(shaderProgram);
    const GLint modelLocation = glGetUniformLocation(shaderProgram, "model");
    const GLint colorLocation = glGetUniformLocation(shaderProgram, "faceColor");
    // The unit piece box (edges +-0.5) scaled by the size becomes the paddle box.
    const glm::mat4 model =
        glm::scale(glm::translate(glm::mat4(1.0f), paddle.position), paddle.size);
    glUniformMatrix4fv(modelLocation, 1, GL_FALSE, glm::value_ptr(model));
    glUniform3fv(colorLocation, 1, glm::value_ptr(paddle.color));
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}
}  // namespace

void drawPongPaddles() {
    drawPongPaddle(leftPaddle);
    drawPongPaddle(rightPaddle);
}
