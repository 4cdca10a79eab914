// SPDX-License-Identifier: GPL-3.0-or-later
// A real GL context for tests: one hidden toolkit window per test process.
#pragma once

#include <GL/glew.h>
#include <initializer_list>
#include <vector>

// Creates the window and loads GL entry points on first use; later calls do nothing.
// Fails the calling test (ASSERT-style) when no display is reachable.
void ensureGlContext(int width = 800, int height = 500);

// Reads the back buffer's RGB pixels, bottom row first.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(y * width + x) * 3]; }
};
RgbImage readFramebuffer(int width, int height);

// Compiles and links a test program from two stages (reporting any failure with the driver's
// log as a test failure), capturing `varyings` interleaved by transform feedback if given.
// The stage objects are released; the program is the caller's.
GLuint buildTestProgram(const char* vertexSource, const char* fragmentSource,
                        std::initializer_list<const char*> varyings = {});
