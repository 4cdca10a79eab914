// SPDX-License-Identifier: GPL-3.0-or-later
// Composes the bundled demo track "velquor": 39 bars of 4/4 at 125 BPM (about 75 s) in
// A minor, with kick, offbeat bass, hats and an arpeggiated lead, written as a 16-bit
// stereo WAV file that the build encodes to MP3.
//
// usage: velquor_synth OUTPUT.wav

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The sample rate is in frames per second for both channels.
constexpr int kRate = 44100;
constexpr double kBpm = 125.0;
// A beat lasts 0.48 s and a bar 1.92 s, so 39 bars come to 74.88 s.
constexpr double kBeat = 60.0 / kBpm;  // seconds per beat
constexpr int kBars = 39;
constexpr double kPi = 3.14159265358979323846;

struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
    // The pan uses equal power: at pan 0 each side gets sqrt(0.5) ≈ 0.707 of the value, and at -1
    // all of it goes left. Frames past the buffer end are dropped, so note tails cannot overrun.
    void add(size_t frame, double value, double pan) {  // pan -1 (left) .. +1 (right)
        if (frame >= left.size()) return;
        left[frame] += static_cast<float>(value * std::sqrt(0.5 * (1.0 - pan)));
        right[frame] += static_cast<float>(value * std::sqrt(0.5 * (1.0 + pan)));
    }
};

// MIDI note 69 is 440 Hz and each semitone multiplies by 2^(1/12). For example, note 45 gives 110
// Hz.
double midiToHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Deterministic noise so every build writes the same track.
uint32_t noiseState = 0x1234567u;
// A linear congruential step wraps modulo 2^32 through unsigned overflow. The top 24 bits divided
// by 2^23, minus 1, give a value in -1 up to just under 1. Every hat consumes these values, so the
// order of the hits fixes the sound.
double noise() {
    noiseState = noiseState * 1664525u + 1013904223u;
    return (noiseState >> 8) / 8388608.0 - 1.0;
}

// The conversion truncates; for example, 0.35 s becomes 15435 frames.
size_t frameAt(double seconds) {
    return static_cast<size_t>(seconds * kRate);
}

void kick(Stereo& out, double start, double gain) {
    double phase = 0.0;
    const size_t length = frameAt(0.35);
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The pitch falls from 150 Hz toward 45 Hz with a 30 ms time constant. Phase is
        // accumulated so the sweep stays continuous, a linear click fades over the first 40
        // samples, and the body decays over 140 ms.
        const double freq = 45.0 + 105.0 * std::exp(-t / 0.03);
        phase += 2.0 * kPi * freq / kRate;
        const double click = i < 40 ? 0.3 * (1.0 - i / 40.0) : 0.0;
        out.add(frameAt(start) + i, gain * (std::sin(phase) * std::exp(-t / 0.14) + click), 0.0);
    }
}

void hat(Stereo& out, double start, double gain, double pan) {
    double previous = 0.0;
    // A hat lasts 60 ms and decays with an 18 ms time constant.
    const size_t length = frameAt(0.06);
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double white = noise();
        const double bright = white - previous;  // first difference: only the highs remain
        previous = white;
        out.add(frameAt(start) + i, gain * bright * std::exp(-t / 0.018), pan);
    }
}

void bassNote(Stereo& out, double start, double length, int note, double gain) {
    const double freq = midiToHz(note);
    double low = 0.0;
    const size_t frames = frameAt(length);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The sawtooth is built from the fractional part of the cycles elapsed, t * freq.
        const double saw = 2.0 * std::fmod(t * freq, 1.0) - 1.0;
        low += 0.08 * (saw - low);  // one-pole low-pass keeps it round
        // The envelope rises linearly over 5 ms, then decays exponentially with a 180 ms time
        // constant.
        const double envelope = std::min(1.0, t / 0.005) * std::exp(-t / 0.18);
        out.add(frameAt(start) + i, gain * low * envelope, 0.0);
    }
}

void leadNote(Stereo& out, double start, double length, int note, double gain, double pan) {
    const double freq = midiToHz(note);
    const size_t frames = frameAt(length);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double a = std::sin(2.0 * kPi * freq * t);
        // The second oscillator is 0.5% sharp, so at 440 Hz it runs at 442.2 Hz and beats 2.2
        // times a second.
        const double b = std::sin(2.0 * kPi * freq * 1.005 * t);
        const double square = std::tanh(3.0 * (a + b));  // soft-clipped, detuned pair
        const double envelope = std::min(1.0, t / 0.004) * std::exp(-t / 0.09);
        out.add(frameAt(start) + i, gain * square * envelope, pan);
    }
}

