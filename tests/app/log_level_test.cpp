// SPDX-License-Identifier: GPL-3.0-or-later
// --quiet and --verbose through the real program, without a display: which of its lines each
// level shows, on --analyze and on a short render.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/render_fixture.h"
#include "tests/audio/mp3_fixtures.h"

namespace {

// Each case runs the program once through the render fixture, with a limit of 120 seconds, and
// checks that every shown string appears somewhere in the output and that no hidden string does.
TEST(LogLevel, QuietKeepsWarningsAndProgressVerboseAddsDetail) {
    // A WAV under an .mp3 name: it plays, after a warning.
    const std::string track =
        makeFixture("tone.mp3", "sox -n -r 44100 -c 1 -t wav \"$OUT\" synth 2 sine 440 vol 0.5");
    const std::string video = fixtureDirectory() + "/levels.mkv";
    const std::vector<std::string> analyze = {"--analyze", track};
    // The render cases expect 12 frames from these 0.2 seconds in their progress lines.
    const std::vector<std::string> render = {"--render", video,       "-y",  "--size",
                                             "64x36",    "--seconds", "0.2", track};
    // This warning is expected even under --quiet and -q, because the quiet level drops detail but
    // keeps warnings.
    const std::string warning = "Warning: File might not be a WAV: " + track;
    struct Case {
        std::vector<std::string> args;
        std::string level;  // appended to args when not empty
        std::vector<std::string> shown, hidden;
    };
    // The hidden list is empty for the verbose cases, since verbose only adds lines.
    const Case cases[] = {
        {analyze, "", {warning, "Loaded WAV: ", "{\"file\": "}, {"Beats: ", "Stopping MP3 player"}},
        {analyze, "--quiet", {warning, "{\"file\": "}, {"Loaded WAV: ", "Beats: "}},
        {analyze, "-v", {warning, "Loaded WAV: ", "Beats: auto"}, {}},
        {render,
         "",
         {"Tavorine Visualizer", "Rendering 12 frames", "Rendering: 12/12 frames", "Rendered "},
         {"OpenGL offscreen: ", "Frame clock: ", "Shader compile/link status", "Maze VAO: "}},
        {render,
         "-q",
         {warning, "Rendering: 12/12 frames"},
         {"Tavorine Visualizer", "Initializing audio system", "Rendering 12 frames", "Rendered "}},
        {render,
         "--verbose",
         {"Rendered ", "OpenGL offscreen: ", "Frame clock: ",
          "[DEBUG] Shader compile/link status: 1", "Maze VAO: "},
         {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The level goes in front of the command, which gives for example {"-q", "--render",
        // video, ...}.
        if (!c.level.empty()) args.insert(args.begin(), c.level);
        std::string label;
        // The label is used only in failure messages, to name the run.
        for (const std::string& arg : args) label += arg + " ";
        const ProcessResult result = ::render(args, 120);
        // ASSERT stops the test at the first run that fails, since its output checks would tell
        // nothing.
        ASSERT_EQ(result.exitCode, 0) << label << "\n" << result.output;
        for (const std::string& text : c.shown)
            EXPECT_NE(result.output.find(text), std::string::npos)
                << label << " hides " << text << "\n"
                << result.output;
        for (const std::string& text : c.hidden)
            EXPECT_EQ(result.output.find(text), std::string::npos)
                << label << " shows " << text << "\n"
                << result.output;
    }
}

}  // namespace
