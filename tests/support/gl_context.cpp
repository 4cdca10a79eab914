// Hidden toolkit window for GL tests under Xvfb.

#include "tests/support/gl_context.h"

#include "common/gl_program.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {
bool contextReady = false;
void noDisplay() {}
}  // namespace

void ensureGlContext(int width, int height) {
    if (contextReady) return;
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GL tests need an X display (Xvfb)";
    int argc = 1;
    char name[] = "tavorine-test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("tavorine-test");
    glutDisplayFunc(noDisplay);
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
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
                        const std::function<void(GLuint)>& beforeLink) {
    GLuint vertex = 0, fragment = 0;
    std::string log;
    EXPECT_TRUE(compileShaderStage(GL_VERTEX_SHADER, vertexSource, vertex, log)) << log;
    EXPECT_TRUE(compileShaderStage(GL_FRAGMENT_SHADER, fragmentSource, fragment, log)) << log;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    if (beforeLink) beforeLink(program);
    EXPECT_TRUE(linkShaderProgram(program, log)) << log;
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}
