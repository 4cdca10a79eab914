// SPDX-License-Identifier: GPL-3.0-or-later
// Drum patterns: sox synthesises a kick and shapes a snare and a hi-hat from white noise drawn
// here from a seed; the hits are laid out here on a sixteenth-note grid and sox writes the mix
// (with noise or gain where a case asks for it). A seed gives the same drums on every run.

#include "tests/audio/drum_patterns.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>

#include "tests/audio/mp3_fixtures.h"

namespace {

// Every sample count and every time-to-sample conversion below uses this rate.
constexpr int kRate = 44100;
// Each named pattern and take lasts 24 s; beats stop half a second before the end.
constexpr double kPatternSeconds = 24.0;
constexpr uint32_t kTableSeed = 1;  // the noise of the named patterns' drums

enum Drum { KICK, SNARE, HAT };

// White noise as sox's synth gives it at 44.1 kHz (made at 48 kHz and resampled): about
// normal, RMS 0.38, within full scale.
std::string noiseFixture(const std::string& name, std::mt19937& draw, double seconds) {
    // The values are clamped to [-1, 1] and written as raw native floats, which sox reads back as
    // f32.
    std::normal_distribution<float> normal(0.0f, 0.38f);
    std::vector<float> noise(static_cast<size_t>(std::lround(seconds * kRate)));
    for (float& v : noise) v = std::clamp(normal(draw), -1.0f, 1.0f);
    return writeFixture(name, std::string(reinterpret_cast<const char*>(noise.data()),
                                          noise.size() * sizeof(float)));
}

// The three drums for one seed, made once per seed.
const std::vector<float>& drumSound(Drum drum, uint32_t seed) {
    // The kick is pure synthesis, made once and shared by every seed.
    static const std::vector<float> kick = referenceFloats(
        makeFixture("kick.wav",
                    "sox -n -r 44100 -c 1 \"$OUT\" synth 0.3 sine 160:45 fade q 0.002 0.3 "
                    "0.25 gain -2"));
    // One snare and hi-hat pair per seed, cached for the process, so a seed asked for again reuses
    // its sounds.
    static std::map<uint32_t, std::pair<std::vector<float>, std::vector<float>>> made;
    if (drum == KICK) return kick;
    auto found = made.find(seed);
    if (found == made.end()) {
        // Snare noise is drawn before hat noise from the same generator, so the hat depends on
        // both the seed and the snare's 0.2 s length.
        std::mt19937 draw(seed);
        const std::string id = std::to_string(seed);
        // Closes the quoted input path and names sox's output before the effects.
        const std::string toOut = "' \"$OUT\" ";
        const std::string snareNoise = noiseFixture("snare_noise_" + id + ".f32", draw, 0.2);
        const std::string hatNoise = noiseFixture("hat_noise_" + id + ".f32", draw, 0.06);
        // The snare mixes the seeded noise with a 190 Hz sine; the hat below is that noise
        // high-passed at 7 kHz.
        std::vector<float> snare = referenceFloats(
            makeFixture("snare_" + id + ".wav", "sox -t f32 -r 44100 -c 1 '" + snareNoise + toOut +
                                                    "synth 0.2 sine mix 190 fade q 0.001 0.2 "
                                                    "0.18 gain -5"));
        std::vector<float> hat = referenceFloats(
            makeFixture("hat_" + id + ".wav", "sox -t f32 -r 44100 -c 1 '" + hatNoise + toOut +
                                                  "highpass 7000 fade q 0.001 0.06 0.05 gain -12"));
        found = made.emplace(seed, std::pair{std::move(snare), std::move(hat)}).first;
    }
    return drum == SNARE ? found->second.first : found->second.second;
}

struct Hit {
    double time;
    Drum drum;
    float gain;
};

// Adds the scaled sound at the rounded sample index, a hit at 0.5 s starting at sample 22050;
// overlapping hits sum without clipping, and a tail past the end is cut.
void place(std::vector<float>& mix, const Hit& hit, uint32_t seed) {
    const std::vector<float>& sound = drumSound(hit.drum, seed);
    const size_t start = static_cast<size_t>(std::lround(hit.time * kRate));
    for (size_t i = 0; i < sound.size() && start + i < mix.size(); ++i) {
        mix[start + i] += hit.gain * sound[i];
    }
}

// A one-bar pattern of sixteenth steps repeated at `bpm`; `swing` delays the off-beat eighths
// (2/3 of the beat is a triplet swing).
struct Groove {
    std::vector<int> kick, snare, hat;  // sixteenth steps 0..15 within the bar
    double swing = 0.5;                 // where the off-beat eighth falls, as a share of the beat
    float hatGain = 1.0f;               // open hats ring louder than closed ones
};

// Beat times from a tempo curve over `seconds`, first beat at `first`.
std::vector<double> beatTimes(const std::function<double(double)>& bpm, double first,
                              double seconds) {
    std::vector<double> beats;
    // Each step is 60/bpm at the current beat, so a ramp sets each interval from the tempo where
    // that beat falls. At 120 BPM from 0.5 s over 24 s, this gives 46 beats, 0.5 through 23.0.
    for (double t = first; t < seconds - 0.5; t += 60.0 / bpm(t)) beats.push_back(t);
    return beats;
}

std::vector<Hit> hitsOf(const Groove& groove, const std::vector<double>& beats) {
    std::vector<Hit> hits;
    // The last beat gets no hits, because its length needs the next beat; every fourth beat from
    // the first starts a bar.
    for (size_t b = 0; b + 1 < beats.size(); ++b) {
        const double length = beats[b + 1] - beats[b];
        const int beatInBar = static_cast<int>(b % 4);
        auto at = [&](int step) {
            // Within a beat, steps 0, 1 and 3 fall at 0, 1/4 and 3/4, and step 2 falls at the
            // swing share. At 110 BPM with swing 2/3, step 2 comes 0.364 s after the beat instead
            // of 0.273 s.
            const int within = step % 4;
            const double share = within == 2 ? groove.swing : within * 0.25;
            return beats[b] + share * length;
        };
        for (const auto& [steps, drum] :
             {std::pair{&groove.kick, KICK}, std::pair{&groove.snare, SNARE},
              std::pair{&groove.hat, HAT}}) {
            for (int step : *steps) {
                // step / 4 is the beat of the bar the step belongs to, so step 10 sounds on the
                // third beat at its swing point.
                if (step / 4 == beatInBar)
                    hits.push_back({at(step), drum, drum == HAT ? groove.hatGain : 1.0f});
            }
        }
    }
    return hits;
}

std::string writeMix(const std::string& name, const std::vector<float>& mix,
                     const std::string& effects) {
    // Four bytes per float, native order; sox turns the mix into 16-bit WAV and applies any
    // effects on the way.
    const std::string raw = writeFixture(
        name + ".f32", std::string(reinterpret_cast<const char*>(mix.data()), mix.size() * 4));
    return makeFixture(name + ".wav",
                       "sox -t f32 -r 44100 -c 1 '" + raw + "' -b 16 \"$OUT\" " + effects);
}

// With silentFrom and silentTo both 0 the range [0, 0) is empty, so nothing is silenced.
struct Recipe {
    std::string name;
    Groove groove;
    std::function<double(double)> bpm;
    bool steady = true;
    std::string effects;                      // sox effects on the mix
    double silentFrom = 0.0, silentTo = 0.0;  // seconds without hits (and without true beats)
    bool noisy = false;                       // white noise and a sustained chord under the drums
};

// Noise at about -20 dBFS and a three-note chord, as other instruments would fill the mix.
void addNoiseAndChord(std::vector<float>& mix) {
    // A linear congruential generator from a fixed state, so the noise is the same on every run
    // whatever the drum seed. The top 24 bits divided by 2^24 lie in [0, 1), giving uniform noise
    // within ±0.175, plus three sines at 0.06 each.
    uint32_t state = 2024;
    for (size_t i = 0; i < mix.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.35;
        const double t = static_cast<double>(i) / kRate;
        double chord = 0.0;
        for (double f : {220.0, 277.2, 329.6}) chord += 0.06 * std::sin(2 * M_PI * f * t);
        mix[i] += static_cast<float>(noise + chord);
    }
}

// The fields in order are kick, snare and hat steps; swing and hat gain keep their defaults.
const Groove kFourOnTheFloor{{0, 4, 8, 12}, {4, 12}, {2, 6, 10, 14}};
const Groove kBackbeat{{0, 8, 10}, {4, 12}, {0, 2, 4, 6, 8, 10, 12, 14}};
const std::vector<int> kEighths{0, 2, 4, 6, 8, 10, 12, 14};

// The grooves a take may be made of, by name.
const std::map<std::string, Groove>& grooves() {
    // Looked up by drumTake; these names differ from the named patterns' names in recipes().
    static const std::map<std::string, Groove> named = {
        {"four_on_the_floor", kFourOnTheFloor},
        {"backbeat", {{0, 8}, {4, 12}, kEighths}},
        {"half_time", {{0, 14}, {8}, kEighths}},
        {"syncopated", {{0, 6, 10}, {4, 12}, kEighths}},
        {"swung", {{0, 8}, {4, 12}, kEighths, 2.0 / 3.0}},
        {"breakbeat", {{0, 2, 10}, {4, 7, 9, 12}, kEighths}},
        {"two_step", {{0, 10}, {4, 12}, kEighths}},  // the 174 BPM pattern's
        {"offbeat_open_hats", {{0, 4, 8, 12}, {}, {2, 6, 10, 14}, 0.5, 4.0f}},
    };
    return named;
}

// The hits of `groove` over `seconds` at a tempo curve, with the drums of `seed`, and the beats
// under them (those in [silentFrom, silentTo) left out, as their hits are).
DrumTake takeOf(const Groove& groove, const std::function<double(double)>& bpm, uint32_t seed,
                double silentFrom = 0.0, double silentTo = 0.0) {
    DrumTake take;
    const std::vector<double> all = beatTimes(bpm, 0.5, kPatternSeconds);
    std::vector<Hit> hits = hitsOf(groove, all);
    auto silent = [&](double t) { return t >= silentFrom && t < silentTo; };
    // Hits and truth beats inside [silentFrom, silentTo) are both dropped, so the truth never
    // holds a beat that has no sound.
    hits.erase(
        std::remove_if(hits.begin(), hits.end(), [&](const Hit& h) { return silent(h.time); }),
        hits.end());
    // The final beat is left out of the truth, as hitsOf gives it no hits.
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        if (!silent(all[i])) take.beats.push_back(all[i]);
    }
    // 24 s at 44.1 kHz is 1,058,400 samples.
    take.samples.assign(static_cast<size_t>(kPatternSeconds * kRate), 0.0f);
    for (const Hit& hit : hits) place(take.samples, hit, seed);
    return take;
}

