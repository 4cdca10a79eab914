// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: values land where the program reads them, and every misuse is a usage error.

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

#include "app/options/command_line.h"

namespace {

// Parses `args` (without the program name); returns parseCommandLine's verdict.
int parse(std::vector<std::string> args, CommandLine& out) {
    // parseCommandLine reads argv as the real program gets it, so the program name goes in front;
    // `args` is this function's own copy and is not resized after this point, so the char pointers
    // taken below stay valid for the whole call.
    args.insert(args.begin(), "tavorine");
    std::vector<char*> argv;
    // std::string::data() gives a writable char* here, which matches the char** parameter without
    // a cast; the pointers are collected only after the insert so none refers to storage the
    // insert moved.
    for (std::string& a : args) argv.push_back(a.data());
    // The trailing nullptr mirrors the null entry that ends a real argv, but the count passed
    // below leaves it out: for {"song.mp3"} argc is 2, not 3.
    argv.push_back(nullptr);
    return parseCommandLine(static_cast<int>(args.size()), argv.data(), out);
}

// A verdict of -1 means the run goes on with the parsed values; 0 and kUsageExitCode, seen further
// down, are exit codes for runs that end at once.
TEST(CommandLine, PlainRunsKeepTheirMeaning) {
    CommandLine none;
    // With no arguments at all the parse still succeeds, and every mode flag stays off, so a bare
    // run is the default live window.
    EXPECT_EQ(parse({}, none), -1);
    EXPECT_TRUE(none.musicPath.empty());
    EXPECT_TRUE(none.renderPath.empty());
    EXPECT_FALSE(none.capture || none.windowed || none.listDevices || none.hasSeed);

    CommandLine file;
    EXPECT_EQ(parse({"song.mp3"}, file), -1);
    EXPECT_EQ(file.musicPath, "song.mp3");
}

// Every render setting is given a non-default value here, so a value that landed in the wrong
// field, or was left at its default, would show up.
TEST(CommandLine, RenderOptionsAreRead) {
    CommandLine c;
    ASSERT_EQ(parse({"--render", "out.mkv", "--size", "160x100", "--seconds", "2.5", "--crf", "0",
                     "--seed", "7", "song.flac"},
                    c),
              -1);
    EXPECT_EQ(c.renderPath, "out.mkv");
    EXPECT_EQ(c.width, 160);
    EXPECT_EQ(c.height, 100);
    EXPECT_TRUE(c.hasSeconds);
    EXPECT_DOUBLE_EQ(c.seconds, 2.5);
    EXPECT_EQ(c.crf, 0);
    EXPECT_TRUE(c.hasSeed);
    EXPECT_EQ(c.seed, 7u);
    EXPECT_EQ(c.musicPath, "song.flac");

    // 86400 seconds and a side of 8192 are the largest values accepted, and -y is the short form
    // that sets overwrite.
    CommandLine longest;
    ASSERT_EQ(
        parse({"--render", "out.mp4", "--seconds", "86400", "--size", "8192x8", "-y"}, longest),
        -1);
    EXPECT_DOUBLE_EQ(longest.seconds, 86400.0);
    EXPECT_EQ(longest.width, 8192);
    EXPECT_TRUE(longest.overwrite);

    // Only --render is given, so these are the defaults the render falls back to: 1280x720, crf
    // 18, no length limit and kDefaultRenderSeed.
    CommandLine defaults;
    ASSERT_EQ(parse({"--render", "out.mp4"}, defaults), -1);
    EXPECT_FALSE(defaults.overwrite);
    EXPECT_EQ(defaults.width, 1280);
    EXPECT_EQ(defaults.height, 720);
    EXPECT_EQ(defaults.crf, 18);
    EXPECT_FALSE(defaults.hasSeconds);
    EXPECT_EQ(defaults.seed, kDefaultRenderSeed);

    // Paired with the misuse cases 8193x100 and crf 99, this fixes both ends of the limits: 8192
    // and 51 pass, one more fails.
    CommandLine largest;  // the top of each range is allowed
    ASSERT_EQ(parse({"--render", "out.mp4", "--size", "8192x8192", "--crf", "51"}, largest), -1);
    EXPECT_EQ(largest.width, 8192);
    EXPECT_EQ(largest.height, 8192);
    EXPECT_EQ(largest.crf, 51);
}

// Both --capture and --windowed work with or without a value after them; the window keeps the same
// 1280x720 default as a render when no size is given.
TEST(CommandLine, OptionalValuesMayBeLeftOut) {
    struct Case {
        std::vector<std::string> args;
        bool capture;
        std::string device;
        bool windowed;
        int width, height;
    };
    // The last case shows a size after --windowed is taken as the size while a following file name
    // still becomes the music file; the odd sides 641x401 pass here, unlike under --size.
    for (const Case& c :
         {Case{{"--capture"}, true, "", false, 1280, 720},
          Case{{"--capture", "Monitor of Speakers"}, true, "Monitor of Speakers", false, 1280, 720},
          Case{{"--windowed"}, false, "", true, 1280, 720},
          Case{{"--windowed", "640x400"}, false, "", true, 640, 400},
          Case{{"--windowed", "641x401", "song.mp3"}, false, "", true, 641, 401}}) {
        CommandLine out;
        ASSERT_EQ(parse(c.args, out), -1) << c.args[0];
        EXPECT_EQ(out.capture, c.capture) << c.args[0];
        EXPECT_EQ(out.captureDevice, c.device) << c.args[0];
        EXPECT_EQ(out.windowed, c.windowed) << c.args[0];
        EXPECT_EQ(out.windowWidth, c.width) << c.args[0];
        EXPECT_EQ(out.windowHeight, c.height) << c.args[0];
    }
}

// hasGain is kept apart from gainDb so that an explicit "--gain 0" can be told from no --gain at
// all, as the last two cases check.
TEST(CommandLine, SensitivityOptionsAreRead) {
    struct Case {
        std::vector<std::string> args;
        bool autoGain, hasGain;
        double gainDb;
    };
    // -60 and 60 are the ends of the allowed range; the misuse cases reject 60.5 and -61 just past
    // them.
    for (const Case& c : {Case{{"song.mp3"}, false, false, 0.0},
                          Case{{"--auto-gain", "song.mp3"}, true, false, 0.0},
                          Case{{"--gain", "-60"}, false, true, -60.0},
                          Case{{"--capture", "--gain", "60"}, false, true, 60.0},
                          Case{{"--capture", "--gain", "0"}, false, true, 0.0}}) {
        CommandLine out;
        ASSERT_EQ(parse(c.args, out), -1) << c.args[0];
        EXPECT_EQ(out.autoGain, c.autoGain) << c.args[0];
        EXPECT_EQ(out.hasGain, c.hasGain) << c.args[0];
        EXPECT_DOUBLE_EQ(out.gainDb, c.gainDb) << c.args[0];
    }
}

// energyBeats and liveBeats are two separate flags, and "--beats auto" leaves both false, the same
// as giving no --beats.
TEST(CommandLine, BeatOptionsAreRead) {
    struct Case {
        std::vector<std::string> args;
        bool energy, live;
        double offsetMs;
        std::string analyze;
    };
    // The cases cover --av-offset written with "=", the ends of its -1000 to 1000 ms range, and
    // --analyze taking its FILE from right after it, from a later position, or from a file named
    // before it.
    for (const Case& c :
         {Case{{}, false, false, 0.0, ""}, Case{{"--beats", "energy"}, true, false, 0.0, ""},
          Case{{"--beats", "live", "song.mp3"}, false, true, 0.0, ""},
          Case{{"--capture", "--beats", "live"}, false, true, 0.0, ""},
          Case{{"--beats", "auto", "--av-offset", "-1000"}, false, false, -1000.0, ""},
          Case{{"--av-offset", "1000", "song.mp3"}, false, false, 1000.0, ""},
          Case{{"--av-offset=-12.5"}, false, false, -12.5, ""},
          Case{{"--analyze", "a b.flac", "--beats", "energy"}, true, false, 0.0, "a b.flac"},
          Case{{"--analyze", "--beats", "energy", "a.mp3"}, true, false, 0.0, "a.mp3"},
          Case{{"a.mp3", "--analyze"}, false, false, 0.0, "a.mp3"},
          Case{{"--capture", "--beats", "energy"}, true, false, 0.0, ""}}) {
        CommandLine out;
        // PrintToString shows the whole argument list on failure, since several cases share their
        // first word.
        ASSERT_EQ(parse(c.args, out), -1) << testing::PrintToString(c.args);
        EXPECT_EQ(out.energyBeats, c.energy) << testing::PrintToString(c.args);
        EXPECT_EQ(out.liveBeats, c.live) << testing::PrintToString(c.args);
        EXPECT_DOUBLE_EQ(out.avOffsetMs, c.offsetMs) << testing::PrintToString(c.args);
        EXPECT_EQ(out.analyzePath, c.analyze) << testing::PrintToString(c.args);
    }
}

// Each case must fail with kUsageExitCode and name its reason on stderr, including the 32-bit
// wraparound sizes such as 4294967298x100, which must not be read back as small sides.
TEST(CommandLine, MisuseIsAUsageErrorThatSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        std::string why;  // part of the message on stderr
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "--bogus"},
        {{"--render", "a.mp4", "--size", "0x0"}, "between 1 and"},
        {{"--render", "a.mp4", "--size", "12"}, "WIDTHxHEIGHT"},
        {{"--render", "a.mp4", "--size", "161x100"}, "even"},
        {{"--render", "a.mp4", "--size", "160x101"}, "even"},
        {{"--render", "a.mp4", "--size", "160x100junk"}, "WIDTHxHEIGHT"},
        {{"--render", "a.mp4", "--seconds", "-1"}, "positive"},
        {{"--render", "a.mp4", "--seconds", "0"}, "positive"},
        {{"--render", "a.mp4", "--seconds", "soon"}, "--seconds"},
        // Beyond a day, or not a number at all: no frame count can be made of them.
        {{"--render", "a.mp4", "--seconds", "inf"}, "at most 86400"},
        {{"--render", "a.mp4", "--seconds", "nan"}, "at most 86400"},
        {{"--render", "a.mp4", "--seconds", "1e19"}, "at most 86400"},
        {{"--render", "a.mp4", "--seconds", "1e300"}, "at most 86400"},
        {{"--render", "a.mp4", "--seconds", "86400.5"}, "at most 86400"},
        // Sides that wrap around 32 bits must not come back as small ones.
        {{"--render", "a.mp4", "--size", "4294967298x100"}, "between 1 and"},
        {{"--render", "a.mp4", "--size", "100x18446744073709551618"}, "between 1 and"},
        {{"--render", "a.mp4", "--size", "8194x100"}, "between 1 and"},
        {{"--render", "a.mp4", "--size", "-160x100"}, "WIDTHxHEIGHT"},
        {{"-y", "song.mp3"}, "only applies with --render"},
        {{"--render", "a.mp4", "--crf", "99"}, "between 0 and 51"},
        {{"--render", "a.mp4", "--crf", "-1"}, "between 0 and 51"},
        {{"--render", "a.mp4", "--size", "8193x100"}, "between 1 and"},
        {{"--render", "a.mp4", "--seed", "-3"}, "--seed"},
        {{"--render"}, "--render"},
        {{"--size", "160x100"}, "only applies with --render"},
        {{"--crf", "20"}, "only applies with --render"},
        {{"song.mp3", "--capture"}, "takes no FILE"},
        {{"--capture", "--render", "a.mp4"}, "needs a music file"},
        {{"--render", "a.mp4", "--windowed"}, "no window"},
        {{"--windowed", "big"}, "WIDTHxHEIGHT"},
        {{"--windowed", "4294968576x720"}, "between 1 and"},
        {{"one.mp3", "two.mp3"}, "two.mp3"},
        {{"--render", "a.mp4", "--fps", "0"}, "--fps must be 24, 25, 30, 50, 60 or tick, got '0'"},
        {{"--render", "a.mp4", "--fps", "61"}, "got '61'"},
        {{"--render", "a.mp4", "--fps", "62.5"}, "got '62.5'"},
        {{"--render", "a.mp4", "--start", "-1"}, "--start must be a number of seconds"},
        {{"--render", "a.mp4", "--start", "nan"}, "got 'nan'"},
        {{"--render", "a.mp4", "--start", "inf"}, "got 'inf'"},
        {{"--render", "a.mp4", "--start", "1e9"}, "from 0 to 86400"},
        {{"--render", "a.mp4", "--start", "5s"}, "got '5s'"},
        {{"--fps", "30"}, "only applies with --render"},
        {{"--start", "60"}, "only applies with --render"},
        {{"--render", "a.mp4", "--keep-time"}, "--keep-time paces the live window"},
        {{"--no-keep-time", "--render", "a.mp4"}, "--no-keep-time paces the live window"},
        {{"--keep-time", "--no-keep-time"}, "--keep-time and --no-keep-time cannot be used"},
        {{"--gain", "60.5"}, "between -60 and 60 dB, got 60.5"},
        {{"--capture", "--gain", "-61"}, "between -60 and 60 dB"},
        {{"--gain", "nan"}, "between -60 and 60 dB"},
        {{"--gain", "loud"}, "--gain"},
        {{"--gain", "6", "--auto-gain", "song.mp3"}, "drop --auto-gain or --gain"},
        {{"--beats", "map"}, "--beats must be auto, live or energy, got 'map'"},
        {{"--beats", "Live"}, "--beats must be auto, live or energy, got 'Live'"},
        {{"--analyze", "a.mp3", "--beats", "live"}, "the live tracker's beats need the music"},
        {{"--beats"}, "--beats"},
        {{"--av-offset", "1000.5"}, "between -1000 and 1000 ms"},
        {{"--av-offset", "-2000"}, "between -1000 and 1000 ms"},
        {{"--av-offset", "nan"}, "--av-offset"},
        {{"--av-offset", "soon"}, "--av-offset"},
        {{"--analyze"}, "--analyze needs a FILE"},
        {{"--analyze", "a.mp3", "b.mp3"}, "b.mp3"},
        {{"--analyze", "a.mp3", "--render", "a.mp4"}, "--analyze takes no --render"},
        {{"--analyze", "a.mp3", "--capture"}, "--analyze takes no --render, --capture"},
        {{"--analyze", "a.mp3", "--gain", "6"}, "--analyze does not use --gain: the beats"},
        {{"--auto-gain", "--analyze", "a.mp3", "--av-offset", "-20"},
         "--analyze does not use --auto-gain, --av-offset"},
        {{"--analyze", "a.mp3", "--seed", "1", "--windowed", "--keep-time"},
         "--analyze does not use --seed, --windowed, --keep-time"},
        {{"--analyze", "a.mp3", "--no-keep-time"}, "--analyze does not use --no-keep-time"},
        {{"--quiet", "--verbose"}, "--quiet and --verbose cannot be used together"},
        {{"--segment", "1/2"}, "only applies with --render"},
        {{"--render", "a.mp4", "--segment", "0/4"}, "--segment must be K/N with 1 <= K <= N"},
        {{"--render", "a.mp4", "--segment", "5/4"}, "got '5/4'"},
        {{"--render", "a.mp4", "--segment", "1/0"}, "got '1/0'"},
        {{"--render", "a.mp4", "--segment", "1/4x"}, "got '1/4x'"},
        {{"--render", "a.mp4", "--segment", "1/100001"}, "N <= 100000"},
        {{"--render", "f/%05d.png", "--segment", "1/2"}, "give --render a .mp4 or .mkv"},
        {{"--join", "a.mp4"}, "--join"},
        {{"--join", "a.png", "s1.mkv"}, "give OUT as .mp4 or .mkv"},
        {{"--join", "a.mp4", "s1.mkv", "--render", "b.mp4"}, "cannot be used together"},
        {{"--join", "a.mp4", "s1.mkv", "--size", "64x40"}, "comes from the segments"},
        {{"--join", "a.mp4", "s1.mkv", "--start", "3"}, "comes from the segments"},
        {{"--join", "a.mp4", "s1.mkv", "--seed", "3"}, "--join takes only OUT"},
        {{"-v", "song.mp3", "-q"}, "--quiet and --verbose cannot be used together"},
    };
    for (const Case& c : cases) {
        CommandLine out;
        // stderr is captured before the parse and read back right after it, so only this case's
        // message is checked.
        testing::internal::CaptureStderr();
        const int code = parse(c.args, out);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, kUsageExitCode) << c.args[0] << " " << c.why;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_NE(err.find("--help"), std::string::npos) << err;
        // The whole message holds exactly two newlines, so the reason has to stay on a single line
        // next to the line that mentions --help.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << "one line of reason: " << err;
    }
}

