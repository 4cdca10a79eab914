// SPDX-License-Identifier: GPL-3.0-or-later
// What the program does when a shader program cannot be built: the cube's and the floor's
// messages, the switch that gives up and leaves the window still, and the maze's exit.
// The driver's own replacement mechanism swaps one stage's source for a broken one: Mesa
// reads <stage>_<sha1 of the source>.glsl from MESA_SHADER_READ_PATH in its place.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/phase.h"
#include "cube/cube.h"
#include "cube/shaders/cube_shaders.h"
#include "cube/shaders/mirror_shaders.h"
#include "tests/support/gl_context.h"
#include "tests/support/process.h"
#include "tests/support/x_window.h"
#include "visualizer/effects/effects.h"
#include "visualizer/shaders/shaders.h"

namespace {

const char* const kBroken = "#version 330 core\nvoid main() { undeclared = 1.0; }\n";
const char* const kWithoutMain = "#version 330 core\nvoid helper() {}\n";

// Read once by the driver, before the first shader: set while the process starts.
const std::string kReplacements = [] {
    char pattern[] = "/tmp/tavorine-shaders-XXXXXX";
    const std::string directory = mkdtemp(pattern) ? pattern : "/tmp";
    setenv("MESA_SHADER_READ_PATH", directory.c_str(), 1);
    return directory;
}();

// While it lives, the driver compiles `replacement` wherever `source` is given for `stage`
// ("VS", "GS" or "FS").
class BrokenStage {
  public:
    BrokenStage(const char* stage, const char* source, const char* replacement) {
        const std::string original = kReplacements + "/original.glsl";
        std::ofstream(original, std::ios::binary) << source;
        const std::string sha1 = shellOutput("sha1sum '" + original + "' | cut -c1-40");
        std::remove(original.c_str());
        path_ = kReplacements + "/" + stage + "_" + sha1.substr(0, 40) + ".glsl";
        std::ofstream(path_, std::ios::binary) << replacement;
    }
    ~BrokenStage() { std::remove(path_.c_str()); }

  private:
    std::string path_;
};

// The text after `message` up to the end of its line: the driver's log.
std::string logAfter(const std::string& output, const std::string& message) {
    const size_t at = output.find(message);
    if (at == std::string::npos) return "";
    const size_t start = at + message.size();
    return output.substr(start, output.find('\n', start) - start);
}

}  // namespace

TEST(FailureExits, CubeAndFloorProgramsReportTheFailingStepWithTheDriversLog) {
    ensureGlContext();
    struct Case {
        const char* stage;
        const char* source;
        const char* replacement;
        const char* message;
    };
    const char* const floorFailed = "Error: Failed to initialize mirror shader\n";
    const Case cases[] = {
        {"VS", vertexShaderSourceRubik, kBroken, "Error: Vertex shader compilation failed: "},
        {"GS", geometryShaderSourceRubik, kBroken, "Error: Geometry shader compilation failed: "},
        {"FS", fragmentShaderSourceRubik, kBroken, "Error: Fragment shader compilation failed: "},
        {"FS", fragmentShaderSourceRubik, kWithoutMain, "Error: Shader program linking failed: "},
        {"VS", mirrorVertexShaderSource, kBroken,
         "Error: Mirror vertex shader compilation failed: "},
        {"FS", mirrorFragmentShaderSource, kBroken,
         "Error: Mirror fragment shader compilation failed: "},
        {"FS", mirrorFragmentShaderSource, kWithoutMain,
         "Error: Mirror shader program linking failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const BrokenStage broken(c.stage, c.source, c.replacement);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(initShadersRubik());
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(logAfter(output, c.message).empty()) << output;
        const bool floor =
            c.source == mirrorVertexShaderSource || c.source == mirrorFragmentShaderSource;
        EXPECT_EQ(output.find(floorFailed) != std::string::npos, floor) << output;
        EXPECT_EQ(output.find("Debug: Shaders created successfully"), std::string::npos);
    }
    glGetError();
}

TEST(FailureExits, TheSwitchGivesUpWhenTheCubeProgramCannotBeBuilt) {
    ensureGlContext();
    const BrokenStage broken("VS", vertexShaderSourceRubik, kBroken);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(switchToCubeDemo());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Transitioning to Rubik's Cube demo\n"), std::string::npos);
    EXPECT_NE(output.find("Error: Vertex shader compilation failed: "), std::string::npos);
    EXPECT_NE(output.find("Failed to initialize Rubik's cube components\n"), std::string::npos);
    EXPECT_EQ(output.find("Starting automatic shuffle sequence"), std::string::npos) << output;
    glGetError();
}

TEST(FailureExits, TheProgramEndsWithCode1WhenTheMazeProgramCannotBeBuilt) {
    struct Case {
        const char* stage;
        const char* source;
        const char* message;
    };
    for (Case c : {Case{"VS", mazeVertexShaderSource, "Maze vertex shader compilation failed: "},
                   {"FS", mazeFragmentShaderSource, "Maze fragment shader compilation failed: "}}) {
        SCOPED_TRACE(c.message);
        const BrokenStage broken(c.stage, c.source, kBroken);
        ProcessOptions options;
        options.env = {"SDL_AUDIODRIVER=dummy"};
        const ProcessResult result =
            runProcess({TAVORINE_BINARY, "/nonexistent/song.mp3"}, 60, options);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.signal, 0) << result.output;
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("Maze shader failed to initialize!\n"), std::string::npos);
        EXPECT_EQ(result.output.find("Controls:"), std::string::npos) << "it went on";
    }
}

// The real program across the switch with a cube program the driver refuses: it says so,
// stops animating, stays open, and still ends cleanly when the window is closed.
TEST(FailureExits, TheProgramStaysOpenAfterAFailedSwitchAndClosesCleanly) {
    const BrokenStage broken("VS", vertexShaderSourceRubik, kBroken);
    ProcessOptions options;
    options.env = {"SDL_AUDIODRIVER=dummy"};
    RunningProcess program({TAVORINE_BINARY, "/nonexistent/song.mp3"}, options);
    ASSERT_TRUE(program.waitForOutput("Failed to initialize Rubik's cube components", 180))
        << program.output();
    shellOutput("sleep 2");  // alive, and no tick left to draw the cube
    EXPECT_EQ(program.output().find("Starting automatic shuffle sequence"), std::string::npos);
    expectCleanEndOnClose(program);
}
