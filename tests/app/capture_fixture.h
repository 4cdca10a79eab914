// SPDX-License-Identifier: GPL-3.0-or-later
// What the capture program tests share: a click track made with sox and the readings the I
// key prints.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"

constexpr double kBeatSeconds = 0.625;  // 96 BPM, away from the idle 120
constexpr double kTrackSeconds = 20 * kBeatSeconds;

// `count` beats of `hit` (lasting `hitSeconds`) over a quiet continuous `bed`, so the sound
// never drops to nothing while the track plays. Raw 32-bit float stereo at 44.1 kHz.
inline std::string makeBeats(const std::string& name, const std::string& hit, double hitSeconds,
                             const std::string& bed, int count) {
    const std::string dir = fixtureDirectory() + "/";
    const std::string raw = " -r 44100 -c 2 -e floating-point -b 32 -t raw ";
    int code = 0;
    const std::string output =
        shellOutput("sox -n" + raw + dir + "hit.raw synth " + std::to_string(hitSeconds) + " " +
                        hit + " pad 0 " + std::to_string(kBeatSeconds - hitSeconds) + " && sox -n" +
                        raw + dir + "bed.raw synth " + std::to_string(kBeatSeconds) + " " + bed +
                        " && sox -m" + raw + dir + "hit.raw" + raw + dir + "bed.raw" + raw + dir +
                        name + " repeat " + std::to_string(count - 1) + " 2>&1",
                    &code);
    EXPECT_EQ(code, 0) << output;
    return dir + name;
}

// 8 beats of short 3 kHz clicks (5 s, no bass), then 12 beats of 64 Hz kicks over a 64 Hz
// hum (7.5 s, bass all along).
inline std::string makeClickTrack() {
    const std::string clicks = makeBeats("clicks.raw", "sine 3000", 0.06, "sine 3000 gain -20", 8);
    const std::string kicks =
        makeBeats("kicks.raw", "sine 64 fade 0 0.3 0.25", 0.3, "sine 64 gain -24", 12);
    const std::string track = fixtureDirectory() + "/track.raw";
    shellOutput("cat '" + clicks + "' '" + kicks + "' > '" + track + "'");
    return track;
}

// One block printed by the I key while capturing.
struct Reading {
    double captured = -1, level = -1, gain = -1000, energy = -1, tempo = -1, bass = -1;
};

// The whole blocks in `output`, from byte `from` on.
inline std::vector<Reading> readingsIn(const std::string& output, size_t from = 0) {
    std::vector<Reading> readings;
    const char* heading = "Audio Info:\n";
    for (size_t at = output.find(heading, from); at != std::string::npos;) {
        const size_t next = output.find(heading, at + 1);
        const std::string block = output.substr(at, next == std::string::npos ? next : next - at);
        at = next;
        const auto field = [&](const char* name, double& value) {
            const size_t found = block.find(name);
            return found != std::string::npos &&
                   std::sscanf(block.c_str() + found + std::strlen(name), "%lf", &value) == 1;
        };
        Reading r;
        if (!field("  Captured: ", r.captured) || !field("  Level: ", r.level) ||
            !field("  Gain: ", r.gain) || !field("  Energy: ", r.energy) ||
            !field("  Tempo: ", r.tempo) || !field("  Bass: ", r.bass)) {
            break;  // still being printed
        }
        readings.push_back(r);
    }
    return readings;
}

inline double medianOf(std::vector<Reading> readings, double Reading::*value) {
    if (readings.empty()) return -1;
    std::sort(readings.begin(), readings.end(),
              [&](const Reading& a, const Reading& b) { return a.*value < b.*value; });
    return readings[readings.size() / 2].*value;
}
