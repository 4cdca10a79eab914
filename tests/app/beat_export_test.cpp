// SPDX-License-Identifier: GPL-3.0-or-later
// --analyze through the real program: the drum-pattern table scored by F-measure and tempo,
// the energy detector's export, files with no beat to find, and bad files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/audio/drum_patterns.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"

namespace {

// Passed to timeout through static_cast<int>, so only whole seconds count: 120.0 becomes "120".
constexpr double kAnalyzeTimeout = 120.0;  // seconds; generous for sanitizer builds

// One run's results. tempo and duration stay -1 when the JSON lacks them, so a broken run shows up
// in the numbers.
struct Export {
    int exitCode = -1;
    std::string json;    // standard output
    std::string output;  // both streams
    double tempo = -1.0, duration = -1.0;
    std::vector<double> times, strengths;
};

// A text scan, not a JSON parse: every number after the exact quoted key with ": ", in order. For
// key "time", `{"beats": [{"time": 0.5}, {"time": 1.0}]}` gives {0.5, 1.0}. A non-numeric value
// after the key, such as a string, gives 0.
std::vector<double> numbersAfter(const std::string& text, const std::string& key) {
    std::vector<double> values;
    const std::string pattern = "\"" + key + "\": ";
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
        values.push_back(std::strtod(text.c_str() + at + pattern.size(), nullptr));
    }
    return values;
}

// Runs the program on one file with DISPLAY unset and under timeout.
Export analyze(const std::string& path, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv = {TAVORINE_BINARY, "--analyze", path};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Export e;
    // Standard output alone, so the test sees exactly what a script would.
    const std::string out = fixtureDirectory() + "/analyze.json";
    std::string command;
    // Each argument is single-quoted so a path with spaces stays one argument.
    for (const std::string& arg : argv) command += "'" + arg + "' ";
    int code = 0;
    // 2>&1 comes before >file, so standard error goes to the captured pipe and only standard
    // output lands in the file.
    e.output =
        shellOutput("env -u DISPLAY timeout " + std::to_string(static_cast<int>(kAnalyzeTimeout)) +
                        " " + command + "2>&1 >'" + out + "'",
                    &code);
    e.exitCode = code;
    e.json = shellOutput("cat '" + out + "'");
    // Only the first tempo and duration are kept.
    const std::vector<double> tempo = numbersAfter(e.json, "tempo");
    const std::vector<double> duration = numbersAfter(e.json, "duration");
    if (!tempo.empty()) e.tempo = tempo[0];
    if (!duration.empty()) e.duration = duration[0];
    // times and strengths are collected separately; the table test checks that their counts match.
    e.times = numbersAfter(e.json, "time");
    e.strengths = numbersAfter(e.json, "strength");
    return e;
}

}  // namespace

// One row per pattern: F-measure at the answer's own metrical level and the tempo error.
TEST(BeatExport, DrumPatternTable) {
    double sumF = 0.0;
    int rows = 0;
    std::printf("%-18s %8s %8s %6s %6s %8s\n", "pattern", "true BPM", "found", "level", "F",
                "tempo %");
    for (const DrumPattern& pattern : drumPatterns()) {
        const Export e = analyze(pattern.path);
        ASSERT_EQ(e.exitCode, 0) << pattern.name << "\n" << e.output;
        ASSERT_EQ(e.times.size(), e.strengths.size());
        const double level = metricalLevel(e.tempo, pattern.bpm);
        const double f = fMeasure(e.times, beatsAtLevel(pattern.beats, level, e.times));
        // The error is measured against the true tempo times the level. For example, at 120 BPM
        // with level 2, a found tempo of 239.0 gives 100 × (239 / 240 − 1) = −0.42%.
        const double tempoError = 100.0 * (e.tempo / (pattern.bpm * level) - 1.0);
        std::printf("%-18s %8.1f %8.2f %6.1f %6.3f %8.2f\n", pattern.name.c_str(), pattern.bpm,
                    e.tempo, level, f, tempoError);
        EXPECT_GE(f, 0.9) << pattern.name;
        // The tempo is checked only for steady patterns; F is checked for every one.
        if (pattern.steady) {
            EXPECT_LT(std::fabs(tempoError), 2.0) << pattern.name;
        }
        for (double s : e.strengths) {
            EXPECT_GE(s, 0.0);
            EXPECT_LE(s, 1.0);
        }
        sumF += f;
        ++rows;
    }
    // With no patterns, rows stays 0 and the mean is 0/0, NaN, which fails the check below.
    std::printf("mean F %.3f over %d patterns\n", sumF / rows, rows);
    EXPECT_GE(sumF / rows, 0.95);
}

