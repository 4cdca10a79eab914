// SPDX-License-Identifier: GPL-3.0-or-later
// The grid's GLSL held to its C++ twin: the programs build with the start-up messages, the
// rain-in stage's outputs (captured by transform feedback) and the fragment colours agree.

#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "common/gl_program.h"
#include "tests/support/gl_context.h"
#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/shaders/shaders.h"
#include "visualizer/twin/grid_math.h"
#include "visualizer/visualizer.h"

namespace {

// A nonzero rain-in program shows the shaders were already built in this process, so initShaders
// runs only once; ASSERT in this void helper stops only the helper, not the calling test.
void ensureGridPrograms() {
    ensureGlContext();
    if (gridRainInProgram() == 0) {
        ASSERT_TRUE(initShaders());
    }
}

TEST(GridPrograms, BuildWithTheirUniformsAndLeaveTheRainInProgramCurrent) {
    ensureGridPrograms();
    const GLuint program = gridRainInProgram();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), program);
    // Asking for "effects[15].blend" checks that the uniform array is active at least up to index
    // 15.
    for (const char* name : {"isAlive", "layerHeight", "effectType", "morphStartTime",
                             "morphProgress", "numEffects", "maxGridRadius", "effects[15].blend"}) {
        EXPECT_NE(glGetUniformLocation(program, name), -1) << name;
    }
    // aColor only feeds Color, which the fragment stage ignores: the driver may drop it.
    EXPECT_EQ(glGetAttribLocation(program, "aPos"), 0);
    EXPECT_EQ(glGetAttribLocation(program, "aBrightness"), 2);
    EXPECT_EQ(glGetAttribLocation(program, "aIndex"), 3);
}

TEST(GridPrograms, ABrokenStageReportsItsMessageWithTheDriverLog) {
    ensureGridPrograms();
    // The working program's name is kept so it can be put back after the deliberately failing
    // builds below.
    const GLuint saved = gridRainInProgram();
    const char* broken = "#version 330 core\nvoid main() { gl_Position = undefinedThing; }\n";
    // Compiles alone, but nothing defines the function it calls: only the link can fail.
    const char* unmatched =
        "#version 330 core\nout vec4 FragColor;\nvec3 paletteColour(float t);\n"
        "void main() { FragColor = vec4(paletteColour(0.5), 1.0); }\n";
    struct Case {
        const char *rain, *fragment, *message;
    };
    // Each case breaks exactly one stage and names the message prefix that the build must print to
    // stdout for that stage.
    const Case cases[] = {
        {broken, fragmentShaderSource, "Rain-in vertex shader compilation failed: "},
        {vertexShaderSource, broken, "Fragment shader compilation failed: "},
        {vertexShaderSource, unmatched, "Rain-in shader program linking failed: "},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        const bool built = buildGridPrograms(c.rain, c.fragment);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(built) << c.message;
        const size_t at = out.find(c.message);
        ASSERT_NE(at, std::string::npos) << out;
        // Something of the driver's log follows the message on its line.
        EXPECT_GT(out.size(), at + std::string(c.message).size() + 2) << out;
    }
    replaceGridRainInProgram(saved);
    // Clears any error flags the failed builds left, so the rebuild and later checks start from
    // GL_NO_ERROR.
    glGetError();
    glUseProgram(0);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(initShaders());  // rebuild a clean state
    testing::internal::GetCapturedStdout();
}

// ---- Rain-in stage against the twin -------------------------------------------

struct Captured {
    // The feedback buffer is read back as an array of these records, so the members follow the
    // order of the captured outputs: gl_Position, PatternValue, EffectBlend.
    glm::vec4 clip;
    float patternValue;
    float effectBlend;
};

// The rain-in program once more, with its outputs captured instead of rasterised.
GLuint buildCaptureProgram(const char* vertexSource) {
    return buildTestProgram(vertexSource, fragmentShaderSource,
                            {"gl_Position", "PatternValue", "EffectBlend"});
}

struct Corner {
    glm::vec3 pos;
    float index;
};

// Grid corners of a spread of pixels (every 97th, so rows, columns and edges vary).
std::vector<Corner> sampleCorners() {
    std::vector<Corner> corners;
    // 64000 is a 320-column grid of 200 rows; e.g. i = 485 gives column 165, row 1, and offset i %
    // 4 = 1 moves it to corner (166, 2). The loop yields 660 samples.
    for (int i = 0; i < 64000; i += 97) {
        const float x = static_cast<float>(i % 320), y = static_cast<float>(i / 320);
        const glm::vec3 offsets[4] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
        const glm::vec3 corner = glm::vec3(x, y, 0) + offsets[i % 4];
        if (corner.x == 160.0f && corner.y == 100.0f) continue;  // atan(0, 0) is undefined
        corners.push_back({corner, static_cast<float>(i)});
    }
    return corners;
}

