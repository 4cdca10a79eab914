// SPDX-License-Identifier: GPL-3.0-or-later
// The Pong paddles drawn with a flat stand-in of the cube program and read back from the screen.

#include <gtest/gtest.h>
#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "common/gl_program.h"
#include "cube/cube.h"
#include "cube/cube_math.h"
#include "cube/scene_objects.h"
#include "cube/pong.h"
#include "tests/support/gl_context.h"

namespace {

// The window is wider than tall, so the 1.6 aspect ratio goes into both the drawing projection and
// the probe projection.
constexpr int kWidth = 800, kHeight = 500;

// Same uniform names as the cube program, but an unlit colour so pixels can be compared.
const char* kFlatVertex = R"glsl(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 model, view, projection;
void main() { gl_Position = projection * view * model * vec4(aPos, 1.0); }
)glsl";
// The fragment shader writes faceColor unchanged, so a channel of 0.2 reads back as 0.2 × 255 =
// 51.
const char* kFlatFragment = R"glsl(#version 330 core
uniform vec3 faceColor;
out vec4 FragColor;
void main() { FragColor = vec4(faceColor, 1.0); }
)glsl";

// Compiled with buildTestProgram. sceneProgramOf then gives the uniform locations the paddle
// drawing uses.
GLuint buildFlatProgram() {
    return buildTestProgram(kFlatVertex, kFlatFragment);
}

TEST(PongPaddles, DrawnAsColouredBoxesAtTheCourtSidesInThePongCamera) {
    ensureGlContext(kWidth, kHeight);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(initBuffersRubik());  // the piece mesh the paddles share
    // The captured mesh set-up output is discarded; only the success result is checked.
    testing::internal::GetCapturedStdout();
    const SceneProgram flat = sceneProgramOf(buildFlatProgram());
    const glm::mat4 view = glm::lookAtRH(pongCameraPosition, glm::vec3(0.0f), pongCameraUp);
    const glm::mat4 perspective =
        glm::perspectiveRH_NO(glm::radians(45.0f), float(kWidth) / kHeight, 0.1f, 100.0f);
    glUseProgram(flat.id);
    // The test sets only view and projection.
    glUniformMatrix4fv(flat.view, 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(flat.projection, 1, GL_FALSE, glm::value_ptr(perspective));
    glViewport(0, 0, kWidth, kHeight);
    // A black clear means any probe that misses a paddle reads 0,0,0.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    PongGame pong;
    // With a height of 3.0, the paddle spans y ± 1.5 and its front face is at z = +1.5. The right
    // paddle at y = 2 therefore covers 0.5 to 3.5, so 3.4 and 0.6 land on it and 0.3 does not.
    pong.leftPaddle = {{-14.0f, 0.0f, 0.0f}, {0.5f, 3.0f, 3.0f}, {1.0f, 0.2f, 0.2f}, 5.0f};
    pong.rightPaddle = {{14.0f, 2.0f, 0.0f}, {0.5f, 3.0f, 3.0f}, {0.2f, 0.2f, 1.0f}, 5.0f};
    drawPongPaddles(pong, flat);
    EXPECT_EQ(checkGlError("paddles"), static_cast<GLenum>(GL_NO_ERROR));
    GLint boundArray = -1;
    // Drawing must leave no vertex array bound.
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &boundArray);
    EXPECT_EQ(boundArray, 0);

    const RgbImage image = readFramebuffer(kWidth, kHeight);
    const glm::vec4 viewport(0, 0, kWidth, kHeight);
    struct Probe {
        glm::vec3 world;
        unsigned char r, g, b;
    };
    // Front faces (z = +1.5) near their top edges, just above them, and the empty middle.
    for (Probe p : {Probe{{-14.0f, 1.4f, 1.5f}, 255, 51, 51},
                    {{-14.0f, -1.4f, 1.5f}, 255, 51, 51},
                    {{-14.0f, 1.7f, 1.5f}, 0, 0, 0},
                    {{14.0f, 3.4f, 1.5f}, 51, 51, 255},
                    {{14.0f, 0.6f, 1.5f}, 51, 51, 255},
                    {{14.0f, 0.3f, 1.5f}, 0, 0, 0},
                    {{0.0f, 0.0f, 0.0f}, 0, 0, 0}}) {
        // Uses the same view, projection and viewport as the drawing, so each probe lands on the
        // pixel its world point was drawn to.
        const glm::vec3 pixel = glm::project(p.world, view, perspective, viewport);
        const unsigned char* rgb = image.at(int(pixel.x), int(pixel.y));
        // A tolerance of 2 absorbs the rounding of 0.2 × 255 and of the read-back.
        EXPECT_NEAR(rgb[0], p.r, 2) << p.world.x << "," << p.world.y;
        EXPECT_NEAR(rgb[1], p.g, 2) << p.world.x << "," << p.world.y;
        EXPECT_NEAR(rgb[2], p.b, 2) << p.world.x << "," << p.world.y;
    }
}

}  // namespace