void padChord(Stereo& out, double start, double length, const int* notes, double gain) {
    const size_t frames = frameAt(length);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double value = 0.0;
        // notes must point to at least three ints. The three sines are averaged by the division by
        // 3 below.
        for (int n = 0; n < 3; ++n) value += std::sin(2.0 * kPi * midiToHz(notes[n]) * t);
        // The envelope fades in over 0.4 s and out over the last 0.4 s, and the min keeps both
        // ramps for a 1.92 s bar.
        const double envelope = std::min(1.0, t / 0.4) * std::min(1.0, (length - t) / 0.4);
        out.add(frameAt(start) + i, gain * value * envelope / 3.0, 0.0);
    }
}

// Chords of the four-bar loop: Am, F, C, G (root notes of the bass, triads for pad and lead).
const int kRoots[4] = {45, 41, 48, 43};
// The triads are indexed by b % 4 in main, in step with kRoots.
const int kTriads[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};

void writeWav(const char* path, const Stereo& music) {
    // If the file cannot be opened, the error is printed and the program exits with status 1.
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::perror(path);
        std::exit(1);
    }
    const uint32_t frames = static_cast<uint32_t>(music.left.size());
    // Each frame takes 4 bytes: two channels of 16 bits.
    const uint32_t dataBytes = frames * 4;
    auto put32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
    auto put16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
    std::fwrite("RIFF", 1, 4, file);
    // The RIFF size is the data length plus the 36 header bytes that follow this field.
    put32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    // These fields make up the 16-byte PCM format chunk: format 1, 2 channels, the rate, a byte
    // rate of rate × 4, a block align of 4, and 16 bits per sample.
    put32(16);
    put16(1);
    put16(2);
    put32(kRate);
    put32(kRate * 4);
    put16(4);
    put16(16);
    std::fwrite("data", 1, 4, file);
    put32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        for (float v : {music.left[i], music.right[i]}) {
            // Samples are clipped to -1..1 before scaling to ±32767, so the int16 cannot overflow.
            // Left and right are interleaved per frame.
            const double clipped = std::max(-1.0, std::min(1.0, static_cast<double>(v)));
            put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(clipped * 32767.0))));
        }
    }
    std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong argument count prints the usage line and returns status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    const double bar = 4.0 * kBeat;
    // One extra second after the last bar leaves room for decaying tails, about 3.35 million
    // frames in all.
    Stereo music(frameAt(kBars * bar + 1.0));
    for (int b = 0; b < kBars; ++b) {
        const double barStart = b * bar;
        const int chord = b % 4;
        // Bars 24–27 form the breakdown: no kick and no bass, a louder pad and a quieter lead.
        const bool breakdown = b >= 24 && b < 28;
        // Bass plays in bars 4–37 and lead in bars 12–37, both skipping the breakdown for their
        // own part. Busy hats run from bar 16 on, outside the breakdown.
        const bool withBass = b >= 4 && !breakdown && b < 38;
        const bool withLead = (b >= 12 && b < 38);
        const bool busyHats = b >= 16 && !breakdown;
        for (int beat = 0; beat < 4; ++beat) {
            const double t = barStart + beat * kBeat;
            // Bars 37 and 38 kick at 0.5 instead of 0.9.
            if (!breakdown) kick(music, t, b >= 37 ? 0.5 : 0.9);
            // The offbeat hat drops out for bars 24–26 and returns in bar 27, a bar before the
            // kick does.
            if (!breakdown || b == 27) hat(music, t + 0.5 * kBeat, 0.22, 0.3);
            if (busyHats) {
                hat(music, t + 0.25 * kBeat, 0.1, -0.4);
                hat(music, t + 0.75 * kBeat, 0.1, -0.4);
            }
            if (withBass) {
                // The bass on the fourth beat of each bar is an octave up.
                const int octave = (beat == 3) ? 12 : 0;
                bassNote(music, t + 0.5 * kBeat, 0.45 * kBeat, kRoots[chord] + octave, 0.45);
            }
        }
        // The pad starts at bar 8 and covers whole bars.
        if (b >= 8) padChord(music, barStart, bar, kTriads[chord], breakdown ? 0.22 : 0.12);
        if (withLead || breakdown) {
            for (int step = 0; step < 16; ++step) {
                // Sixteen sixteenth-note steps cycle through the three triad notes, switching
                // between +12 and +24 every three steps. For example, step 4 over Am is 60 + 12 +
                // 12 = 84.
                const int note = kTriads[chord][step % 3] + 12 + ((step / 3) % 2) * 12;
                // The pan alternates left and right on each step.
                const double pan = (step % 2 == 0) ? -0.5 : 0.5;
                const double gain = breakdown ? 0.08 : 0.14;
                leadNote(music, barStart + step * kBeat / 4.0, kBeat / 4.0, note, gain, pan);
            }
        }
    }
    writeWav(argv[1], music);
    return 0;
}