void setRainUniforms(GLuint program, const RainUniforms& u) {
    // Locations are looked up on every call; a name the program lacks returns -1, and GL ignores
    // uniform writes to location -1.
    auto loc = [program](const char* name) { return glGetUniformLocation(program, name); };
    glUniformMatrix4fv(loc("model"), 1, GL_FALSE, glm::value_ptr(u.model));
    glUniformMatrix4fv(loc("view"), 1, GL_FALSE, glm::value_ptr(u.view));
    glUniformMatrix4fv(loc("projection"), 1, GL_FALSE, glm::value_ptr(u.projection));
    glUniform1f(loc("time"), u.time);
    glUniform1i(loc("isAlive"), u.isAlive ? 1 : 0);
    glUniform1f(loc("layerHeight"), u.layerHeight);
    glUniform1i(loc("effectType"), u.effectType);
    glUniform1f(loc("morphStartTime"), u.morphStartTime);
    glUniform1f(loc("morphProgress"), u.morphProgress);
    glUniform1f(loc("maxGridRadius"), u.maxGridRadius);
    // numEffects is taken straight from the vector; nothing here caps it at the array's length.
    glUniform1i(loc("numEffects"), static_cast<int>(u.effects.size()));
    for (size_t i = 0; i < u.effects.size(); ++i) {
        const std::string base = "effects[" + std::to_string(i) + "].";
        glUniform2f(loc((base + "position").c_str()), u.effects[i].position.x,
                    u.effects[i].position.y);
        glUniform1f(loc((base + "radius").c_str()), u.effects[i].radius);
        glUniform1i(loc((base + "effectType").c_str()), u.effects[i].effectType);
        glUniform1f(loc((base + "blend").c_str()), u.effects[i].blend);
    }
}

std::vector<Captured> captureVertices(GLuint program, const std::vector<Corner>& corners,
                                      const RainUniforms& u) {
    std::vector<VertexData> vertices;
    for (const Corner& c : corners) {
        // Colour and brightness are the same for every vertex, so only position and index vary
        // between captured records.
        vertices.push_back({{c.pos.x, c.pos.y, c.pos.z}, {0.5f, 0, 0}, 0.9f, c.index});
    }
    GLuint vao = 0, vbo = 0, feedback = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(VertexData), vertices.data(),
                 GL_STATIC_DRAW);
    setVertexDataAttributes(true);
    glGenBuffers(1, &feedback);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, feedback);
    // One Captured record is reserved per corner; with nullptr the contents stay undefined until
    // the draw writes them.
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, corners.size() * sizeof(Captured), nullptr,
                 GL_STATIC_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, feedback);

    glUseProgram(program);
    setRainUniforms(program, u);
    // With the rasterizer discarded, the vertex stage still runs and records its outputs, but no
    // fragments are drawn and the framebuffer is left untouched.
    glEnable(GL_RASTERIZER_DISCARD);
    // The feedback primitive must match the draw mode; with points, each vertex yields exactly one
    // record, in vertex order.
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(corners.size()));
    glEndTransformFeedback();
    glDisable(GL_RASTERIZER_DISCARD);

    std::vector<Captured> out(corners.size());
    // The read comes from the buffer still bound to GL_TRANSFORM_FEEDBACK_BUFFER; the GL error
    // check runs afterwards, so it covers the draw as well.
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, out.size() * sizeof(Captured), out.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &feedback);
    glDeleteVertexArrays(1, &vao);
    return out;
}

// The frame's uniforms at `time`; while the pixels fall the matrices are left at identity,
// so the captured position is the world position.
RainUniforms frameUniforms(float time, std::vector<ShaderEffect> effects) {
    RainUniforms u;
    u.time = time;
    if (time >= 12.0f) {
        u.view = gridCameraView(time, 1.0f, 241.42136f);
        u.projection = glm::perspective(0.7853982f, 1.6f, 0.1f, 2000.0f);
    }
    // Not clamped: at 22 s it is 0 (strict >), at 25.6 s it is 0.3, and at 38 s about 1.33.
    u.morphProgress = time > 22.0f ? (time - 22.0f) / 12.0f : 0.0f;
    u.effects = std::move(effects);
    return u;
}

// The hash amplifies the driver's one-ulp sin differences by 43758; next to a wrap of its
// fract that flips a draw from near 1 to near 0, so such pixels fall on their own paths.
bool hashNearItsWrap(float index) {
    // The index and the two offsets from it are checked; a fraction within 0.005 of either end
    // marks the pixel as near the wrap.
    for (float k : {index, index + 1.0f, index + 3.0f}) {
        const float raw = std::sin(k * 78.233f) * 43758.5453f;
        const float frac = raw - std::floor(raw);
        if (frac < 0.005f || frac > 0.995f) return true;
    }
    return false;
}

