// SPDX-License-Identifier: GPL-3.0-or-later
// Render mode as a user runs it: no display, a generated track, the file checked with ffprobe.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/render_fixture.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"

namespace {

// The program's path, fixed at build time; the interruption test starts it itself instead of
// through render(), because it must signal the process while it runs.
const std::string kBinary = TAVORINE_BINARY;

// Per-frame hashes of the decoded video (stream 0) and audio (stream 1) packets.
std::string frameHashes(const std::string& path) {
    // The hashes go to a file beside the video, overwritten on each call by -y, and are read back
    // whole, including ffmpeg's '#' header lines.
    const std::string out = path + ".framemd5";
    shellOutput("ffmpeg -v error -y -i '" + path + "' -f framemd5 '" + out + "'");
    return readFile(out);
}

// Keeps only the lines whose stream index is 0, the video; audio lines start with "1," and header
// lines with '#', so both drop out. rfind(prefix, 0) only tests the start of the line.
std::string videoHashes(const std::string& hashes) {
    std::istringstream lines(hashes);
    std::string video;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("0,", 0) == 0) video += line + "\n";
    }
    return video;
}

TEST(Render, ShortRenderIsH264AndAacOfTheAskedSizeWithOneFramePerTick) {
    struct Case {
        double trackSeconds;
        const char* seconds;  // --seconds, or null for the track's length
        int width, height;
        long frames;
    };
    // With 16 ms ticks the frame count is the length over the tick, rounded: 1.5 s is 93.75 ticks
    // and gives 94 frames, 1.7 s is 106.25 and gives 106, 1.2 s is exactly 75.
    for (const Case c : {Case{2.0, "1.5", 160, 100, 94},       // 93.75 ticks
                         Case{1.0, "1.7", 96, 64, 106},        // longer than the track: it loops
                         Case{1.2, nullptr, 320, 180, 75}}) {  // the track's own length
        const std::string track = makeMp3("tone" + std::to_string(c.trackSeconds) + ".mp3",
                                          "sine 220 sine 3000", c.trackSeconds, 44100, 2);
        // The frame count in the name gives each case a file of its own.
        const std::string out = fixtureDirectory() + "/short" + std::to_string(c.frames) + ".mp4";
        std::vector<std::string> arguments = {
            "--render", out,   "--size", std::to_string(c.width) + "x" + std::to_string(c.height),
            "--fps",    "tick"};
        // Without --seconds, as in the third case, the render's length comes from the track.
        if (c.seconds) arguments.insert(arguments.end(), {"--seconds", c.seconds});
        arguments.push_back(track);
        const ProcessResult result = render(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("Rendered " + out), std::string::npos) << result.output;

        auto video = probe(out, "v:0");
        EXPECT_EQ(video["codec_name"], "h264");
        EXPECT_EQ(video["pix_fmt"], "yuv420p");
        EXPECT_EQ(video["width"], std::to_string(c.width));
        EXPECT_EQ(video["height"], std::to_string(c.height));
        EXPECT_EQ(video["nb_read_frames"], std::to_string(c.frames)) << out;
        auto audio = probe(out, "a:0");
        EXPECT_EQ(audio["codec_name"], "aac");
        ASSERT_FALSE(audio["duration"].empty());
        // The audio is cut to the video's length, frames x kTick, within one AAC frame of 1024
        // samples at 44.1 kHz (about 23 ms); so the 1.0 s track of the second case must have
        // looped to fill 1.7 s.
        EXPECT_NEAR(std::stod(audio["duration"]), c.frames * kTick, 1024.0 / 44100.0) << out;
    }
}

TEST(Render, SameInputAndSeedGiveTheSameFileFrameForFrame) {
    // A pulsing bass: beats, bass effects and their random placement all take part.
    const std::string track = makeMp3("pulse.mp3", "sine 60 tremolo 3 90", 2.5, 44100, 2);
    // Two seconds at the default rate; only the seed changes between calls.
    auto hashesOf = [&](const std::string& name, const std::string& seed) {
        const std::string out = fixtureDirectory() + "/" + name + ".mkv";
        const ProcessResult result =
            render({"--render", out, "--size", "160x100", "--seconds", "2", "--seed", seed, track});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return frameHashes(out);
    };
    const std::string first = hashesOf("first", "11");
    const std::string second = hashesOf("second", "11");
    // More than 125 lines rules out two empty or nearly empty files passing the comparison below.
    ASSERT_GT(std::count(first.begin(), first.end(), '\n'), 125);
    EXPECT_EQ(first, second);
    // The seed reaches the pictures (pixel brightness comes from it), not the sound.
    EXPECT_NE(videoHashes(hashesOf("other", "12")), videoHashes(first));
}