DrumPattern makePattern(const Recipe& recipe) {
    DrumPattern pattern;
    pattern.name = recipe.name;
    // The tempo curve read at 12 s: the ramp 100 + 30 t / 24 reports 115 BPM.
    pattern.bpm = recipe.bpm(kPatternSeconds / 2);  // a ramp's middle
    pattern.steady = recipe.steady;
    DrumTake take =
        takeOf(recipe.groove, recipe.bpm, kTableSeed, recipe.silentFrom, recipe.silentTo);
    pattern.beats = take.beats;
    // The noise and chord are added before writeMix, so a case's gain effects act on drums and
    // noise together.
    if (recipe.noisy) addNoiseAndChord(take.samples);
    pattern.path = writeMix(recipe.name, take.samples, recipe.effects);
    return pattern;
}

// Fields follow Recipe's order. silent_bar at 120 BPM loses the beats at 10.5, 11.0, 11.5 and
// 12.0, while 12.5 stays, as the range is half-open.
std::vector<Recipe> recipes() {
    auto steady = [](double bpm) { return [bpm](double) { return bpm; }; };
    return {
        {"four_on_the_floor", kFourOnTheFloor, steady(128.0), true, "", 0.0, 0.0, false},
        {"backbeat_rock", kBackbeat, steady(120.0), true, "", 0.0, 0.0, false},
        {"syncopated_kick",
         {{0, 6, 10}, {4, 12}, {0, 2, 4, 6, 8, 10, 12, 14}},
         steady(100.0),
         true,
         "",
         0.0,
         0.0,
         false},
        {"half_time",
         {{0, 14}, {8}, {0, 2, 4, 6, 8, 10, 12, 14}},
         steady(140.0),
         true,
         "",
         0.0,
         0.0,
         false},
        {"swung_eighths",
         {{0, 8}, {4, 12}, {0, 2, 4, 6, 8, 10, 12, 14}, 2.0 / 3.0},
         steady(110.0),
         true,
         "",
         0.0,
         0.0,
         false},
        {"fast_174",
         {{0, 10}, {4, 12}, {0, 2, 4, 6, 8, 10, 12, 14}},
         steady(174.0),
         true,
         "",
         0.0,
         0.0,
         false},
        {"noisy_mix", kBackbeat, steady(124.0), true, "gain -n -1", 0.0, 0.0, true},
        {"quiet_copy", kFourOnTheFloor, steady(128.0), true, "gain -n -30", 0.0, 0.0, false},
        {"tempo_ramp", kBackbeat, [](double t) { return 100.0 + 30.0 * t / kPatternSeconds; },
         false, "", 0.0, 0.0, false},
        {"silent_bar", kBackbeat, steady(120.0), true, "", 10.5, 12.5, false},
    };
}

}  // namespace

