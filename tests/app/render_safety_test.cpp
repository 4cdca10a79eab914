// SPDX-License-Identifier: GPL-3.0-or-later
// What a render does to the files around it, and how it answers Ctrl+C and SIGTERM at each
// stage: set-up, the first frames, the closing of the file.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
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

long framesIn(const std::string& path) {
    const std::string frames = probe(path, "v:0")["nb_read_frames"];
    return frames.empty() ? -1 : std::stol(frames);
}

// A fresh, empty directory of the fixtures for one case.
std::string caseDirectory(const std::string& name) {
    const std::string dir = fixtureDirectory() + "/" + name;
    shellOutput("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
    return dir;
}

// Runs the program under a shell prelude that ends by running "$@" (limits, a private
// mount); "" runs it directly.
std::vector<std::string> underPrelude(const std::string& prelude, std::vector<std::string> argv) {
    if (prelude.empty()) return argv;
    argv.insert(argv.begin(), {"bash", "-c", prelude, "bash"});
    return argv;
}

// The prelude for which `directory` (relative to where the program runs) cannot be written
// into: its permissions, or for root, whom permissions do not stop, a read-only bind mount in
// a mount namespace of its own.
std::string readOnlyPrelude(const std::string& caseDir, const std::string& directory) {
    shellOutput("chmod 555 '" + caseDir + "/" + directory + "'");
    if (geteuid() != 0) return "";
    return "exec unshare -m bash -c 'mount --bind " + directory + " " + directory +
           " && mount -o remount,bind,ro " + directory + " && exec \"$@\"' bash \"$@\"";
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
        shellOutput("rm -f '" + dir + "'/.*.part");  // so that one row's leftover fails it alone
    }
}

TEST(RenderOutput, SignalsAtEachStageGiveTheirOwnOutcome) {
    enum class Stage { SetUp, RunningUp, FirstFrames, Closing, TwiceInFrames, IgnoredByTheParent };
    struct Case {
        const char* name;
        Stage stage;
        int signal;
        int exitCode;         // -1: ended by the signal itself
        std::string message;  // on the program's output
        bool earlierKept;     // the file that was there before is untouched
        bool quiet = false;   // run with -q, which must still show the message
    };
    const Case cases[] = {
        {"setup_int", Stage::SetUp, SIGINT, 130, "cut short by SIGINT before its first frame",
         true},
        {"setup_term", Stage::SetUp, SIGTERM, 143, "cut short by SIGTERM before its first frame",
         true},
        {"setup_hup", Stage::SetUp, SIGHUP, 129, "cut short by SIGHUP before its first frame",
         true},
        // A day of demo time to run through before the first frame: minutes, unless stopped.
        {"running_up_int", Stage::RunningUp, SIGINT, 130,
         "cut short by SIGINT before its first frame", true},
        {"frames_int", Stage::FirstFrames, SIGINT, 130, "Render cut short by SIGINT: ", false},
        {"frames_hup", Stage::FirstFrames, SIGHUP, 129, "Render cut short by SIGHUP: ", false},
        {"frames_int_quiet", Stage::FirstFrames, SIGINT, 130, "Render cut short by SIGINT: ", false,
         true},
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
            "--start",
            c.stage == Stage::RunningUp ? "86400" : "0",
            c.stage == Stage::SetUp ? longTrack : track()};
        if (c.quiet) argv.insert(argv.begin() + 1, "-q");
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
            case Stage::RunningUp:
                ASSERT_TRUE(program.waitForOutput("Running up to 86400.0 s: ", 60))
                    << program.output();
                kill(program.pid(), c.signal);
                break;
            case Stage::FirstFrames:
            case Stage::IgnoredByTheParent:
                // -q hides the start line; the progress line shows at every level.
                ASSERT_TRUE(program.waitForOutput(c.quiet ? "Rendering: " : "Rendering ", 60))
                    << program.output();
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
        EXPECT_TRUE(partFiles(dir).empty());
    }
}

