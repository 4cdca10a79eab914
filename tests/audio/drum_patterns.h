// SPDX-License-Identifier: GPL-3.0-or-later
// Drum patterns with known beat times, made at test time (sox's synth for the drums), and the
// F-measure that scores found beats against them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DrumPattern {
    std::string name;
    std::string path;           // a WAV file in the fixture directory
    std::vector<double> beats;  // seconds, where a listener taps
    double bpm = 0.0;           // the tempo (a ramp's in its middle)
    bool steady = true;         // false for the tempo ramp
};

// The table: four-on-the-floor, backbeat rock, syncopated kick, half-time, swung eighths, 174
// BPM, a noisy mix, a -30 dBFS copy, a tempo ramp, a bar of silence in the middle.
std::vector<DrumPattern> drumPatterns();

// One pattern of the table by name.
DrumPattern drumPattern(const std::string& name);

// A take of one groove at a steady `bpm`: 24 s of 44.1 kHz mono samples and the quarter notes.
struct DrumTake {
    std::vector<float> samples;
    std::vector<double> beats;  // seconds
};

// A groove by name (four_on_the_floor, backbeat, half_time, syncopated, swung, breakbeat,
// offbeat_open_hats, two_step), its snare's and hat's noise drawn from `seed`; empty for an unknown name.
DrumTake drumTake(const std::string& groove, double bpm, uint32_t seed);

// The drum table: each groove at tempos across 80-180 BPM, and the tempo above which a listener
// taps its half notes; each row is played with every seed's noise draws.
struct GrooveTempos {
    std::string groove;
    std::vector<double> bpms;  // quarter notes per minute
    double halfAbove = 1000.0;
};
const std::vector<GrooveTempos>& grooveTable();
const std::vector<uint32_t>& grooveSeeds();

// Music without drums: plucked chords on every eighth note for `seconds`, 0.3 loud on the beats
// and `offGain` an octave up between them; with `bass`, a bass note on the first and third
// beat of each bar. 44.1 kHz mono samples; the beats' times go to `beats`.
std::vector<float> pluckedEighths(double bpm, double offGain, bool bass, double seconds,
                                  std::vector<double>& beats);

// Clicks (a short 1.5 kHz burst) at `bpm` for `seconds`, first one at `first` s; mono WAV.
std::string clickTrackWav(const std::string& name, double bpm, double seconds, double first);

// F-measure of `found` against `truth`: each true beat matches at most one found beat within
// `window` seconds.
double fMeasure(const std::vector<double>& found, const std::vector<double>& truth,
                double window = 0.07);

// The metrical level of an answer: 1, or 0.5 / 2 when `tempo` is half / double `truth_bpm`.
double metricalLevel(double tempo, double truth_bpm);

// The true beats at a level: every other beat (best phase for `found`) for 0.5, the beats and
// the midpoints between them for 2.
std::vector<double> beatsAtLevel(const std::vector<double>& truth, double level,
                                 const std::vector<double>& found);
