// SPDX-License-Identifier: GPL-3.0-or-later
// Hidden toolkit window for GL tests under Xvfb.

#include "tests/support/gl_context.h"

#include "common/gl_program.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {
// Set only after the window and entry points exist, so every later ensureGlContext call returns at
// once.
bool contextReady = false;
// Registered as the window's display callback; it draws nothing.
void noDisplay() {}
}  // namespace

void ensureGlContext(int width, int height) {
    if (contextReady) return;
    // An ASSERT in a void function returns from it on failure, so contextReady stays false and the
    // next call tries again.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GL tests need an X display (Xvfb)";
    // glutInit takes argc and argv by pointer and may rewrite them, hence the writable name buffer
    // and the null-terminated array.
    int argc = 1;
    char name[] = "tavorine-test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("tavorine-test");
    glutDisplayFunc(noDisplay);
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
    // Clears any error flag set during set-up, so a test's first glGetError reports only its own
    // calls.
    glGetError();
    glViewport(0, 0, width, height);
    contextReady = true;
}

RgbImage readFramebuffer(int width, int height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    return image;
}

GLuint buildTestProgram(const char* vertexSource, const char* fragmentSource,
                        std::initializer_list<const char*> varyings) {
    GLuint program = 0;
    std::string log;
    // EXPECT rather than ASSERT: a failed build is recorded as a failure, but the caller still
    // receives the program value.
    EXPECT_TRUE(
        buildProgram({{GL_VERTEX_SHADER, vertexSource}, {GL_FRAGMENT_SHADER, fragmentSource}}, {},
                     program, log, varyings))
        << log;
    return program;
}
