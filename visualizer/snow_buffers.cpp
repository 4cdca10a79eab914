// The flakes' vertex array and its stream buffer, allocated once and overwritten each frame.

#include "visualizer/snow.h"

namespace {
constexpr int kSnowVerticesPerFlake = 18;
constexpr GLsizeiptr kSnowBufferBytes =
    MAX_SNOW_PARTICLES * kSnowVerticesPerFlake * sizeof(VertexData);  // 57600
constexpr size_t kSnowVertexReserve = 400;  // entries reserved in snowflakeVertexData
}  // namespace

std::vector<VertexData> snowflakeVertexData;  // per-frame flake geometry
GLuint snowVAO = 0;                           // flake vertex array
GLuint snowVBO = 0;                           // flake stream buffer, 57600 bytes

void initSnowBuffers() {
    glGenVertexArrays(1, &snowVAO);
    glGenBuffers(1, &snowVBO);
    glBindVertexArray(snowVAO);
    glBindBuffer(GL_ARRAY_BUFFER, snowVBO);
    snowflakeVertexData.reserve(kSnowVertexReserve);
    glBufferData(GL_ARRAY_BUFFER, kSnowBufferBytes, nullptr, GL_DYNAMIC_DRAW);
    setVertexDataAttributes(true);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}