// Every call builds and writes each pattern again through makePattern.
std::vector<DrumPattern> drumPatterns() {
    std::vector<DrumPattern> patterns;
    for (const Recipe& recipe : recipes()) patterns.push_back(makePattern(recipe));
    return patterns;
}

// An unknown name gives a default DrumPattern with no path and no beats.
DrumPattern drumPattern(const std::string& name) {
    for (const Recipe& recipe : recipes()) {
        if (recipe.name == name) return makePattern(recipe);
    }
    return {};
}

// An unknown groove gives an empty take; otherwise the tempo is constant and the snare and hat
// come from `seed`.
DrumTake drumTake(const std::string& groove, double bpm, uint32_t seed) {
    const auto found = grooves().find(groove);
    if (found == grooves().end()) return {};
    return takeOf(
        found->second, [bpm](double) { return bpm; }, seed);
}

// Eighth notes run from 0.3 s to one second before the end, and on-beat times are appended to
// `beats`, which is not cleared. The chord changes every eight eighths, cycling through four
// chords. Notes are semitones with 69 at 440 Hz; off-beats sound an octave up at offGain. Each
// note has five harmonics weighted 1/h², decays over 0.25 s and lasts 0.9 s. With `bass`, a root
// two octaves down sounds on every fourth eighth.
std::vector<float> pluckedEighths(double bpm, double offGain, bool bass, double seconds,
                                  std::vector<double>& beats) {
    const double beat = 60.0 / bpm;
    std::vector<float> x(static_cast<size_t>(seconds * kRate), 0.0f);
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    int eighth = 0;
    for (double t = 0.3; t < seconds - 1.0; t += beat / 2, ++eighth) {
        const bool onBeat = eighth % 2 == 0;
        if (onBeat) beats.push_back(t);
        const int* chord = chords[(eighth / 8) % 4];
        const int note = chord[eighth % 3] + (onBeat ? 0 : 12);
        const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        const double bassHz = 440.0 * std::pow(2.0, (chord[0] - 24 - 69) / 12.0);
        const double gain = onBeat ? 0.3 : offGain;
        const size_t start = static_cast<size_t>(t * kRate);
        for (size_t i = 0; i < static_cast<size_t>(0.9 * kRate) && start + i < x.size(); ++i) {
            const double age = static_cast<double>(i) / kRate;
            double v = 0;
            for (int h = 1; h <= 5; ++h) v += std::sin(2 * M_PI * hz * h * age) / (h * h);
            v *= gain * std::exp(-age / 0.25);
            if (bass && eighth % 4 == 0) {
                v += 0.25 * std::exp(-age / 0.4) * std::sin(2 * M_PI * bassHz * age);
            }
            x[start + i] += static_cast<float>(v);
        }
    }
    return x;
}

