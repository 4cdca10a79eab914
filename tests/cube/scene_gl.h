// SPDX-License-Identifier: GPL-3.0-or-later
// GL helpers of the scene tests: the cube scene built once per process, an offscreen target.
#pragma once

#include <GL/glew.h>
#include <vector>

#include "tests/support/gl_context.h"

// Context, both programs, the piece mesh and the floor; false when a set-up step failed.
bool buildCubeSceneOnce();

// An RGBA8 colour target with depth, bound for drawing while it lives.
class OffscreenTarget {
  public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    // RGBA bytes, bottom row first.
    std::vector<unsigned char> read() const;
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_, height_;
    GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
};
