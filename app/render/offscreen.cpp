// SPDX-License-Identifier: GPL-3.0-or-later
// An OpenGL context without a display (EGL, Mesa's surfaceless platform), the framebuffer
// object frames are drawn into, and their readback.

#include "app/render/offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>

namespace {

// The context is process-wide. destroyOffscreenContext resets both handles, so it may be created
// again afterwards.
EGLDisplay eglDisplay = EGL_NO_DISPLAY;
EGLContext eglContext = EGL_NO_CONTEXT;

// The error code is shown as hexadecimal padded to four digits, after the name of the call that
// failed.
std::string eglFailure(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

// The extension entry point is looked up at run time; without it there is no surfaceless display.
EGLDisplay openSurfacelessDisplay() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// On failure the globals may be partly set; createOffscreenContext tears them down.
bool createContext(std::string* error) {
    eglDisplay = openSurfacelessDisplay();
    if (eglDisplay == EGL_NO_DISPLAY) {
        *error = "no EGL surfaceless platform (Mesa's EGL is needed)";
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(eglDisplay, &major, &minor)) {
        *error = eglFailure("eglInitialize");
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *error = eglFailure("eglBindAPI(OpenGL)");
        return false;
    }
    // The surface type defaults to windows, which a surfaceless display has none of.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // At most one config is asked for; configs < 1 means none matched the attributes.
    if (!eglChooseConfig(eglDisplay, configAttributes, &config, 1, &configs) || configs < 1) {
        *error = eglFailure("eglChooseConfig");
        return false;
    }
    // No version asked for, as the live window's context: the driver's newest compatibility one.
    eglContext = eglCreateContext(eglDisplay, config, EGL_NO_CONTEXT, nullptr);
    if (eglContext == EGL_NO_CONTEXT) {
        *error = eglFailure("eglCreateContext");
        return false;
    }
    // With no surfaces bound, all drawing must go into a framebuffer object such as
    // createFrameTarget's.
    if (!eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext)) {
        *error = eglFailure("eglMakeCurrent");
        return false;
    }
    return true;
}

}  // namespace

// The order is fixed: GLEW needs a current context, and the version check needs GLEW's loaded
// entry points.
bool createOffscreenContext(std::string* error) {
    if (!createContext(error)) {
        destroyOffscreenContext();
        return false;
    }
    // GLEW loads the GL entry points first and then looks for GLX, which an EGL context
    // does not have: that one failure means the GL part is ready.
    const GLenum status = glewInit();
    if (status != GLEW_OK && status != GLEW_ERROR_NO_GLX_DISPLAY) {
        *error = std::string("GLEW init failed: ") +
                 reinterpret_cast<const char*>(glewGetErrorString(status));
        destroyOffscreenContext();
        return false;
    }
    glGetError();  // GLEW's probing can leave an error flag that is not ours
    // Below 3.3 the context is destroyed again, so nothing is left current.
    if (!GLEW_VERSION_3_3) {
        *error = std::string("OpenGL 3.3 is needed, the driver offers ") +
                 reinterpret_cast<const char*>(glGetString(GL_VERSION));
        destroyOffscreenContext();
        return false;
    }
    return true;
}

// A second call returns at once. The context is released from current before it is destroyed.
void destroyOffscreenContext() {
    if (eglDisplay == EGL_NO_DISPLAY) return;
    eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (eglContext != EGL_NO_CONTEXT) eglDestroyContext(eglDisplay, eglContext);
    eglTerminate(eglDisplay);
    eglContext = EGL_NO_CONTEXT;
    eglDisplay = EGL_NO_DISPLAY;
}

// Colour and depth/stencil are separate renderbuffers on one framebuffer.
bool createFrameTarget(FrameTarget& target, int width, int height, std::string* error) {
    target.width = width;
    target.height = height;
    glGenRenderbuffers(1, &target.colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, target.colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &target.depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, target.depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              target.colourBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              target.depthBuffer);
    // An incomplete framebuffer releases everything made so far, so the target comes back zeroed.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        *error = "the driver cannot draw into a " + std::to_string(width) + "x" +
                 std::to_string(height) + " framebuffer";
        releaseFrameTarget(target);
        return false;
    }
    // Four bytes per RGBA pixel: 1920x1080 needs 8294400 bytes for each of the two buffers.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(width) * height * 4;
    // Two buffers, so that frame k's copy can complete while frame k + 1 is drawn into the
    // framebuffer.
    glGenBuffers(2, target.pixelBuffers);
    for (GLuint buffer : target.pixelBuffers) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        // A null pointer allocates storage without filling it; GL_STREAM_READ marks it as written
        // by GL and read back once.
        glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Told now, not as a frame that cannot be read back.
    if (glGetError() == GL_OUT_OF_MEMORY) {
        *error = "the driver has no memory for " + std::to_string(width) + "x" +
                 std::to_string(height) + " frames";
        releaseFrameTarget(target);
        return false;
    }
    // The framebuffer is left bound, so the phases' draws land in it.
    glViewport(0, 0, width, height);
    return true;
}

void releaseFrameTarget(FrameTarget& target) {
    // Nothing made means possibly no context either: GL's entry points may not be loaded.
    if (target.colourBuffer == 0 && target.framebuffer == 0 && target.pixelBuffers[0] == 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (target.pixelBuffers[0] != 0) glDeleteBuffers(2, target.pixelBuffers);
    if (target.framebuffer != 0) glDeleteFramebuffers(1, &target.framebuffer);
    if (target.colourBuffer != 0) glDeleteRenderbuffers(1, &target.colourBuffer);
    if (target.depthBuffer != 0) glDeleteRenderbuffers(1, &target.depthBuffer);
    // Zeroed, so a second release returns at the check above.
    target = FrameTarget{};
}

void queueFrameReadback(const FrameTarget& target, long frame) {
    // The same buffer mapFramePixels picks for this frame; two frames apart reuse it.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, target.pixelBuffers[frame % 2]);
    // RGBA rows are always multiples of four bytes, so rows are packed with no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // With a pack buffer bound, the null pointer is an offset into it, and the copy can run
    // without waiting.
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

const std::uint8_t* mapFramePixels(const FrameTarget& target, long frame) {
    // The buffer stays bound while mapped; unmapFramePixels unbinds it. Mapping waits for the
    // readback queued into it to finish.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, target.pixelBuffers[frame % 2]);
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(target.width) * target.height * 4;
    return static_cast<const std::uint8_t*>(
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT));
}

void unmapFramePixels() {
    // Must come before that buffer is read into or mapped again.
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}