// Falling pixels: where they are agrees within 2.5 world units (the hash's amplification), and
// what they show agrees tightly at the place the driver put them. Landed pixels: everything
// agrees within a few float ulps, scaled by the size of the value.
void expectAgreement(const std::vector<Corner>& corners, const std::vector<Captured>& gpu,
                     const RainUniforms& u, const char* label) {
    // Uses the same 12-second boundary as frameUniforms, where the camera matrices switch on.
    const bool falling = u.time < 12.0f;
    int mismatches = 0, skipped = 0;
    for (size_t k = 0; k < corners.size(); ++k) {
        if (falling && hashNearItsWrap(corners[k].index)) {
            ++skipped;
            continue;
        }
        const RainVertexOutput cpu = rainInVertex(u, corners[k].pos, corners[k].index);
        const float clipError = glm::length(gpu[k].clip - cpu.clipPosition);
        const RainVertexOutput shown =
            falling ? rainPatternAt(u, glm::vec2(gpu[k].clip) - glm::vec2(160, 100)) : cpu;
        // For landed pixels the tolerance grows with the clip position: a clip length of 200
        // allows an error of 0.201.
        const float clipTolerance = falling ? 2.5f : 1e-3f * (1.0f + glm::length(cpu.clipPosition));
        const bool ok = clipError <= clipTolerance &&
                        std::fabs(gpu[k].patternValue - shown.patternValue) <= 2e-3f &&
                        std::fabs(gpu[k].effectBlend - shown.effectBlend) <= 1e-4f;
        // Only the first three mismatches are reported in detail, but the counter keeps counting
        // so the total below is exact.
        if (!ok && ++mismatches <= 3) {
            ADD_FAILURE() << label << " t=" << u.time << " index " << corners[k].index << " pos ("
                          << corners[k].pos.x << "," << corners[k].pos.y << ") clip error "
                          << clipError << " pattern gpu " << gpu[k].patternValue << " cpu "
                          << shown.patternValue << " blend gpu " << gpu[k].effectBlend << " cpu "
                          << shown.effectBlend;
        }
    }
    EXPECT_EQ(mismatches, 0) << label << " t=" << u.time << " of " << corners.size();
    // At most 1/20 of the corners may be skipped: with 660 samples, fewer than 33.
    EXPECT_LT(skipped, static_cast<int>(corners.size()) / 20) << label;
}

class RainInStage : public ::testing::Test {
  protected:
    // The capture program is built once and shared by every test in the suite.
    static void SetUpTestSuite() {
        ensureGlContext();
        captureProgram = buildCaptureProgram(vertexShaderSource);
    }
    static GLuint captureProgram;
};
GLuint RainInStage::captureProgram = 0;

// 11.99 and 12.0 straddle the falling/landed switch, and 22.0 is the last time morphProgress is
// still 0.
const float kTimes[] = {0.0f, 5.0f, 11.99f, 12.0f, 22.0f, 24.0f, 25.6f, 38.0f, 48.0f, 60.0f};

TEST_F(RainInStage, MatchesTheTwinWithoutEffects) {
    const std::vector<Corner> corners = sampleCorners();
    for (float time : kTimes) {
        const RainUniforms u = frameUniforms(time, {});
        expectAgreement(corners, captureVertices(captureProgram, corners, u), u, "no effects");
    }
}

TEST_F(RainInStage, MatchesTheTwinWithOverlappingEffectsHeightsAndFlakes) {
    const std::vector<ShaderEffect> effects = {{{0, 0}, 80, 0, 0.9f},
                                               {{40, 20}, 60, 1, 0.5f},
                                               {{-120, -60}, 45, 2, 1.0f},
                                               {{100, 70}, 70, 3, 0.7f},
                                               {{-60, 50}, 30, 9, 0.4f}};
    const std::vector<Corner> corners = sampleCorners();
    for (float time : kTimes) {
        RainUniforms u = frameUniforms(time, effects);
        u.isAlive = true;
        u.layerHeight = 1.5f;
        expectAgreement(corners, captureVertices(captureProgram, corners, u), u, "effects");
        // The first pass uses the default effectType; this one cycles through the values, e.g. 24
        // s gives 4 and 48 s gives 3.
        u.effectType = static_cast<int>(time) % 5;  // the snowflake draws, 4 selects no pattern
        expectAgreement(corners, captureVertices(captureProgram, corners, u), u, "flake");
    }
}

// ---- Fragment stage against the twin --------------------------------------------

