// SPDX-License-Identifier: GPL-3.0-or-later
// Shader building helpers and GL error polling against the real driver.

#include <gtest/gtest.h>
#include <string>

#include "common/gl_program.h"
#include "tests/support/gl_context.h"

namespace {

// Smallest valid vertex stage, reused by the compile, link and builder tests, and used alone in
// the transform-feedback build.
const char* const kGoodVertex = R"glsl(#version 330 core
layout(location = 0) in vec3 aPos;
void main() { gl_Position = vec4(aPos, 1.0); }
)glsl";
// Fails to compile because undefinedThing is never declared, so the driver's log is expected to
// name it.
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
    // The log starts non-empty so the test shows that a successful compile clears it instead of
    // keeping earlier text.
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
    // The test also requires the log to stay under 512 characters.
    EXPECT_LT(log.size(), 512u);
    // glDeleteShader ignores 0, so this cleanup is harmless whether or not a shader object was
    // left in the handle.
    glDeleteShader(shader);
}

TEST(GlProgram, ReportsALinkErrorForAnUnresolvedFunction) {
    ensureGlContext();
    GLuint vertex = 0, fragment = 0;
    std::string log;
    ASSERT_TRUE(compileShaderStage(GL_VERTEX_SHADER, kGoodVertex, vertex, log));
    // Both stages compile on their own; paletteColour is only found to be missing when the program
    // is linked.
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

// Stage objects alive in this process (tests release their own); a stage flagged for
// deletion still counts while a program holds it.
int liveShaderObjects() {
    int live = 0;
    // Probes every name from 1 to 4095 with glIsShader, so only shader names in that range are
    // counted.
    for (GLuint name = 1; name < 4096; ++name) live += glIsShader(name) ? 1 : 0;
    return live;
}

// Passes each triangle's three vertices through unchanged, so a geometry stage can sit between the
// vertex and fragment stages without affecting the link.
const char* const kPassThroughGeometry = R"glsl(#version 330 core
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main() {
    for (int i = 0; i < 3; ++i) {
        gl_Position = gl_in[i].gl_Position;
        EmitVertex();
    }
}
)glsl";
// Fails at compile time on the undefined call, so the builder stops at the geometry step.
const char* const kBadGeometry = R"glsl(#version 330 core
layout(triangles) in;
void main() { undefinedThing(); }
)glsl";
const char* const kGoodFragment = R"glsl(#version 330 core
out vec4 FragColor;
void main() { FragColor = vec4(1.0); }
)glsl";

TEST(ProgramBuilder, PrintsTheFailingStepsMessageAndReleasesEveryStage) {
    ensureGlContext();
    struct Case {
        const char *vertex, *geometry, *fragment;
        const char* printed;  // the message's text before the driver's log
        bool linked;          // got as far as a program
    };
    // Each case fails one step later than the one before: vertex compile, geometry compile, then
    // link. Only the last case gets as far as a program object.
    const Case cases[] = {
        {kBadVertex, kPassThroughGeometry, kGoodFragment, "vertex failed: ", false},
        {kGoodVertex, kBadGeometry, kGoodFragment, "geometry failed: ", false},
        {kGoodVertex, kPassThroughGeometry, kFragmentWithUnresolvedCall, "link failed: ", true},
    };
    // The leak check inside the loop compares against zero, so no shader objects may be alive
    // before the first case.
    ASSERT_EQ(liveShaderObjects(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        GLuint program = 0;
        std::string log;
        testing::internal::CaptureStdout();
        // Each step carries its own printf-style message. Only the first failing step's message is
        // expected, with the driver log in place of %s, and that same log is returned.
        EXPECT_FALSE(buildProgram({{GL_VERTEX_SHADER, c.vertex, "vertex failed: %s\n"},
                                   {GL_GEOMETRY_SHADER, c.geometry, "geometry failed: %s\n"},
                                   {GL_FRAGMENT_SHADER, c.fragment, "fragment failed: %s\n"}},
                                  {"link failed: %s\n"}, program, log));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(log.empty());
        // For example, a bad vertex stage with log L must print exactly "vertex failed: " then L
        // and a newline, and nothing from the later steps.
        EXPECT_EQ(printed, c.printed + log + "\n");
        EXPECT_EQ(program != 0, c.linked);
        // glDeleteProgram ignores 0, so this also covers cases with no program. Afterwards the
        // count reaches zero only if buildProgram released every stage it created.
        glDeleteProgram(program);
        EXPECT_EQ(liveShaderObjects(), 0) << "a stage object outlived its program";
    }
}

TEST(ProgramBuilder, BuildsSilentlyAndCapturesTheGivenOutputs) {
    ensureGlContext();
    GLuint program = 0;
    std::string log;
    testing::internal::CaptureStdout();
    // One vertex stage and no link message. The last argument names the outputs to capture; GL
    // applies these at link time, which is why the program then reports one transform-feedback
    // varying.
    ASSERT_TRUE(buildProgram({{GL_VERTEX_SHADER, kGoodVertex, "vertex failed: %s\n"}}, {}, program,
                             log, {"gl_Position"}));
    // A successful build prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    GLint captured = 0, linked = GL_FALSE;
    glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_VARYINGS, &captured);
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(captured, 1);
    EXPECT_EQ(linked, GL_TRUE);
    glDeleteProgram(program);
    EXPECT_EQ(liveShaderObjects(), 0);
}

TEST(GlProgram, CheckGlErrorPrintsThePendingErrorAndClearsIt) {
    ensureGlContext();
    // Clears any error left by earlier calls, so the next check sees only the one raised here.
    glGetError();
    glEnable(0xFFFF);  // invalid enum
    testing::internal::CaptureStdout();
    const GLenum error = checkGlError("test point");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, static_cast<GLenum>(GL_INVALID_ENUM));
    // 1280 is the numeric value of GL_INVALID_ENUM, so the message carries the raw enum number.
    EXPECT_EQ(printed, "OpenGL error at test point: 1280\n");
    testing::internal::CaptureStdout();
    // glGetError resets the flag it reports, so a second check finds no error and prints nothing.
    EXPECT_EQ(checkGlError("again"), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
