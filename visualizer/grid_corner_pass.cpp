// The grid's heavy vertex work once per lattice corner: a transform-feedback pass over the
// 321 x 201 corners, then the pixels drawn from its results with their per-pixel lift.

#include <GL/glew.h>
#include <cstdio>
#include <string>

#include "common/gl_program.h"
#include "common/globals.h"
#include "visualizer/grid_frame.h"
#include "visualizer/shaders/grid_shaders.h"
#include "visualizer/visualizer.h"

namespace {

constexpr int kCorners = (GRID_WIDTH + 1) * (GRID_HEIGHT + 1);  // 64521
constexpr int kCameraPoints = 4;  // one per column of the world-to-clip matrix
constexpr int kPoints = kCorners + kCameraPoints;
constexpr int kPointFloats = 8;               // two RGBA32F texels per point
constexpr GLuint kCornerDataTextureUnit = 4;  // next to the pixel state's unit

GLuint cornerPassProgram = 0;  // corner shading, captured by transform feedback
GLuint cornerDrawProgram = 0;  // grid pixels from the captured corners
GLuint cornerBuffer = 0;       // kCorners * 48 bytes, written by the GL only
GLuint cornerTexture = 0;      // RGBA32F view of cornerBuffer
GLuint cornerPassVAO = 0;      // no attributes: corners come from gl_VertexID
GridFrameLocations cornerPassLocations;
GridFrameLocations cornerDrawLocations;
GLint cornerDrawCorners = -1, cornerDrawCamera = -1, cornerDrawMorphWeight = -1;

bool buildProgram(GLuint& program, const char* vertexSource, bool captureCorners,
                  std::string& log) {
    GLuint vertex = 0, fragment = 0;
    if (!compileShaderStage(GL_VERTEX_SHADER, vertexSource, vertex, log) ||
        !compileShaderStage(GL_FRAGMENT_SHADER, fragmentShaderSource, fragment, log)) {
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    if (captureCorners) {
        const char* varyings[] = {"cornerShape", "cornerShade"};
        glTransformFeedbackVaryings(program, 2, varyings, GL_INTERLEAVED_ATTRIBS);
    }
    const bool linked = linkShaderProgram(program, log);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return linked;
}

void makeCornerObjects() {
    glGenBuffers(1, &cornerBuffer);
    glBindBuffer(GL_TEXTURE_BUFFER, cornerBuffer);
    glBufferData(GL_TEXTURE_BUFFER, kPoints * kPointFloats * sizeof(float), nullptr,
                 GL_DYNAMIC_COPY);
    glGenTextures(1, &cornerTexture);
    glBindTexture(GL_TEXTURE_BUFFER, cornerTexture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, cornerBuffer);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    glGenVertexArrays(1, &cornerPassVAO);
}

void runCornerPass() {
    glUseProgram(cornerPassProgram);
    setGridFrameUniforms(cornerPassLocations);
    glEnable(GL_RASTERIZER_DISCARD);
    glBindVertexArray(cornerPassVAO);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, cornerBuffer);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, kPoints);
    glEndTransformFeedback();
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glBindVertexArray(0);
    glDisable(GL_RASTERIZER_DISCARD);
}

// The camera points' texels as uniforms: the same floats the pass computed, read once here
// instead of fetched by every vertex.
void setCapturedCamera() {
    float camera[kCameraPoints][kPointFloats];
    glBindBuffer(GL_TEXTURE_BUFFER, cornerBuffer);
    glGetBufferSubData(GL_TEXTURE_BUFFER, kCorners * kPointFloats * sizeof(float), sizeof camera,
                       camera);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    float columns[16];
    for (int c = 0; c < kCameraPoints; ++c) {
        for (int r = 0; r < 4; ++r) columns[4 * c + r] = camera[c][r];
    }
    glUniformMatrix4fv(cornerDrawCamera, 1, GL_FALSE, columns);
    glUniform1f(cornerDrawMorphWeight, camera[0][4]);
}

}  // namespace

bool buildGridCornerPrograms() {
    std::string log;
    if (!buildProgram(cornerPassProgram, gridCornerVertexShaderSource, true, log) ||
        !buildProgram(cornerDrawProgram, gridCornerDrawVertexShaderSource, false, log)) {
        std::printf("Warning: grid corner pass unavailable, drawing per vertex: %s\n", log.c_str());
        releaseGridCornerObjects();
        return false;
    }
    cornerPassLocations = findGridFrameLocations(cornerPassProgram);
    cornerDrawLocations = findGridFrameLocations(cornerDrawProgram);
    cornerDrawCorners = glGetUniformLocation(cornerDrawProgram, "cornerData");
    cornerDrawCamera = glGetUniformLocation(cornerDrawProgram, "cornerCamera");
    cornerDrawMorphWeight = glGetUniformLocation(cornerDrawProgram, "cornerMorphWeight");
    makeCornerObjects();
    return true;
}

bool gridCornerPassReady() {
    return cornerBuffer != 0;
}

void drawGridPixelsFromCorners() {
    runCornerPass();
    uploadPixelState();
    glUseProgram(cornerDrawProgram);
    setGridFrameUniforms(cornerDrawLocations);
    glUniform1i(cornerDrawCorners, kCornerDataTextureUnit);
    setCapturedCamera();
    glUniform1i(cornerDrawLocations.pixelState, PIXEL_STATE_TEXTURE_UNIT);
    glActiveTexture(GL_TEXTURE0 + kCornerDataTextureUnit);
    glBindTexture(GL_TEXTURE_BUFFER, cornerTexture);
    glActiveTexture(GL_TEXTURE0);
    drawGridIndexed();
}

void releaseGridCornerObjects() {
    glDeleteProgram(cornerPassProgram);
    glDeleteProgram(cornerDrawProgram);
    glDeleteBuffers(1, &cornerBuffer);
    glDeleteTextures(1, &cornerTexture);
    glDeleteVertexArrays(1, &cornerPassVAO);
    cornerPassProgram = cornerDrawProgram = cornerBuffer = cornerTexture = cornerPassVAO = 0;
}