// Feeds a fragment stage constant inputs; the fast stage takes the brightness flat and only
// the screen height.
std::string fragmentFeeder(bool fast) {
    // Writes a vertex stage whose outputs carry the names each fragment stage reads, with every
    // value driven by a uniform; only the quad corner comes from an attribute.
    return std::string(R"glsl(#version 330 core
layout(location = 0) in vec2 aCorner;
uniform float feedPattern;
uniform float feedBlend;
uniform float feedBrightness;
uniform vec2 feedScreen;
out float PatternValue;
out float EffectBlend;
)glsl") +
           (fast ? R"glsl(
flat out float Brightness;
out float ScreenY;
void main() {
    Brightness = feedBrightness;
    ScreenY = feedScreen.y;
)glsl"
                 : R"glsl(
out vec3 Color;
out float Brightness;
out vec2 ScreenPos;
void main() {
    Color = vec3(0.0);
    Brightness = feedBrightness;
    ScreenPos = feedScreen;
)glsl") + R"glsl(
    gl_Position = vec4(aCorner, 0.0, 1.0);
    PatternValue = feedPattern;
    EffectBlend = feedBlend;
}
)glsl";
}

// Both fragment stages: the fast paths' one takes the frame's glow and shimmer as uniforms
// and walks the colour ring by ramps instead of an indexed array.
TEST(GridFragmentStage, ColoursAsTheTwinDoes) {
    ensureGlContext();
    for (const bool fast : {false, true}) {
        const GLuint program =
            buildTestProgram(fragmentFeeder(fast).c_str(),
                             fast ? gridFastFragmentShaderSource : fragmentShaderSource);
        // This stops on any failure recorded so far in the test, including one from the previous
        // loop pass, not just a failed build.
        ASSERT_FALSE(HasFailure());

        // Two triangles as a strip cover all of clip space, so every pixel receives the same
        // constant inputs.
        const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        GLuint vao = 0, vbo = 0;
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);
        glUseProgram(program);
        // Turned off so the depth buffer cannot reject the quad; it is turned back on after the
        // cases.
        glDisable(GL_DEPTH_TEST);

        struct Case {
            float pattern, blend, brightness, screenY, time;
        };
        std::vector<Case> cases = {
            {0.0f, 0.0f, 1.0f, 0.0f, 0.0f},   {0.0f, 0.0f, 0.7f, 0.3f, 5.0f},
            {0.6f, 0.0f, 0.9f, -0.5f, 11.0f}, {-0.8f, 0.0f, 1.0f, 0.1f, 20.0f},
            {0.3f, 0.75f, 0.8f, 0.2f, 30.0f}, {1.0f, 0.2f, 1.0f, -0.9f, 47.0f},
            {0.5f, 1.0f, 0.75f, 0.77f, 61.0f}};
        // Around the whole ring, both colours, in steps of a fifth of a ring colour.
        for (int step = 0; step < 40; ++step) {
            // The pattern runs from -1 to 0.95 in steps of 0.05, the blend from 0 to 0.975, and
            // the time from 14 to 23.75 s.
            const float pattern = -1.0f + step * 0.05f;
            cases.push_back({pattern, 0.0f, 1.0f, 0.0f, 3.0f});
            cases.push_back({0.1f, 0.5f + pattern * 0.5f, 0.9f, 0.4f, 14.0f + step * 0.25f});
        }
        for (const Case& c : cases) {
            glUniform1f(glGetUniformLocation(program, "feedPattern"), c.pattern);
            glUniform1f(glGetUniformLocation(program, "feedBlend"), c.blend);
            glUniform1f(glGetUniformLocation(program, "feedBrightness"), c.brightness);
            glUniform2f(glGetUniformLocation(program, "feedScreen"), 0.0f, c.screenY);
            glUniform1f(glGetUniformLocation(program, "time"), c.time);
            // The frame's glow and shimmer are written for both stages; a stage that lacks these
            // uniforms gets location -1, and the writes are ignored.
            glUniform1f(glGetUniformLocation(program, "frameGlow"),
                        0.9f + 0.1f * std::sin(2 * c.time));
            glUniform1f(glGetUniformLocation(program, "frameShimmer"), std::sin(3 * c.time));
            glClear(GL_COLOR_BUFFER_BIT);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            const RgbImage image = readFramebuffer(800, 500);
            const glm::vec3 expected = glm::clamp(
                gridFragmentColor(c.pattern, c.blend, c.brightness, c.screenY, c.time), 0.0f, 1.0f);
            for (int k = 0; k < 3; ++k) {
                // Only the centre pixel (400, 250) is checked, since the whole quad has the same
                // inputs.
                EXPECT_NEAR(image.at(400, 250)[k] / 255.0f, expected[k], 2.5f / 255.0f)
                    << "channel " << k << " pattern " << c.pattern << " t " << c.time;
            }
        }
        glEnable(GL_DEPTH_TEST);
        glBindVertexArray(0);
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        // Each pass deletes its own program, array and buffer, so the second stage starts without
        // objects left over from the first.
        glDeleteProgram(program);
    }
}

}  // namespace