TEST(BeatExport, JsonNamesTheFileAndItsDuration) {
    const DrumPattern pattern = drumPattern("backbeat_rock");
    const Export e = analyze(pattern.path);
    ASSERT_EQ(e.exitCode, 0) << e.output;
    // The expected prefix holds the path as is, so it only matches paths with nothing JSON must
    // escape.
    EXPECT_EQ(e.json.rfind("{\"file\": \"" + pattern.path + "\", \"duration\": ", 0), 0u) << e.json;
    EXPECT_NEAR(e.duration, 24.0, 0.01);
    EXPECT_EQ(e.json.back(), '\n');
    // The first newline being the last byte proves the whole object sits on one line.
    EXPECT_EQ(e.json.find('\n'), e.json.size() - 1) << "one line, one object";
}

// The energy detector's export is the live program's: today's beats at the analysis frames.
TEST(BeatExport, EnergyDetectorExportsItsOwnBeats) {
    // The truth loop below reads these arguments as 120 BPM for 12 s with the first click at 0.25
    // s, giving 24 beats: 0.25, 0.75, …, 11.75.
    const std::string clicks = clickTrackWav("clicks_120.wav", 120.0, 12.0, 0.25);
    const Export energy = analyze(clicks, {"--beats", "energy"});
    ASSERT_EQ(energy.exitCode, 0) << energy.output;
    const Export map = analyze(clicks);
    ASSERT_EQ(map.exitCode, 0) << map.output;
    std::vector<double> truth;
    for (double t = 0.25; t < 12.0; t += 0.5) truth.push_back(t);
    // Frames every 20 ms on a 23-ms window: the detector's beats land within a frame or two.
    EXPECT_GT(fMeasure(energy.times, truth, 0.05), 0.8);
    EXPECT_GT(fMeasure(map.times, truth, 0.03), 0.95);
    EXPECT_NE(energy.json, map.json);
    // Every energy beat must be a whole number of 20 ms frames to within 1e-6 of a frame. For
    // example, 0.26 s is 13 frames.
    for (double t : energy.times) {
        const double frames = t / 0.02;
        EXPECT_NEAR(frames, std::round(frames), 1e-6) << "energy beats fall on analysis frames";
    }
}

// No beat to find, or too many: an answer, never a crash or a hang.
TEST(BeatExport, FilesWithoutABeat) {
    // mostBeats is an upper bound only. Two seconds at 120 BPM from 0.25 s holds 4 clicks, so the
    // bound is 5. 300 BPM over 20 s is 100 beats 0.2 s apart.
    struct Case {
        const char* name;
        std::string path;
        size_t mostBeats;
    };
    const Case cases[] = {
        {"silence", makeFixture("silence.wav", "sox -n -r 44100 -c 2 \"$OUT\" trim 0 20"), 0},
        {"steady tone",
         makeFixture("tone.wav", "sox -n -r 44100 -c 1 \"$OUT\" synth 20 sine 440 vol 0.5"), 2},
        {"white noise",
         makeFixture("noise.wav", "sox -n -r 44100 -c 1 \"$OUT\" synth 20 whitenoise vol 0.5"),
         100},
        {"two seconds", clickTrackWav("short.wav", 120.0, 2.0, 0.25), 5},
        {"300 BPM clicks", clickTrackWav("clicks_300.wav", 300.0, 20.0, 0.1), 100},
    };
    for (const Case& c : cases) {
        const Export e = analyze(c.path);
        EXPECT_EQ(e.exitCode, 0) << c.name << "\n" << e.output;
        EXPECT_LE(e.times.size(), c.mostBeats) << c.name << "\n" << e.json;
        // A negative gap fails too, so this also checks order. The 0.15 s floor still admits the
        // 0.2 s spacing of 300 BPM.
        for (size_t i = 1; i < e.times.size(); ++i) {
            EXPECT_GE(e.times[i] - e.times[i - 1], 0.15) << c.name << ": beats in order, apart";
        }
    }
}

// Both files end in .mp3, so each run must print the reason and then the MP3 load failure, exit 1,
// and leave standard output empty.
TEST(BeatExport, BadFilesGiveTheLiveProgramsMessagesAndExitOne) {
    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {fixtureDirectory() + "/missing.mp3", "Failed to open audio file: "},
        {writeFixture("text.mp3", "not music at all\n"), "Not an audio file that can be played: "},
    };
    for (const Case& c : cases) {
        const Export e = analyze(c.path);
        EXPECT_EQ(e.exitCode, 1) << e.output;
        EXPECT_NE(e.output.find(c.message + c.path), std::string::npos) << e.output;
        EXPECT_NE(e.output.find("Failed to load MP3 file: " + c.path), std::string::npos);
        EXPECT_EQ(e.json, "");
    }
}