// Clicks of 15 ms at 1500 Hz with a 4 ms decay, one per beat from `first`, written through
// writeMix without effects.
std::string clickTrackWav(const std::string& name, double bpm, double seconds, double first) {
    std::vector<float> mix(static_cast<size_t>(seconds * kRate), 0.0f);
    for (double t = first; t < seconds; t += 60.0 / bpm) {
        const size_t start = static_cast<size_t>(t * kRate);
        for (size_t i = 0; i < static_cast<size_t>(0.015 * kRate) && start + i < mix.size(); ++i) {
            const double age = static_cast<double>(i) / kRate;
            mix[start + i] +=
                static_cast<float>(0.8 * std::exp(-age / 0.004) * std::sin(2 * M_PI * 1500 * age));
        }
    }
    return writeMix(name, mix, "");
}

// Greedy matching: each truth beat takes the nearest unused found beat within `window`. Two empty
// lists score 1 and one empty list scores 0. For found {1.0, 2.0, 3.1} and truth {1.0, 2.0}, hits
// = 2, precision = 2/3, recall = 1, and F = 0.8.
double fMeasure(const std::vector<double>& found, const std::vector<double>& truth, double window) {
    if (found.empty() || truth.empty()) return found.empty() && truth.empty() ? 1.0 : 0.0;
    std::vector<bool> used(found.size(), false);
    size_t hits = 0;
    for (double t : truth) {
        size_t best = found.size();
        for (size_t i = 0; i < found.size(); ++i) {
            if (used[i] || std::fabs(found[i] - t) > window) continue;
            if (best == found.size() || std::fabs(found[i] - t) < std::fabs(found[best] - t))
                best = i;
        }
        if (best < found.size()) {
            used[best] = true;
            ++hits;
        }
    }
    const double precision = static_cast<double>(hits) / found.size();
    const double recall = static_cast<double>(hits) / truth.size();
    return hits == 0 ? 0.0 : 2.0 * precision * recall / (precision + recall);
}

