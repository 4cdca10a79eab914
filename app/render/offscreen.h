// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing with no display: an OpenGL context on EGL's surfaceless platform, a framebuffer
// object of the video's size, and frames read back through two pixel-buffer objects.
#pragma once

#include <GL/glew.h>
#include <cstdint>
#include <string>

// Creates the context, makes it current and loads the GL entry points. False with the
// reason in *error.
bool createOffscreenContext(std::string* error);
void destroyOffscreenContext();

struct FrameTarget {
    int width = 0, height = 0;  // pixels
    GLuint framebuffer = 0;
    GLuint colourBuffer = 0, depthBuffer = 0;  // renderbuffers
    GLuint pixelBuffers[2] = {0, 0};           // frame k is read into pixelBuffers[k % 2]
};

// Builds the framebuffer (RGBA8 + depth/stencil) and binds it with a viewport of its size.
bool createFrameTarget(FrameTarget& target, int width, int height, std::string* error);
void releaseFrameTarget(FrameTarget& target);

// Starts copying the bound framebuffer of frame `frame` into its pixel buffer; returns at
// once where the driver can, so the next frame is drawn while the copy completes.
void queueFrameReadback(const FrameTarget& target, long frame);
// Frame `frame`'s pixels (RGBA, rows bottom-up), mapped until unmapFramePixels; null when
// the buffer could not be mapped.
const std::uint8_t* mapFramePixels(const FrameTarget& target, long frame);
void unmapFramePixels();
