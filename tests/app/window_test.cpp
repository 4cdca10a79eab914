// SPDX-License-Identifier: GPL-3.0-or-later
// The real program in a window: its size, resizing, and F11 to full screen and back.

#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "tests/support/process.h"
#include "tests/support/x_window.h"

namespace {

const std::string kArtifacts = std::string(TAVORINE_SOURCE_DIR) + "/test-artifacts";

// Where the lit part of the picture lies, in window heights from the window's centre. With
// the viewport and the projection following the window, every size shows the same numbers;
// a stale viewport shifts the picture, a stale projection stretches it sideways.
struct Layout {
    double meanX = 0, meanY = 0, spreadX = 0, spreadY = 0;
    double lit = 0;  // share of lit pixels
};

Layout layoutOf(const GreyImage& image) {
    constexpr int kLit = 24;  // grey level above the black background
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.level[static_cast<size_t>(y) * image.width + x] <= kLit) continue;
            const double u = (x - image.width / 2.0) / image.height;
            const double v = (y - image.height / 2.0) / image.height;
            n += 1, sx += u, sy += v, sxx += u * u, syy += v * v;
        }
    }
    Layout layout;
    if (n == 0) return layout;
    layout.meanX = sx / n, layout.meanY = sy / n;
    layout.spreadX = std::sqrt(sxx / n - layout.meanX * layout.meanX);
    layout.spreadY = std::sqrt(syy / n - layout.meanY * layout.meanY);
    layout.lit = n / (static_cast<double>(image.width) * image.height);
    return layout;
}

bool sameLayout(const Layout& a, const Layout& b) {
    auto near = [](double p, double q) { return std::abs(p / q - 1.0) < 0.15; };
    return b.lit > 0.01 && std::abs(a.meanX - b.meanX) < 0.05 &&
           std::abs(a.meanY - b.meanY) < 0.05 && near(a.spreadX, b.spreadX) &&
           near(a.spreadY, b.spreadY);
}

std::string describe(const Layout& l) {
    return "mean (" + std::to_string(l.meanX) + ", " + std::to_string(l.meanY) + ") spread (" +
           std::to_string(l.spreadX) + ", " + std::to_string(l.spreadY) + ") lit " +
           std::to_string(l.lit);
}

// The window's picture, kept as test-artifacts/<name>.png for a person to look at.
Layout lookAt(const std::string& window, const std::string& name) {
    const std::string picture = kArtifacts + "/" + name;
    const Layout layout = layoutOf(grabWindow(window, picture + ".pgm"));
    shellOutput("convert '" + picture + ".pgm' '" + picture + ".png' && rm '" + picture + ".pgm'");
    return layout;
}

// Waits until the window has `size` and shows `reference`'s layout (a frame or two may still
// be drawn for the old size).
::testing::AssertionResult showsLayout(const std::string& window, std::pair<int, int> size,
                                       const Layout& reference, const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::pair<int, int> seen;
    Layout layout;
    do {
        seen = windowSize(window);
        layout = lookAt(window, name);
        if (seen == size && sameLayout(reference, layout)) return ::testing::AssertionSuccess();
    } while (std::chrono::steady_clock::now() < deadline);
    return ::testing::AssertionFailure()
           << name << ": window " << seen.first << "x" << seen.second << ", wanted " << size.first
           << "x" << size.second << "; layout " << describe(layout) << ", reference "
           << describe(reference);
}

}  // namespace

// The rain-in keeps its shape for the first seconds (the camera first moves at 10 s), so one
// reference layout serves every size.
TEST(Window, OpensAtItsSizeFollowsResizesAndF11TogglesFullScreen) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    shellOutput("mkdir -p '" + kArtifacts + "'");
    ProcessOptions options;
    options.env = {"SDL_AUDIODRIVER=dummy"};
    RunningProcess program({TAVORINE_BINARY, "/nonexistent/song.mp3", "--windowed", "640x400"},
                           options);
    ASSERT_TRUE(program.waitForOutput("ESC   - Exit", 30)) << program.output();
    const std::string window = findProgramWindow(program.pid(), "Tavorine", 10);
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(windowSize(window), std::make_pair(640, 400));

    Layout reference;
    for (int look = 0; look < 40 && reference.lit < 0.02; ++look) {
        reference = lookAt(window, "window_640x400");
    }
    ASSERT_GT(reference.lit, 0.02) << "nothing drawn: " << describe(reference);

    shellOutput("xdotool windowsize " + window + " 800 500");
    EXPECT_TRUE(showsLayout(window, {800, 500}, reference, "window_800x500"));
    shellOutput("xdotool windowsize " + window + " 1000 400");  // wider: the projection too
    EXPECT_TRUE(showsLayout(window, {1000, 400}, reference, "window_1000x400"));
    pressKey(window, "F11");
    EXPECT_TRUE(showsLayout(window, screenSize(), reference, "window_full_screen"));
    pressKey(window, "F11");
    EXPECT_TRUE(showsLayout(window, {1000, 400}, reference, "window_back_from_full_screen"));

    pressKey(window, "Escape");
    const ProcessResult result = program.finish(20);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.find("OpenGL error"), std::string::npos) << result.output;
}