// More than half an octave off counts as double or half: 240 against 120 gives 2.0, 60 against 120
// gives 0.5. A tempo of zero or below counts as level 1.
double metricalLevel(double tempo, double truth_bpm) {
    if (tempo <= 0.0) return 1.0;
    const double octaves = std::log2(tempo / truth_bpm);
    return octaves < -0.5 ? 0.5 : octaves > 0.5 ? 2.0 : 1.0;
}

// Level 2 inserts midpoints between truth beats. Level 0.5 keeps the even or the odd beats,
// whichever the found beats match better, with ties going to even.
std::vector<double> beatsAtLevel(const std::vector<double>& truth, double level,
                                 const std::vector<double>& found) {
    if (level == 1.0) return truth;
    std::vector<double> out;
    if (level > 1.0) {
        for (size_t i = 0; i < truth.size(); ++i) {
            out.push_back(truth[i]);
            if (i + 1 < truth.size()) out.push_back(0.5 * (truth[i] + truth[i + 1]));
        }
        return out;
    }
    std::vector<double> even, odd;
    for (size_t i = 0; i < truth.size(); ++i) (i % 2 == 0 ? even : odd).push_back(truth[i]);
    return fMeasure(found, even) >= fMeasure(found, odd) ? even : odd;
}

// Each row names a groove from grooves() with the tempos to try it at and a further count.
const std::vector<GrooveTempos>& grooveTable() {
    static const std::vector<GrooveTempos> table = {
        {"four_on_the_floor", {80, 96, 112, 124, 138, 150, 166, 180}, 1000},
        {"backbeat", {82, 94, 100, 104, 118, 132, 154, 172}, 1000},
        {"half_time", {84, 98, 108, 120, 134, 146, 160, 178}, 125},
        {"syncopated", {86, 92, 95, 106, 116, 128, 144, 168}, 1000},
        {"swung", {80, 90, 102, 114, 126, 140, 156, 176}, 1000},
        // Snares three sixteenths apart and on the half bar: pulses at 4/3 and 1/2 of the pace.
        {"breakbeat", {88, 97, 110, 122, 136, 152, 164, 174}, 1000},
        // Loud open hats between the kicks: the full envelope peaks on the off-beats.
        {"offbeat_open_hats", {80, 90, 100, 110, 120, 130, 140, 160, 180}, 1000},
    };
    return table;
}

// Drum seeds for drumTake; each gives a different snare and hat noise.
const std::vector<uint32_t>& grooveSeeds() {
    static const std::vector<uint32_t> seeds = {7, 1999, 65537};
    return seeds;
}
