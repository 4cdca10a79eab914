// SPDX-License-Identifier: GPL-3.0-or-later
// The flakes' geometry, six thin arms per flake, and the vertex array and stream buffer it is
// written into each frame.

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"

namespace {
constexpr int kFlakeArms = 6;
static_assert(kFlakeArms * 3 == FLAKE_VERTICES, "one triangle per arm");
constexpr GLsizeiptr kSnowBufferBytes =
    MAX_SNOW_PARTICLES * FLAKE_VERTICES * sizeof(VertexData);  // 57600
constexpr size_t kSnowVertexReserve = 400;  // entries reserved for the flake geometry

struct SnowBuffers {
    std::vector<VertexData> vertices;  // per-frame flake geometry
    GLuint vao = 0;                    // flake vertex array
    GLuint vbo = 0;                    // flake stream buffer, 57600 bytes
};
SnowBuffers snow;
}  // namespace

void initSnowBuffers() {
    glGenVertexArrays(1, &snow.vao);
    glGenBuffers(1, &snow.vbo);
    glBindVertexArray(snow.vao);
    glBindBuffer(GL_ARRAY_BUFFER, snow.vbo);
    snow.vertices.reserve(kSnowVertexReserve);
    glBufferData(GL_ARRAY_BUFFER, kSnowBufferBytes, nullptr, GL_DYNAMIC_DRAW);
    setVertexDataAttributes(true);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}

// Clears and rebuilds the whole flake list on each call, so it holds only the given particles, in
// their order.
void buildSnowflakeVertices(const std::vector<SnowParticle>& snowParticles) {
    snow.vertices.clear();
    snow.vertices.reserve(snowParticles.size() * 4);
    const float pi = glm::pi<float>();
    for (size_t n = 0; n < snowParticles.size(); ++n) {
        const SnowParticle& p = snowParticles[n];
        for (int k = 0; k < kFlakeArms; ++k) {
            // Arms are 60 degrees apart, all turned together by the particle's spin.
            const float theta = k * pi / 3.0f + p.spin;
            const float tipX = p.x + p.size * std::cos(theta),
                        tipY = p.y + p.size * std::sin(theta);
            const float phi = theta + pi / 2.0f;
            // The arm's half-width at its tip is a tenth of the flake size, along the
            // perpendicular. For example, size 2 and spin 0 give arm 0 at centre (x, y) the
            // corners (x, y), (x+2, y+0.2) and (x+2, y-0.2).
            const float hx = 0.1f * p.size * std::cos(phi), hy = 0.1f * p.size * std::sin(phi);
            const float corners[3][2] = {
                {p.x, p.y}, {tipX + hx, tipY + hy}, {tipX - hx, tipY - hy}};
            for (const auto& c : corners) {
                // Every vertex is pale blue. The particle's alpha goes in as brightness and its
                // position in the list as the index.
                snow.vertices.push_back(
                    {{c[0], c[1], p.z}, {0.8f, 0.8f, 1.0f}, p.alpha, static_cast<float>(n)});
            }
        }
    }
}

const std::vector<VertexData>& snowflakeVertices() {
    return snow.vertices;
}

GLuint snowVertexArray() {
    return snow.vao;
}

GLuint snowVertexBuffer() {
    return snow.vbo;
}

void releaseSnowBuffers() {
    glDeleteVertexArrays(1, &snow.vao);
    glDeleteBuffers(1, &snow.vbo);
    // Zeroing the names means a second release deletes name 0, which OpenGL ignores.
    snow.vao = snow.vbo = 0;
}