TEST(RenderOutput, WhatIsAtOutDecidesTheOutcome) {
    const std::string longName = std::string(246, 'a') + ".mp4";  // the longest part name is 255
    struct Case {
        const char* name;    // also its directory, where the program runs
        std::string before;  // shell lines that set the directory up
        std::string out;
        std::vector<std::string> options;
        int exitCode;
        std::string message;  // on the program's output; "" when it has none to look for
        bool beforeAnyWork;   // refused before the music is loaded
        std::string after;    // a shell test of the directory afterwards
        std::string prelude;  // runs before the program: limits; "" for none
        bool closedOutput = false;
    };
    const Case cases[] = {
        {"directory",
         "mkdir out.mp4",
         "out.mp4",
         {"-y"},
         1,
         "'out.mp4' is a directory",
         true,
         "test -d out.mp4 && test -z \"$(ls -A out.mp4)\"",
         ""},
        {"read_only",
         "mkdir ro",
         "ro/out.mp4",
         {},
         1,
         "'ro' is not writable",
         true,
         "test -z \"$(ls -A ro)\"",
         "read-only"},
        {"dangling_link",
         "ln -s nowhere/x.mp4 out.mp4",
         "out.mp4",
         {"-y"},
         1,
         "'out.mp4' is a symbolic link to nothing",
         true,
         "test -L out.mp4 && test ! -e nowhere",
         ""},
        {"png_hole",
         "for i in 1 2 3 4 5; do echo old > f_0000$i.png; done",
         "f_%05d.png",
         {},
         1,
         "Error: f_00001.png already exists",
         true,
         "test ! -e f_00000.png && test \"$(cat f_00001.png f_00005.png)\" = \"$(printf "
         "'old\\nold')\"",
         ""},
        {"png_beyond_the_render",
         "echo old > f_00006.png",
         "f_%05d.png",
         {},
         0,
         "Rendered ",
         false,
         "test \"$(cat f_00006.png)\" = old && test $(ls | wc -l) = 7",
         ""},
        {"png_shorter_y",
         "i=0; while [ $i -lt 30 ]; do echo old > $(printf f_%05d.png $i); i=$((i+1)); done",
         "f_%05d.png",
         {"-y"},
         0,
         "Removed 24 frames of an earlier sequence",
         false,
         "test $(ls | wc -l) = 6 && test -s f_00005.png && ! grep -q old f_*.png",
         ""},
        {"mode_kept_y",
         "echo old > out.mp4 && chmod 600 out.mp4",
         "out.mp4",
         {"-y"},
         0,
         "Rendered out.mp4",
         false,
         "test $(stat -c %a out.mp4) = 600 && test $(stat -c %s out.mp4) -gt 1000",
         ""},
        // A new movie gets the mode any new file would: 0666 less the umask.
        {"mode_new_umask_022",
         "",
         "out.mp4",
         {},
         0,
         "Rendered out.mp4",
         false,
         "test $(stat -c %a out.mp4) = 644",
         "umask 022 && exec \"$@\""},
        {"mode_new_umask_027",
         "",
         "out.mkv",
         {},
         0,
         "Rendered out.mkv",
         false,
         "test $(stat -c %a out.mkv) = 640",
         "umask 027 && exec \"$@\""},
        {"through_link_y",
         "mkdir real && echo old > real/target.mp4 && ln -s real/target.mp4 out.mp4",
         "out.mp4",
         {"-y"},
         0,
         "Rendered out.mp4",
         false,
         "test -L out.mp4 && test $(stat -c %s real/target.mp4) -gt 1000 && test $(ls | wc -l) = 2",
         ""},
        {"long_name",
         "",
         longName,
         {},
         0,
         "Rendered " + longName,
         false,
         "test $(stat -c %s " + longName + ") -gt 1000",
         ""},
        {"closed_output",
         "",
         "out.mkv",
         {},
         0,
         "",
         false,
         "test $(stat -c %s out.mkv) -gt 1000",
         "",
         true},
        // Writes past the file size limit fail as on a full disk.
        {"full_disk_png",
         "",
         "f_%05d.png",
         {"--size", "320x200"},
         1,
         "File too large",
         false,
         "test -z \"$(ls -A)\"",
         "ulimit -f 1 && trap '' XFSZ && exec \"$@\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = caseDirectory(std::string("outcomes/") + c.name);
        if (!c.before.empty()) shellOutput("cd '" + dir + "' && " + c.before);
        std::vector<std::string> argv = {kBinary, "--render", c.out, "--seconds", "0.1"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        if (std::find(c.options.begin(), c.options.end(), "--size") == c.options.end())
            argv.insert(argv.end(), {"--size", "64x40"});
        argv.push_back(track());
        const std::string prelude =
            c.prelude == "read-only" ? readOnlyPrelude(dir, "ro") : c.prelude;
        ProcessOptions options = headless();
        options.workingDirectory = dir;
        options.outputToClosedPipe = c.closedOutput;
        const ProcessResult result = runProcess(underPrelude(prelude, argv), 120, options);
        shellOutput("chmod -R u+w '" + dir + "'");
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        if (c.beforeAnyWork) {
            EXPECT_EQ(result.output.find("Initializing audio system"), std::string::npos)
                << result.output;
        }
        int afterCode = 0;
        shellOutput("cd '" + dir + "' && " + c.after, &afterCode);
        EXPECT_EQ(afterCode, 0) << c.after << "\n" << shellOutput("ls -la '" + dir + "'");
        EXPECT_EQ(shellOutput("find '" + dir + "' -name '*.part' -o -name '*.tmp'"), "");
    }
}

TEST(RenderOutput, ARenderFinishedSecondLeavesTheFirstItsName) {
    const std::string dir = caseDirectory("second_render");
    const std::string out = dir + "/same.mkv";
    RunningProcess first(
        {kBinary, "--render", out, "--size", "64x40", "--seconds", "120", "--seed", "1", track()},
        headless());
    ASSERT_TRUE(first.waitForOutput("Rendering ", 60)) << first.output();
    const ProcessResult second =
        render({"--render", out, "--size", "64x40", "--seconds", "0.2", "--seed", "2", track()});
    ASSERT_EQ(second.exitCode, 0) << second.output;
    // The first finishes its file only now, when the name is taken.
    kill(first.pid(), SIGINT);
    const ProcessResult result = first.finish(300);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("appeared while this render ran and is left as it is"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(framesIn(out), 12);
    const std::vector<std::string> kept = partFiles(dir);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(result.output.find(kept[0]), std::string::npos) << result.output;
    // However far a busy machine let it get, what it rendered stays playable.
    EXPECT_GT(framesIn(dir + "/" + kept[0]), 0) << "the first render's work is kept";
}
