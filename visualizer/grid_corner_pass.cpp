// The grid's heavy vertex work once per lattice corner: a transform-feedback pass over the
// 321 x 201 corners, then the pixels drawn from its results with their per-pixel lift.

#include <GL/glew.h>
#include <string>

#include "visualizer/grid_fast_paths.h"
#include "visualizer/grid_frame.h"
#include "visualizer/shaders/grid_shaders.h"
#include "visualizer/visualizer.h"

namespace {

constexpr int kCorners = (GRID_WIDTH + 1) * (GRID_HEIGHT + 1);  // 64521
constexpr int kCornerFloats = 8;                                // two RGBA32F texels per corner
constexpr GLuint kCornerDataTextureUnit = 4;                    // next to the pixel state's unit

GLuint cornerPassProgram = 0;  // corner shading, captured by transform feedback
GLuint cornerDrawProgram = 0;  // grid pixels from the captured corners
GLuint cornerBuffer = 0;       // kCorners * 32 bytes, written by the GL only
GLuint cornerTexture = 0;      // RGBA32F view of cornerBuffer
GLuint cornerPassVAO = 0;      // no attributes: corners come from gl_VertexID
GridFrameLocations cornerPassLocations;
GridFrameLocations cornerDrawLocations;
GLint cornerDrawCorners = -1;
CapturedCameraLocations cornerDrawCamera;

void makeCornerObjects() {
    glGenBuffers(1, &cornerBuffer);
    glBindBuffer(GL_TEXTURE_BUFFER, cornerBuffer);
    glBufferData(GL_TEXTURE_BUFFER, kCorners * kCornerFloats * sizeof(float), nullptr,
                 GL_DYNAMIC_COPY);
    glGenTextures(1, &cornerTexture);
    glBindTexture(GL_TEXTURE_BUFFER, cornerTexture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, cornerBuffer);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    glGenVertexArrays(1, &cornerPassVAO);
}

}  // namespace

bool buildGridCornerPass(std::string& log) {
    const char* varyings[] = {"cornerShape", "cornerShade"};
    if (!buildGridStageProgram(cornerPassProgram, gridCornerVertexShaderSource, varyings, log) ||
        !buildGridStageProgram(cornerDrawProgram, gridCornerDrawVertexShaderSource, nullptr, log)) {
        return false;
    }
    cornerPassLocations = findGridFrameLocations(cornerPassProgram);
    cornerDrawLocations = findGridFrameLocations(cornerDrawProgram);
    cornerDrawCorners = glGetUniformLocation(cornerDrawProgram, "cornerData");
    cornerDrawCamera = findCapturedCameraLocations(cornerDrawProgram);
    makeCornerObjects();
    return true;
}

void drawGridPixelsFromCorners() {
    const CapturedGridCamera camera = captureGridCamera();
    runGridCapturePass(cornerPassProgram, cornerPassLocations, cornerPassVAO, cornerBuffer,
                       kCorners);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    uploadPixelState();
    glUseProgram(cornerDrawProgram);
    setGridFrameUniforms(cornerDrawLocations);
    glUniform1i(cornerDrawCorners, kCornerDataTextureUnit);
    setCapturedCamera(cornerDrawCamera, camera);
    glUniform1i(cornerDrawLocations.pixelState, PIXEL_STATE_TEXTURE_UNIT);
    glActiveTexture(GL_TEXTURE0 + kCornerDataTextureUnit);
    glBindTexture(GL_TEXTURE_BUFFER, cornerTexture);
    glActiveTexture(GL_TEXTURE0);
    drawGridIndexed();
}

void releaseGridCornerPass() {
    glDeleteProgram(cornerPassProgram);
    glDeleteProgram(cornerDrawProgram);
    glDeleteBuffers(1, &cornerBuffer);
    glDeleteTextures(1, &cornerTexture);
    glDeleteVertexArrays(1, &cornerPassVAO);
    cornerPassProgram = cornerDrawProgram = cornerBuffer = cornerTexture = cornerPassVAO = 0;
}