// "tick" is the only frame rate that is not a whole number: it is stored as the fraction 125/2,
// that is 62.5 frames per second; the default is 60/1 and keepTime is on unless --no-keep-time is
// given.
TEST(CommandLine, FrameRateStartAndKeepTimeAreRead) {
    struct Case {
        std::vector<std::string> args;
        int numerator, denominator;
        double start;
        bool keepTime;
    };
    for (const Case& c :
         {Case{{"--render", "a.mp4"}, 60, 1, 0.0, true},
          Case{{"--render", "a.mp4", "--fps", "24"}, 24, 1, 0.0, true},
          Case{{"--render", "a.mp4", "--fps", "25"}, 25, 1, 0.0, true},
          Case{{"--render", "a.mp4", "--fps", "30"}, 30, 1, 0.0, true},
          Case{{"--render", "a.mp4", "--fps", "50"}, 50, 1, 0.0, true},
          Case{{"--render", "a.mp4", "--fps", "tick"}, 125, 2, 0.0, true},
          Case{{"--render", "a.mp4", "--start", "60.5"}, 60, 1, 60.5, true},
          Case{{"--render", "a.mp4", "--start", "0"}, 60, 1, 0.0, true},
          Case{{"--keep-time"}, 60, 1, 0.0, true}, Case{{"--no-keep-time"}, 60, 1, 0.0, false},
          Case{{}, 60, 1, 0.0, true}}) {
        CommandLine out;
        // The last argument is the value that sets each case apart, so it labels a failure; the
        // empty case is labelled "live".
        const std::string label = c.args.empty() ? "live" : c.args.back();
        ASSERT_EQ(parse(c.args, out), -1) << label;
        EXPECT_EQ(out.fpsNumerator, c.numerator) << label;
        EXPECT_EQ(out.fpsDenominator, c.denominator) << label;
        EXPECT_EQ(out.start, c.start) << label;
        EXPECT_EQ(out.keepTime, c.keepTime) << label;
    }
}

