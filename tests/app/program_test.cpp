// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under Xvfb: start-up messages, its window, and how it ends.

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/process.h"
#include "tests/support/x_window.h"

namespace {

// The program under test; every test starts this binary directly, with no shell in between.
const std::string kBinary = TAVORINE_BINARY;

TEST(Program, OpensAFullScreenWindowTitledTavorineAndQuitsOnEscape) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    // The song path does not exist, so audio set-up fails and the program must carry on without
    // audio, as the lines checked below show.
    RunningProcess program({kBinary, "/nonexistent/song.mp3"});
    // Waiting for the last control line means the start-up messages checked below have all been
    // printed.
    ASSERT_TRUE(program.waitForOutput("ESC   - Exit", 30)) << program.output();
    const std::string output = program.output();
    // rfind at position 0 matches only a prefix, so the banner must open the output; the rule
    // under the title is 39 '=' characters.
    EXPECT_EQ(output.rfind("🎵 Tavorine Visualizer\n" + std::string(39, '=') + "\n", 0), 0u)
        << output;
    EXPECT_NE(output.find("MP3 file specified: /nonexistent/song.mp3\n"), std::string::npos);
    EXPECT_NE(output.find("Initializing audio system...\n"), std::string::npos);
    EXPECT_NE(output.find("Audio initialization failed, continuing without audio\n"),
              std::string::npos);
    EXPECT_NE(output.find("\nControls:\n  SPACE - Play/Pause audio\n"), std::string::npos);

    const std::string window = findProgramWindow(program.pid(), "Tavorine", 10);
    ASSERT_FALSE(window.empty()) << "no window titled Tavorine";
    shellOutput("sleep 1");  // full screen is applied once the window is mapped
    EXPECT_EQ(windowSize(window), screenSize());

    // --sync waits until the window has focus, so the Escape key goes to the program and not to
    // another window.
    shellOutput("xdotool windowfocus --sync " + window + " key Escape");
    ProcessResult result = program.finish(20);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("ESC pressed - exiting program"), std::string::npos);
}

TEST(Program, WithoutArgumentPlaysTheTrackBesideTheProgramWhateverTheCurrentDirectory) {
    // Run from /tmp, away from the build folder, so only the program's own location can lead it to
    // the track.
    RunningProcess program({kBinary}, {{}, {}, "/tmp"});
    ASSERT_TRUE(program.waitForOutput("ESC   - Exit", 30)) << program.output();
    // canonical resolves links and dots to match the absolute path the program prints; it throws
    // if the track is absent.
    const std::string track =
        std::filesystem::canonical(std::string(TAVORINE_BUILD_DIR) + "/velquor.mp3").string();
    EXPECT_NE(program.output().find("No MP3 file specified, trying default: " + track + "\n"),
              std::string::npos)
        << program.output();
    EXPECT_NE(program.output().find("Loaded MP3: " + track), std::string::npos);
}

TEST(Program, WithoutADisplayExitsWithOneClearLineAndCode1) {
    // Two ways to lack a display: DISPLAY unset (the empty string), and DISPLAY naming a display
    // number that has no server.
    for (const char* display : {"", ":99999"}) {
        ProcessOptions options;
        if (*display) {
            options.env = {std::string("DISPLAY=") + display};
        } else {
            options.unsetEnv = {"DISPLAY"};
        }
        ProcessResult result = runProcess({kBinary, "song.mp3"}, 20, options);
        EXPECT_FALSE(result.timedOut);
        // A non-zero signal means the process was killed, for instance by a crash, instead of
        // exiting on its own with code 1.
        EXPECT_EQ(result.signal, 0) << "no crash or core dump";
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find("Error: "), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("display"), std::string::npos) << result.output;
    }
}

TEST(Program, ClosingTheWindowEndsTheProgramThroughItsSecondPath) {
    RunningProcess program({kBinary, "/nonexistent/song.mp3"});
    ASSERT_TRUE(program.waitForOutput("ESC   - Exit", 30)) << program.output();
    const std::string window = findProgramWindow(program.pid(), "Tavorine", 10);
    ASSERT_FALSE(window.empty());
    // Closing the window replaces the Escape key, so the program has to end through its
    // close-request path.
    ASSERT_TRUE(requestWindowClose(window));
    ProcessResult result = program.finish(20);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Rubik's Cube Program start\n"), std::string::npos)
        << result.output;
}

}  // namespace
