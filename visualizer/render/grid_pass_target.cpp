// SPDX-License-Identifier: GPL-3.0-or-later
// Float render targets of the grid's fragment passes: llvmpipe shades vertices on the
// submitting thread only but fragments on every core, so per-vertex work done as one
// fragment per vertex into a float texture runs in parallel.

#include <GL/glew.h>
#include <string>

#include "visualizer/render/grid_fast_paths.h"

namespace {

// Picks the pixel layout from the sized format: GL_RGBA32F takes GL_RGBA, GL_RG32F takes GL_RG,
// and any other format takes GL_RED. No data is uploaded (nullptr); the pass fills the texels.
GLuint makeTexture(int width, int height, GLenum format) {
    const GLenum layout = format == GL_RGBA32F ? GL_RGBA : format == GL_RG32F ? GL_RG : GL_RED;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, layout, GL_FLOAT, nullptr);
    // Nearest filtering on both sides is needed because the default minifying filter expects
    // mipmaps. Without them a texture with that filter is incomplete, and reads from it do not
    // return the stored texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);  // no mipmaps
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace

bool makeGridPassTarget(GridPassTarget& target, int width, int height, GLenum firstFormat,
                        GLenum secondFormat, std::string& log) {
    // The size is kept so that runGridFragmentPass sets a viewport of one fragment per texel, for
    // example 1024 x 250 for the vertex pass.
    target.width = width;
    target.height = height;
    const int count = secondFormat == GL_NONE ? 1 : 2;
    target.textures[0] = makeTexture(width, height, firstFormat);
    if (count == 2) target.textures[1] = makeTexture(width, height, secondFormat);
    // The caller's draw framebuffer is saved and put back below, so building a target mid-setup
    // does not change where later draws go.
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.textures[0],
                           0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, target.textures[1],
                           0);
    // Fragment outputs 0 and 1 go to the two attachments. A single-texture target passes texture
    // name 0 for attachment 1.
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, buffers);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // The vertex array is made whether or not the framebuffer is complete, so a failed build
    // leaves a full set of names for releaseGridPassTarget to delete.
    glGenVertexArrays(1, &target.vao);
    // The log is written only when the framebuffer is incomplete; on success it is left as it was.
    if (!complete) log = "float render target incomplete";
    return complete;
}

void releaseGridPassTarget(GridPassTarget& target) {
    glDeleteFramebuffers(1, &target.framebuffer);
    glDeleteTextures(2, target.textures);  // a zero name is skipped
    glDeleteVertexArrays(1, &target.vao);
    // Resetting to the defaults zeroes every name and the size, so a second release only passes
    // zero names to GL.
    target = GridPassTarget{};
}

void runGridFragmentPass(const GridPassTarget& target) {
    GLint framebuffer = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The draw framebuffer, viewport and depth-test flag are all read before anything changes, so
    // the frame's own state comes back after the pass.
    const bool depthTest = glIsEnabled(GL_DEPTH_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    // Depth testing is turned off, so every covering fragment writes its texel whatever depth
    // state the frame had.
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(target.vao);
    // Three vertices with no attributes make the one triangle that the pass's vertex stage builds
    // from gl_VertexID.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    if (depthTest) glEnable(GL_DEPTH_TEST);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
}

void bindGridPassTextures(const GridPassTarget& target, GLuint firstUnit) {
    // The loop stops at the first zero name, so a single-texture target binds only `firstUnit`.
    for (GLuint i = 0; i < 2 && target.textures[i] != 0; ++i) {
        glActiveTexture(GL_TEXTURE0 + firstUnit + i);
        glBindTexture(GL_TEXTURE_2D, target.textures[i]);
    }
    // Unit 0 is made active again, so later glBindTexture calls by other code do not replace a
    // pass texture.
    glActiveTexture(GL_TEXTURE0);
}
