// SPDX-License-Identifier: GPL-3.0-or-later
// --analyze's output through the real program: where its JSON may go and where it must not,
// names that are not UTF-8, the options it refuses and the order of its arguments.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "tests/audio/drum_patterns.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"

namespace {

struct AnalyzeRun {
    int exitCode = -1;
    std::string json;    // what landed in the output file, when standard output was one
    std::string errors;  // standard error
};

std::string fileBytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The program with `args`, standard output sent by `stdoutRedirect` (a shell redirection; empty:
// into a file whose contents come back as json).
AnalyzeRun analyze(const std::vector<std::string>& args, const std::string& stdoutRedirect = "") {
    const std::string out = fixtureDirectory() + "/analyze_output.json";
    const std::string err = fixtureDirectory() + "/analyze_errors.txt";
    std::remove(out.c_str());
    std::string command = "env -u DISPLAY timeout 120 " + shellQuoted(TAVORINE_BINARY);
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    command += " 2>" + shellQuoted(err) + " " +
               (stdoutRedirect.empty() ? ">" + shellQuoted(out) : stdoutRedirect);
    AnalyzeRun run;
    shellOutput(command, &run.exitCode);
    run.json = shellOutput("cat " + shellQuoted(out) + " 2>/dev/null");
    run.errors = shellOutput("cat " + shellQuoted(err));
    return run;
}

// The file's JSON as python3 reads it (strict UTF-8), one field a line; "invalid" when it will
// not parse.
std::string parsedFields(const std::string& json, const std::vector<std::string>& fields) {
    const std::string path = writeFixture("parsed.json", json);
    int code = 0;
    shellOutput("python3 -m json.tool " + shellQuoted(path) + " >/dev/null 2>&1", &code);
    if (code != 0) return "invalid";
    std::string script = "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8'));";
    for (const std::string& field : fields) script += " print(d.get('" + field + "', '<none>'));";
    return shellOutput("python3 -c " + shellQuoted(script) + " " + shellQuoted(path));
}

}  // namespace

// A JSON that could not be written is an error: never a silent exit 0, never the JSON on
// standard error or in a file the program happened to open.
TEST(AnalyzeOutput, AnOutputThatCannotBeWrittenExitsOneAndSaysWhy) {
    const std::string track = clickTrackWav("clicks_analyze.wav", 120.0, 4.0, 0.25);
    struct Case {
        const char* name;
        std::string redirect;
        std::string why;
    };
    const Case cases[] = {
        {"a full device", ">/dev/full", "No space left on device"},
        {"standard output closed", ">&-", "Error: standard output is closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnalyzeRun run = analyze({"--analyze", track}, c.redirect);
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_NE(run.errors.find(c.why), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("{\"file\""), std::string::npos) << run.errors;
    }
    const AnalyzeRun written = analyze({"--analyze", track});
    EXPECT_EQ(written.exitCode, 0) << written.errors;
    EXPECT_EQ(written.json.rfind("{\"file\": ", 0), 0u) << written.json;
}

// A name's bytes go into valid UTF-8: the bad ones as U+FFFD, all of them escaped beside it.
TEST(AnalyzeOutput, FileNamesThatAreNotUtf8GiveValidJson) {
    const std::string track = fileBytesOf(clickTrackWav("clicks_names.wav", 120.0, 3.0, 0.25));
    struct Case {
        std::string name;
        std::string file, fileBytes;  // as python reads them; "<none>": no such field
    };
    const Case cases[] = {
        {"caf\xc3\xa9 \"live\".wav", "caf\xc3\xa9 \"live\".wav", "<none>"},
        {"bad\xff.wav", "bad\xef\xbf\xbd.wav", "bad\\xff.wav"},
        {"overlong\xc0\xaf.wav", "overlong\xef\xbf\xbd\xef\xbf\xbd.wav", "overlong\\xc0\\xaf.wav"},
        {"cut\xe2\x82.wav", "cut\xef\xbf\xbd\xef\xbf\xbd.wav", "cut\\xe2\\x82.wav"},
        {"surrogate\xed\xa0\x80.wav", "surrogate\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.wav",
         "surrogate\\xed\\xa0\\x80.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileBytes);
        const std::string path = writeFixture(c.name, track);
        const AnalyzeRun run = analyze({"--analyze", path});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const std::string directory = fixtureDirectory() + "/";
        std::string bytesField = c.fileBytes;
        if (bytesField != "<none>") bytesField = directory + bytesField;
        EXPECT_EQ(parsedFields(run.json, {"file", "file_bytes"}),
                  directory + c.file + "\n" + bytesField + "\n")
            << run.json;
    }
}

// Options that would change nothing in the beats are refused, by name, before any work; the
// ones that do apply may come before or after FILE.
TEST(AnalyzeOutput, OptionsThatDoNotApplyAreRefusedTheOthersGoAnywhere) {
    const std::string track = clickTrackWav("clicks_options.wav", 120.0, 6.0, 0.25);
    const AnalyzeRun reference = analyze({"--analyze", track, "--beats", "energy"});
    ASSERT_EQ(reference.exitCode, 0) << reference.errors;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string errors;  // part of standard error, for a refusal
    };
    const Case cases[] = {
        {{"--analyze", "--beats", "energy", track}, 0, ""},
        {{"--beats", "energy", track, "--analyze"}, 0, ""},
        {{"--analyze", track, "--gain", "6"}, 2, "--analyze does not use --gain"},
        {{"--analyze", "--auto-gain", "--av-offset", "100", track},
         2,
         "--analyze does not use --auto-gain, --av-offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const AnalyzeRun run = analyze(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
        if (c.exitCode == 0) {
            EXPECT_EQ(run.json, reference.json);
        } else {
            EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
            EXPECT_EQ(run.json, "");
        }
    }
}

// Infinite samples in a float file are silence to the analysis: the clicks around them are
// still found.
TEST(AnalyzeOutput, SamplesThatAreNotNumbersDoNotHideTheBeats) {
    const std::string clicks = clickTrackWav("clicks_float_source.wav", 120.0, 12.0, 0.25);
    const std::string floats = makeFixture(
        "clicks_float.wav", "sox " + shellQuoted(clicks) + " -e floating-point -b 32 \"$OUT\"");
    std::string bytes = fileBytesOf(floats);
    const size_t data = bytes.find("data") + 8;
    const float infinity = std::numeric_limits<float>::infinity();
    const size_t channels = bytes[22];
    const size_t from = 44100 * 3 * channels;  // 3 s in, 11 ms long
    for (size_t i = from; i < from + 485 * channels; ++i)
        std::memcpy(&bytes[data + i * sizeof(float)], &infinity, sizeof infinity);
    const AnalyzeRun run = analyze({"--analyze", writeFixture("clicks_infinite.wav", bytes)});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("Warning: WAV samples that are not numbers"), std::string::npos)
        << run.errors;
    const std::string fields = parsedFields(run.json, {"tempo"});
    EXPECT_NEAR(std::strtod(fields.c_str(), nullptr), 120.0, 2.0) << run.json;
    size_t beats = 0;
    for (size_t at = run.json.find("\"time\""); at != std::string::npos;
         at = run.json.find("\"time\"", at + 1))
        ++beats;
    EXPECT_GE(beats, 20u) << run.json;
}
