// SPDX-License-Identifier: GPL-3.0-or-later
// What a render does to the files around it, and how it answers Ctrl+C and SIGTERM at each
// stage: set-up, the first frames, the closing of the file.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/render_fixture.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"

namespace {

const std::string kBinary = TAVORINE_BINARY;
const std::string kEarlier = "an earlier file\n";

std::string track() {
    return makeMp3("safety_tone.mp3", "sine 220 sine 3000", 2.0, 44100, 2);
}

// Files of `directory` whose names hold ".part": what an unfinished movie is written to.
std::vector<std::string> partFiles(const std::string& directory) {
    std::vector<std::string> found;
    if (DIR* listing = opendir(directory.c_str())) {
        while (dirent* entry = readdir(listing)) {
            if (std::string(entry->d_name).find(".part") != std::string::npos)
                found.push_back(entry->d_name);
        }
        closedir(listing);
    }
    return found;
}

long framesIn(const std::string& path) {
    const std::string frames = probe(path, "v:0")["nb_read_frames"];
    return frames.empty() ? -1 : std::stol(frames);
}

}  // namespace

TEST(RenderOutput, AnExistingFileIsReplacedOnlyWhenAskedAndTheMusicNever) {
    const std::string dir = fixtureDirectory() + "/outputs";
    shellOutput("mkdir -p '" + dir + "'");
    const std::string music = dir + "/music.mkv";  // an MP3 by content
    writeFixture("outputs/music.mkv", readFile(track()));
    const std::string musicBytes = readFile(music);
    shellOutput("ln '" + music + "' '" + dir + "/linked.mkv'");
    writeFixture("outputs/frame_00000.png", kEarlier);
    struct Case {
        std::string out;  // written with kEarlier first unless it is the music
        std::vector<std::string> options;
        int exitCode;
        std::string message;
        bool replaced;  // OUT holds a video afterwards
    };
    const Case cases[] = {
        {dir + "/kept.mp4",
         {},
         1,
         "Error: " + dir + "/kept.mp4 already exists; add --overwrite (-y) to replace it",
         false},
        {dir + "/replaced.mp4", {"--overwrite"}, 0, "Rendered " + dir + "/replaced.mp4", true},
        {dir + "/replaced_y.mkv", {"-y"}, 0, "Rendered " + dir + "/replaced_y.mkv", true},
        {music, {"-y"}, 1, "Error: " + music + " is the music file itself", false},
        {dir + "/linked.mkv", {"-y"}, 1, "is the music file itself", false},
        {dir + "/frame_%05d.png",
         {},
         1,
         "Error: " + dir + "/frame_00000.png already exists; add --overwrite (-y)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const bool isMusic = c.message.find("music file itself") != std::string::npos;
        if (!isMusic && c.out.find('%') == std::string::npos) {
            writeFixture("outputs/" + c.out.substr(dir.size() + 1), kEarlier);
        }
        std::vector<std::string> arguments = {"--render", c.out,       "--size",
                                              "64x64",    "--seconds", "0.2"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(music);
        const ProcessResult result = render(arguments, 120);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        if (c.replaced) {
            EXPECT_GT(framesIn(c.out), 0);
        } else if (!isMusic) {
            const std::string first =
                c.out.find('%') == std::string::npos ? c.out : dir + "/frame_00000.png";
            EXPECT_EQ(readFile(first), kEarlier);
        }
        EXPECT_EQ(readFile(music), musicBytes);
        EXPECT_TRUE(partFiles(dir).empty());
    }
}

TEST(RenderOutput, SignalsAtEachStageGiveTheirOwnOutcome) {
    enum class Stage { SetUp, FirstFrames, Closing, TwiceInFrames, IgnoredByTheParent };
    struct Case {
        const char* name;
        Stage stage;
        int signal;
        int exitCode;         // -1: ended by the signal itself
        std::string message;  // on the program's output
        bool earlierKept;     // the file that was there before is untouched
    };
    const Case cases[] = {
        {"setup_int", Stage::SetUp, SIGINT, 130, "cut short by SIGINT before its first frame",
         true},
        {"setup_term", Stage::SetUp, SIGTERM, 143, "cut short by SIGTERM before its first frame",
         true},
        {"frames_int", Stage::FirstFrames, SIGINT, 130, "Render cut short by SIGINT: ", false},
        {"closing_int", Stage::Closing, SIGINT, 0, "Rendered ", false},
        {"twice_int", Stage::TwiceInFrames, SIGINT, -1, "", true},
        {"ignored_int", Stage::IgnoredByTheParent, SIGINT, 0, "Rendered ", false},
    };
    // A longer track makes set-up (decoding it whole) take a while.
    const std::string longTrack = makeMp3("safety_long.mp3", "sine 220 sine 3000", 60.0, 44100, 2);
    const std::string dir = fixtureDirectory() + "/signals";
    shellOutput("mkdir -p '" + dir + "'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir + "/" + c.name + ".mkv";
        writeFixture("signals/" + std::string(c.name) + ".mkv", kEarlier);
        // Closing a large picture's encoder takes long enough for a signal to land in it.
        const bool large = c.stage == Stage::Closing || c.stage == Stage::TwiceInFrames;
        std::vector<std::string> argv = {
            kBinary,
            "--render",
            out,
            "-y",
            "--size",
            large ? "1280x720" : "160x100",
            "--seconds",
            c.stage == Stage::Closing || c.stage == Stage::IgnoredByTheParent ? "0.6" : "120",
            c.stage == Stage::SetUp ? longTrack : track()};
        if (c.stage == Stage::IgnoredByTheParent) {
            // As a script's background job: the shell ignores Ctrl+C for it.
            argv.insert(argv.begin(), {"sh", "-c", "trap '' INT; exec \"$0\" \"$@\""});
        }
        RunningProcess program(argv, headless());
        switch (c.stage) {
            case Stage::SetUp:
                ASSERT_TRUE(program.waitForOutput("Initializing audio system...", 60));
                kill(program.pid(), c.signal);
                break;
            case Stage::FirstFrames:
            case Stage::IgnoredByTheParent:
                ASSERT_TRUE(program.waitForOutput("Rendering ", 60)) << program.output();
                std::this_thread::sleep_for(std::chrono::seconds(1));
                kill(program.pid(), c.signal);
                break;
            case Stage::Closing:
                // Printed once the last frame is drawn, before the file is finished.
                ASSERT_TRUE(program.waitForOutput("(100.0 %)", 300)) << program.output();
                kill(program.pid(), c.signal);
                break;
            case Stage::TwiceInFrames:
                ASSERT_TRUE(program.waitForOutput("Rendering ", 60)) << program.output();
                std::this_thread::sleep_for(std::chrono::seconds(2));
                kill(program.pid(), c.signal);
                // The second signal must come after the first was handled and before the
                // file is finished: one 50-ms pause can oversleep both on a busy machine, so
                // it keeps coming (a signal to the unreaped process after its end is harmless).
                for (int repeat = 0; repeat < 50; ++repeat) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    kill(program.pid(), c.signal);
                }
                break;
        }
        const ProcessResult result = program.finish(300);
        ASSERT_FALSE(result.timedOut);
        if (c.exitCode < 0) {
            EXPECT_EQ(result.signal, c.signal) << result.output;
        } else {
            EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
            EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        }
        if (c.earlierKept) {
            EXPECT_EQ(readFile(out), kEarlier);
        } else {
            EXPECT_GT(framesIn(out), 0) << "not playable";
        }
        if (c.stage != Stage::TwiceInFrames) {
            EXPECT_TRUE(partFiles(dir).empty());
        }
        shellOutput("rm -f '" + dir + "'/.*.part");
    }
}
