// SPDX-License-Identifier: GPL-3.0-or-later
// GL helpers of the scene tests.

#include "tests/cube/scene_gl.h"

#include "cube/cube.h"

bool buildCubeSceneOnce() {
    // The -1 sentinel means "not tried yet". After the first call the outcome is cached, success
    // or failure alike, so later calls neither redo the set-up nor retry a failed one. The &&
    // chain stops at the first failing step, and the bool stores as 1 or 0.
    static int built = -1;
    if (built < 0) {
        ensureGlContext();
        built = initShadersRubik() && initBuffersRubik() && initMirrorFloor();
    }
    return built == 1;
}

// Attaches an RGBA8 colour and a 24-bit depth renderbuffer to a new framebuffer and leaves it
// bound, with the viewport matched to its size, so draws made while the object lives land here.
OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height) {
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    glViewport(0, 0, width, height);
}

OffscreenTarget::~OffscreenTarget() {
    // The default framebuffer is bound again before deleting, so later drawing goes back to the
    // window.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteFramebuffers(1, &framebuffer_);
}

std::vector<unsigned char> OffscreenTarget::read() const {
    std::vector<unsigned char> rgba(size_t(width_) * height_ * 4);
    // glFinish lets pending draws complete before the read. Alignment 1 keeps rows tightly packed
    // to match the width*height*4 buffer; 2x2 gives 16 bytes.
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}
