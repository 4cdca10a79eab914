// Shader building helpers and GL error polling against the real driver.

#include <gtest/gtest.h>
#include <string>

#include "common/gl_program.h"
#include "tests/support/gl_context.h"

namespace {

const char* const kGoodVertex = R"glsl(#version 330 core
layout(location = 0) in vec3 aPos;
void main() { gl_Position = vec4(aPos, 1.0); }
)glsl";
const char* const kBadVertex = R"glsl(#version 330 core
void main() { gl_Position = undefinedThing; }
)glsl";
// Compiles alone, but nothing defines the function it calls.
const char* const kFragmentWithUnresolvedCall = R"glsl(#version 330 core
out vec4 FragColor;
vec3 paletteColour(float t);
void main() { FragColor = vec4(paletteColour(0.5), 1.0); }
)glsl";

TEST(GlProgram, CompilesAGoodStageWithAnEmptyLog) {
    ensureGlContext();
    GLuint shader = 0;
    std::string log = "stale";
    EXPECT_TRUE(compileShaderStage(GL_VERTEX_SHADER, kGoodVertex, shader, log));
    EXPECT_NE(shader, 0u);
    EXPECT_TRUE(log.empty());
    glDeleteShader(shader);
}

TEST(GlProgram, ReportsACompileErrorWithTheDriverLog) {
    ensureGlContext();
    GLuint shader = 0;
    std::string log;
    EXPECT_FALSE(compileShaderStage(GL_VERTEX_SHADER, kBadVertex, shader, log));
    EXPECT_NE(log.find("undefinedThing"), std::string::npos) << log;
    EXPECT_LT(log.size(), 512u);
    glDeleteShader(shader);
}

TEST(GlProgram, ReportsALinkErrorForAnUnresolvedFunction) {
    ensureGlContext();
    GLuint vertex = 0, fragment = 0;
    std::string log;
    ASSERT_TRUE(compileShaderStage(GL_VERTEX_SHADER, kGoodVertex, vertex, log));
    ASSERT_TRUE(compileShaderStage(GL_FRAGMENT_SHADER, kFragmentWithUnresolvedCall, fragment, log));
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    EXPECT_FALSE(linkShaderProgram(program, log));
    EXPECT_FALSE(log.empty());
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
}

TEST(GlProgram, CheckGlErrorPrintsThePendingErrorAndClearsIt) {
    ensureGlContext();
    glGetError();
    glEnable(0xFFFF);  // invalid enum
    testing::internal::CaptureStdout();
    const GLenum error = checkGlError("test point");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(printed, "OpenGL error at test point: 1280\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(checkGlError("again"), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
