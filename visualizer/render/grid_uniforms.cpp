// SPDX-License-Identifier: GPL-3.0-or-later
// The uniforms every grid program takes once per frame: camera, clock, morph and effects,
// looked up once per program after linking.

#include <GL/glew.h>
#include <algorithm>
#include <cstdio>

#include <glm/gtc/type_ptr.hpp>

#include "common/gl_program.h"
#include "common/log.h"
#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/twin/grid_math.h"

namespace {

// morphProgress runs from 0 at the morph's start to 1 this many seconds later and on past 1;
// the strip's weight reaches 1 at 0.3 of it.
constexpr float kMorphProgressSeconds = 12.0f;

GridFrameLocations rainInLocations;  // the rain-in program's, for prepareGridDraw

void setCameraUniforms(const GridFrameLocations& loc, const GridState& grid,
                       const glm::mat4& view) {
    const glm::mat4 model(1.0f);
    glUniformMatrix4fv(loc.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix4fv(loc.view, 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(loc.projection, 1, GL_FALSE, glm::value_ptr(grid.viewport.projection));
    glUniform1f(loc.time, grid.time);
}

// The newest effects, oldest of them first: the music's latest patches must show at once,
// while ones born seconds ago have faded to nothing anyway.
void uploadEffects(const GridFrameLocations& loc,
                   const std::vector<SnowflakeEffect>& snowflakeEffects) {
    const int count = std::min(static_cast<int>(snowflakeEffects.size()), GRID_MAX_EFFECTS);
    const size_t first = snowflakeEffects.size() - static_cast<size_t>(count);
    glUniform1i(loc.numEffects, count);
    for (int i = 0; i < count; ++i) {
        const SnowflakeEffect& e = snowflakeEffects[first + static_cast<size_t>(i)];
        glUniform2f(loc.effects[i][0], e.position.x, e.position.y);
        glUniform1f(loc.effects[i][1], e.radius);
        glUniform1i(loc.effects[i][2], e.effectType);
        glUniform1f(loc.effects[i][3], e.blend);
    }
}

bool hasGridUniforms(const GridFrameLocations& loc) {
    return loc.model != -1 && loc.view != -1 && loc.projection != -1 && loc.time != -1 &&
           loc.isAlive != -1 && loc.layerHeight != -1;
}

}  // namespace

void lookUpGridFrameLocations(GLuint program) {
    rainInLocations = findGridFrameLocations(program);
}

const GridFrameLocations& gridFrameLocations() {
    return rainInLocations;
}

GridFrameLocations findGridFrameLocations(GLuint program) {
    GridFrameLocations loc;
    loc.program = program;
    auto find = [program](const char* name) { return glGetUniformLocation(program, name); };
    loc.model = find("model");
    loc.view = find("view");
    loc.projection = find("projection");
    loc.time = find("time");
    loc.isAlive = find("isAlive");
    loc.layerHeight = find("layerHeight");
    loc.numEffects = find("numEffects");
    loc.maxGridRadius = find("maxGridRadius");
    loc.morphStartTime = find("morphStartTime");
    loc.morphProgress = find("morphProgress");
    loc.batchedDraw = find("batchedDraw");
    loc.pixelState = find("pixelState");
    static const char* const members[4] = {"position", "radius", "effectType", "blend"};
    char name[64];
    for (int i = 0; i < GRID_MAX_EFFECTS; ++i) {
        for (int m = 0; m < 4; ++m) {
            std::snprintf(name, sizeof name, "effects[%d].%s", i, members[m]);
            loc.effects[i][m] = find(name);
        }
    }
    return loc;
}

void setGridFrameUniforms(const GridFrameLocations& loc, const GridState& grid) {
    uploadEffects(loc, grid.snowflakeEffects);
    glUniform1f(loc.morphStartTime, MORPH_START_TIME);
    glUniform1f(loc.morphProgress, morphProgressAt(grid.time));
    glUniform1f(loc.maxGridRadius, GRID_HALF_DIAGONAL);
    setCameraUniforms(loc, grid,
                      gridCameraView(grid.time, grid.effectTimeScale, grid.viewport.baseCameraZ));
}

float morphProgressAt(float time) {
    return time > MORPH_START_TIME ? (time - MORPH_START_TIME) / kMorphProgressSeconds : 0.0f;
}

bool prepareGridDraw(const GridState& grid) {
    const GLuint program = gridRainInProgram();
    if (program == 0) {
        logErrorTo(stdout, "Error: Shader program not initialized\n");
        return false;
    }
    glUseProgram(program);
    checkGlError("glUseProgram");
    // Locations come from the link; a program swapped in since then is looked up once.
    if (rainInLocations.program != program) lookUpGridFrameLocations(program);
    const GridFrameLocations& loc = rainInLocations;
    if (!hasGridUniforms(loc)) {
        logErrorTo(stdout, "Error: Failed to get uniform locations for shader program %d\n",
                   static_cast<int>(program));
        return false;
    }
    setGridFrameUniforms(loc, grid);
    checkGlError("getUniformLocations");
    return true;
}