// "7/7" checks that K may equal N; a render without --segment leaves segmentCount at 0.
TEST(CommandLine, SegmentAndJoinAreRead) {
    CommandLine segment;
    ASSERT_EQ(parse({"--render", "s.mkv", "--segment", "7/7", "song.mp3"}, segment), -1);
    EXPECT_EQ(segment.segmentIndex, 7);
    EXPECT_EQ(segment.segmentCount, 7);

    CommandLine whole;
    ASSERT_EQ(parse({"--render", "a.mp4"}, whole), -1);
    EXPECT_EQ(whole.segmentCount, 0);

    // The music FILE comes before --join's list, or after -- that ends it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"song.mp3", "--join", "out.mp4", "s1.mkv", "s2.mkv", "-y"},
          {"--join", "out.mp4", "s1.mkv", "s2.mkv", "--", "song.mp3"}}) {
        // Both argument orders must give the same result: the music file is never taken as one of
        // the segments, and --join fills joinPath rather than renderPath.
        CommandLine join;
        ASSERT_EQ(parse(args, join), -1) << args[0];
        EXPECT_EQ(join.joinPath, "out.mp4");
        EXPECT_EQ(join.joinSegments, (std::vector<std::string>{"s1.mkv", "s2.mkv"}));
        EXPECT_EQ(join.musicPath, "song.mp3");
        EXPECT_TRUE(join.renderPath.empty());
    }
}