TEST(Render, InterruptionFinishesAPlayableFileAndSaysItWasCutShort) {
    const std::string track = makeMp3("tone2.0.mp3", "sine 220 sine 3000", 2.0, 44100, 2);
    for (int signal : {SIGINT, SIGTERM}) {
        const std::string out = fixtureDirectory() + "/cut" + std::to_string(signal) + ".mp4";
        // 120 s is far beyond the 2 s allowed before the signal, so the render is still running
        // when the signal arrives.
        RunningProcess program(
            {kBinary, "--render", out, "--size", "160x100", "--seconds", "120", track}, headless());
        ASSERT_TRUE(program.waitForOutput("Rendering ", 60)) << program.output();
        // Gives the encoder time to write frames before the signal.
        shellOutput("sleep 2");
        kill(program.pid(), signal);
        const ProcessResult result = program.finish(60);
        EXPECT_FALSE(result.timedOut);
        // The shell's convention of 128 plus the signal number, 130 for SIGINT and 143 for
        // SIGTERM, although the program closed the file itself.
        EXPECT_EQ(result.exitCode, 128 + signal) << result.output;
        EXPECT_NE(result.output.find("cut short"), std::string::npos) << result.output;
        auto video = probe(out, "v:0");
        ASSERT_FALSE(video["nb_read_frames"].empty()) << "not playable";
        const long frames = std::stol(video["nb_read_frames"]);
        EXPECT_GT(frames, 0);
        // 7500 frames is 120 s at 62.5 frames a second, the whole length asked for; fewer shows
        // the render really stopped early.
        EXPECT_LT(frames, 7500);
    }
}

TEST(Render, BadInputGetsAMessageAndAnExitCodeAndLeavesNoFile) {
    const std::string track = makeMp3("tone2.0.mp3", "sine 220 sine 3000", 2.0, 44100, 2);
    const std::string notMusic = writeFixture("notes.mp3", "these are words, not music\n");
    const std::string dir = fixtureDirectory();
    struct Case {
        std::vector<std::string> arguments;  // after --render OUT
        std::string out;
        int exitCode;
        std::vector<std::string> messages;
    };
    // Exit code 2 marks refused arguments, 1 a failure once they were accepted: an unwritable
    // output or music that will not load.
    const Case cases[] = {
        {{"--size", "0x0", track}, dir + "/a.mp4", 2, {"--size"}},
        {{"--size", "12", track}, dir + "/b.mp4", 2, {"--size"}},
        {{"--size", "161x100", track}, dir + "/c.mp4", 2, {"even"}},
        {{"--seconds", "-1", track}, dir + "/d.mp4", 2, {"--seconds"}},
        {{"--crf", "99", track}, dir + "/e.mp4", 2, {"--crf"}},
        {{"--frobnicate", track}, dir + "/f.mp4", 2, {"frobnicate"}},
        {{track}, dir + "/missing/g.mp4", 1, {"Error: cannot write " + dir + "/missing/g.mp4"}},
        {{track}, dir + "/h.avi", 1, {"Error: cannot write " + dir + "/h.avi"}},
        {{"/nonexistent/song.mp3"},
         dir + "/i.mp4",
         1,
         {"Failed to load MP3 file: /nonexistent/song.mp3", "a video needs music"}},
        {{notMusic}, dir + "/j.mp4", 1, {"Failed to load MP3 file: " + notMusic, "needs music"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--render", c.out};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProcessResult result = render(arguments, 60);
        // The output path and the first argument tell the cases apart in a failure message.
        const std::string label = c.out + " " + c.arguments.front();
        // A signal of 0 means the program exited on its own rather than crashing.
        EXPECT_EQ(result.signal, 0) << label;
        EXPECT_EQ(result.exitCode, c.exitCode) << label << "\n" << result.output;
        for (const std::string& message : c.messages) {
            EXPECT_NE(result.output.find(message), std::string::npos) << label << "\n"
                                                                      << result.output;
        }
        // Every failure, in the arguments, at the output or in the music, must leave no output
        // file behind.
        EXPECT_FALSE(exists(c.out)) << label;
    }
}

}  // namespace
