// SPDX-License-Identifier: GPL-3.0-or-later
// Fixture files: synthesized with sox, encoded with lame, sox or ffmpeg, decoded for reference by
// mpg123, sox or ffmpeg.

#include "tests/audio/mp3_fixtures.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/support/process.h"

namespace {

// Holds the unique temporary directory mkdtemp makes from the pattern; if mkdtemp fails, path
// stays empty and the destructor removes nothing.
struct FixtureDirectory {
    std::string path;
    FixtureDirectory() {
        char pattern[] = "/tmp/tavorine-audio-XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
    }
    ~FixtureDirectory() {
        if (!path.empty()) shellOutput("rm -rf '" + path + "'");
    }
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a decoder that writes raw samples of type T to $RAW and returns them.
template <typename T>
std::vector<T> decodedBy(const std::string& path, const std::string& command) {
    // The raw file sits next to the input, and the shell variable RAW lets the decoder command
    // name it as "$RAW".
    const std::string raw = path + ".raw";
    shellOutput("RAW='" + raw + "'; " + command);
    const std::string bytes = readFile(raw);
    std::remove(raw.c_str());
    // A trailing partial sample is dropped: 7 bytes of int16_t give 3 samples, and only 6 bytes
    // are copied.
    std::vector<T> samples(bytes.size() / sizeof(T));
    std::copy(bytes.begin(), bytes.begin() + samples.size() * sizeof(T),
              reinterpret_cast<char*>(samples.data()));
    return samples;
}

}  // namespace

std::string fixtureDirectory() {
    // A function-local static is made on the first call and destroyed at process exit, so every
    // fixture of the process shares one directory that is removed at the end.
    static FixtureDirectory directory;
    return directory.path;
}

std::string makeMp3(const std::string& name, const std::string& synth, double seconds, int rate,
                    int channels, const std::string& lameOptions) {
    // The cache is keyed by name alone, so a later call with the same name but another synth or
    // rate returns the first file unchanged.
    static std::set<std::string> made;
    const std::string mp3 = fixtureDirectory() + "/" + name;
    if (made.count(name)) return mp3;
    const std::string wav = mp3 + ".wav";
    int code = 0;
    // The && runs lame only if sox succeeded; 2>&1 puts both tools' errors into the output shown
    // on failure.
    const std::string output = shellOutput(
        "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 '" + wav +
            "' synth " + std::to_string(seconds) + " " + synth + " 2>&1 && lame --quiet " +
            lameOptions + " '" + wav + "' '" + mp3 + "' 2>&1",
        &code);
    EXPECT_EQ(code, 0) << output;
    std::remove(wav.c_str());
    // The name is recorded even when encoding failed, so a failed fixture is not rebuilt.
    made.insert(name);
    return mp3;
}

std::string makeFixture(const std::string& name, const std::string& command) {
    static std::set<std::string> made;
    const std::string path = fixtureDirectory() + "/" + name;
    if (made.count(name)) return path;
    int code = 0;
    const std::string output = shellOutput("OUT='" + path + "'; " + command + " 2>&1", &code);
    EXPECT_EQ(code, 0) << command << "\n" << output;
    made.insert(name);
    return path;
}

std::vector<float> referenceFloats(const std::string& path, bool ffmpeg) {
    return decodedBy<float>(path,
                            ffmpeg ? "ffmpeg -loglevel error -y -i '" + path + "' -f f32le \"$RAW\""
                                   : "sox '" + path + "' -t f32 \"$RAW\"");
}

std::string writeFixture(const std::string& name, const std::string& bytes) {
    const std::string path = fixtureDirectory() + "/" + name;
    // Unlike the made-once helpers, this rewrites the file on every call.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::vector<int16_t> referenceSamples(const std::string& path) {
    return decodedBy<int16_t>(path, "mpg123 -q -s '" + path + "' > \"$RAW\"");
}

std::string useDiskAudioDriver(const std::string& name) {
    const std::string path = name[0] == '/' ? name : fixtureDirectory() + "/" + name;
    // The final argument 1 overwrites any earlier setting, so the latest call wins for the next
    // audio device opened.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    return path;
}