// -q and -v are the short forms; either may stand before or after other arguments, and without
// both the level is Normal.
TEST(CommandLine, QuietAndVerboseSetTheLogLevel) {
    struct Case {
        std::vector<std::string> args;
        LogLevel level;
    };
    for (const Case& c :
         {Case{{}, LogLevel::Normal}, Case{{"--quiet"}, LogLevel::Quiet},
          Case{{"-q", "--render", "a.mp4"}, LogLevel::Quiet},
          Case{{"--verbose"}, LogLevel::Verbose}, Case{{"song.mp3", "-v"}, LogLevel::Verbose}}) {
        CommandLine out;
        ASSERT_EQ(parse(c.args, out), -1);
        EXPECT_EQ(out.logLevel, c.level) << (c.args.empty() ? "none" : c.args[0]);
    }
}

TEST(CommandLine, HelpAndVersionEndTheRunSuccessfully) {
    for (const char* flag : {"--help", "-h", "--version"}) {
        CommandLine out;
        // Help and version print to stdout rather than stderr and end with 0, a success, rather
        // than -1, so the program stops after printing.
        testing::internal::CaptureStdout();
        EXPECT_EQ(parse({flag}, out), 0) << flag;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("tavorine"), std::string::npos) << printed;
    }
    // commandLineHelp() is read directly so that every option, and the 86400 limit, can be checked
    // without running the parser again.
    const std::string help = commandLineHelp();
    for (const char* option :
         {"--render",       "--size",      "--seconds",   "--crf",         "--seed",  "--capture",
          "--list-devices", "--windowed",  "--version",   "--auto-gain",   "--gain",  "--fps",
          "--start",        "--keep-time", "--overwrite", "86400",         "--beats", "--av-offset",
          "--analyze",      "--segment",   "--join",      "--no-keep-time"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
