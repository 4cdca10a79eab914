// The first phase's frame: effect updates at their times, the grid camera, the rain-in
// program's uniforms, one fan per grid pixel, then the falling snowflakes.

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/type_ptr.hpp>

#include "common/gl_program.h"
#include "common/globals.h"
#include "visualizer/grid_math.h"
#include "visualizer/visualizer.h"

float morphStartTime = 22.0f;  // seconds of globalTime
float morphDuration = 12.0f;   // seconds; morphProgress is not clamped at 1

namespace {

constexpr int kMaxUploadedEffects = 16;       // MAX_EFFECTS of the rain-in stage
constexpr float kMaxGridRadius = 188.67963f;  // grid half-diagonal, world units
constexpr float kSettleTime = 12.0f;          // every pixel has landed by then
constexpr int kFlakeVertices = 18;            // six arms of three vertices

struct FrameUniforms {
    GLint model, view, projection, time, isAlive, layerHeight;
};

void runEffectUpdates() {
    if (globalTime > morphStartTime) {
        updateMazeBackground();
        drawMazeBackground();
    }
    if (globalTime >= kSettleTime) {
        updateGameOfLife();
        if (gridCycleCount(globalTime, EFFECT_TIME_SCALE) >= 1.0f) updateLayers();
        updateSnowParticles();
        updateSnowflakeEffects();
    }
}

void setCameraUniforms(const FrameUniforms& loc, const glm::mat4& view) {
    const glm::mat4 model(1.0f);
    glUniformMatrix4fv(loc.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix4fv(loc.view, 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(loc.projection, 1, GL_FALSE, glm::value_ptr(projection));
    glUniform1f(loc.time, globalTime);
}

void uploadEffects() {
    const int count = std::min(static_cast<int>(snowflakeEffects.size()), kMaxUploadedEffects);
    glUniform1i(glGetUniformLocation(shaderProgram, "numEffects"), count);
    char name[64];
    for (int i = 0; i < count; ++i) {
        const SnowflakeEffect& e = snowflakeEffects[i];
        std::snprintf(name, sizeof name, "effects[%d].position", i);
        glUniform2f(glGetUniformLocation(shaderProgram, name), e.position.x, e.position.y);
        std::snprintf(name, sizeof name, "effects[%d].radius", i);
        glUniform1f(glGetUniformLocation(shaderProgram, name), e.radius);
        std::snprintf(name, sizeof name, "effects[%d].effectType", i);
        glUniform1i(glGetUniformLocation(shaderProgram, name), e.effectType);
        std::snprintf(name, sizeof name, "effects[%d].blend", i);
        glUniform1f(glGetUniformLocation(shaderProgram, name), e.blend);
    }
}

// The Game of Life bit behind pixel i; false while the lattice is not built.
bool pixelIsAlive(int i) {
    if (i >= static_cast<int>(golBlockIndices.size())) return false;
    const int cell = golBlockIndices[i];
    return cell >= 0 && cell < static_cast<int>(gameOfLifeState.size()) && gameOfLifeState[cell];
}

float pixelLayerHeight(int i) {
    return i < static_cast<int>(layerPixels.size()) ? layerPixels[i].height : 0.0f;
}

void drawGridPixels(const FrameUniforms& loc) {
    glBindVertexArray(VAO);
    checkGlError("glBindVertexArray grid");
    for (int i = 0; i < GRID_PIXELS; ++i) {
        glUniform1i(loc.isAlive, pixelIsAlive(i) ? 1 : 0);
        glUniform1f(loc.layerHeight, pixelLayerHeight(i));
        glUniform1i(glGetUniformLocation(shaderProgram, "effectType"), -1);
        glDrawArrays(GL_TRIANGLE_FAN, 4 * i, 4);
    }
    checkGlError("glDrawArrays grid");
    glBindVertexArray(0);
}

void drawSnowflakes(const FrameUniforms& loc, const glm::mat4& view) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    setCameraUniforms(loc, view);
    glUniform1i(loc.isAlive, 0);
    glUniform1f(loc.layerHeight, 0.0f);
    glBindVertexArray(snowVAO);
    glBindBuffer(GL_ARRAY_BUFFER, snowVBO);
    checkGlError("before snowflake draw");
    buildSnowflakeVertices();
    // The snow buffer holds MAX_SNOW_PARTICLES flakes; more would make the whole write fail
    // and the draws read stale vertices, so only that many are drawn.
    const size_t flakes = std::min(snowParticles.size(), static_cast<size_t>(MAX_SNOW_PARTICLES));
    if (flakes > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, flakes * kFlakeVertices * sizeof(VertexData),
                        snowflakeVertexData.data());
        for (size_t n = 0; n < flakes; ++n) {
            glUniform1i(uniforms[9], snowParticles[n].effectType);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(n) * kFlakeVertices, kFlakeVertices);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

}  // namespace

float morphProgressAt(float time) {
    return time > morphStartTime ? (time - morphStartTime) / morphDuration : 0.0f;
}

void buildSnowflakeVertices() {
    snowflakeVertexData.clear();
    snowflakeVertexData.reserve(snowParticles.size() * 4);
    const float pi = 3.14159265f;
    for (size_t n = 0; n < snowParticles.size(); ++n) {
        const SnowParticle& p = snowParticles[n];
        for (int k = 0; k < 6; ++k) {
            const float theta = k * pi / 3.0f + p.spin;
            const float tipX = p.x + p.size * std::cos(theta),
                        tipY = p.y + p.size * std::sin(theta);
            const float phi = theta + pi / 2.0f;
            const float hx = 0.1f * p.size * std::cos(phi), hy = 0.1f * p.size * std::sin(phi);
            const float corners[3][2] = {
                {p.x, p.y}, {tipX + hx, tipY + hy}, {tipX - hx, tipY - hy}};
            for (const auto& c : corners) {
                snowflakeVertexData.push_back(
                    {{c[0], c[1], p.z}, {0.8f, 0.8f, 1.0f}, p.alpha, static_cast<float>(n)});
            }
        }
    }
}

bool drawGridFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    runEffectUpdates();
    if (shaderProgram == 0) {
        std::printf("Error: Shader program not initialized\n");
        return false;
    }
    glUseProgram(shaderProgram);
    checkGlError("glUseProgram");
    const glm::mat4 view = gridCameraView(globalTime, EFFECT_TIME_SCALE, baseCameraZ);

    FrameUniforms loc{};
    loc.model = glGetUniformLocation(shaderProgram, "model");
    loc.view = glGetUniformLocation(shaderProgram, "view");
    loc.projection = glGetUniformLocation(shaderProgram, "projection");
    loc.time = glGetUniformLocation(shaderProgram, "time");
    loc.isAlive = glGetUniformLocation(shaderProgram, "isAlive");
    loc.layerHeight = glGetUniformLocation(shaderProgram, "layerHeight");
    if (loc.model == -1 || loc.view == -1 || loc.projection == -1 || loc.time == -1 ||
        loc.isAlive == -1 || loc.layerHeight == -1) {
        std::printf("Error: Failed to get uniform locations for shader program %d\n",
                    static_cast<int>(shaderProgram));
        return false;
    }
    glUniform1f(uniforms[7], morphStartTime);
    glUniform1f(uniforms[8], morphProgressAt(globalTime));
    glUniform1f(glGetUniformLocation(shaderProgram, "maxGridRadius"), kMaxGridRadius);
    setCameraUniforms(loc, view);
    checkGlError("getUniformLocations");
    uploadEffects();

    drawGridPixels(loc);
    if (globalTime >= kSettleTime) drawSnowflakes(loc, view);
    return true;
}

void display() {
    if (drawGridFrame()) glutSwapBuffers();
}
