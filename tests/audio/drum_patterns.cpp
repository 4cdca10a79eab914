// SPDX-License-Identifier: GPL-3.0-or-later
// Drum patterns: sox synthesises a kick, a snare and a hi-hat; the hits are laid out here on a
// sixteenth-note grid and sox writes the mix (with noise or gain where a case asks for it).
// sox -R: the noise in the drum sounds is the same on every run, so the table is repeatable.

#include "tests/audio/drum_patterns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "tests/audio/mp3_fixtures.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPatternSeconds = 24.0;

enum Drum { KICK, SNARE, HAT };

const std::vector<float>& drumSound(Drum drum) {
    static const std::vector<float> sounds[] = {
        referenceFloats(
            makeFixture("kick.wav",
                        "sox -n -r 44100 -c 1 \"$OUT\" synth 0.3 sine 160:45 fade q 0.002 0.3 "
                        "0.25 gain -2")),
        referenceFloats(
            makeFixture("snare.wav",
                        "sox -R -n -r 44100 -c 1 \"$OUT\" synth 0.2 noise synth 0.2 sine mix 190 "
                        "fade q 0.001 0.2 0.18 gain -5")),
        referenceFloats(
            makeFixture("hat.wav",
                        "sox -R -n -r 44100 -c 1 \"$OUT\" synth 0.06 noise highpass 7000 fade q "
                        "0.001 0.06 0.05 gain -12")),
    };
    return sounds[drum];
}

struct Hit {
    double time;
    Drum drum;
};

void place(std::vector<float>& mix, const Hit& hit) {
    const std::vector<float>& sound = drumSound(hit.drum);
    const size_t start = static_cast<size_t>(std::lround(hit.time * kRate));
    for (size_t i = 0; i < sound.size() && start + i < mix.size(); ++i) mix[start + i] += sound[i];
}

// A one-bar pattern of sixteenth steps repeated at `bpm`; `swing` delays the off-beat eighths
// (2/3 of the beat is a triplet swing).
struct Groove {
    std::vector<int> kick, snare, hat;  // sixteenth steps 0..15 within the bar
    double swing = 0.5;                 // where the off-beat eighth falls, as a share of the beat
};

// Beat times from a tempo curve over `seconds`, first beat at `first`.
std::vector<double> beatTimes(const std::function<double(double)>& bpm, double first,
                              double seconds) {
    std::vector<double> beats;
    for (double t = first; t < seconds - 0.5; t += 60.0 / bpm(t)) beats.push_back(t);
    return beats;
}

std::vector<Hit> hitsOf(const Groove& groove, const std::vector<double>& beats) {
    std::vector<Hit> hits;
    for (size_t b = 0; b + 1 < beats.size(); ++b) {
        const double length = beats[b + 1] - beats[b];
        const int beatInBar = static_cast<int>(b % 4);
        auto at = [&](int step) {
            const int within = step % 4;
            const double share = within == 2 ? groove.swing : within * 0.25;
            return beats[b] + share * length;
        };
        for (const auto& [steps, drum] :
             {std::pair{&groove.kick, KICK}, std::pair{&groove.snare, SNARE},
              std::pair{&groove.hat, HAT}}) {
            for (int step : *steps) {
                if (step / 4 == beatInBar) hits.push_back({at(step), drum});
            }
        }
    }
    return hits;
}

std::string writeMix(const std::string& name, const std::vector<float>& mix,
                     const std::string& effects) {
    const std::string raw = writeFixture(
        name + ".f32", std::string(reinterpret_cast<const char*>(mix.data()), mix.size() * 4));
    return makeFixture(name + ".wav",
                       "sox -t f32 -r 44100 -c 1 '" + raw + "' -b 16 \"$OUT\" " + effects);
}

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

const Groove kFourOnTheFloor{{0, 4, 8, 12}, {4, 12}, {2, 6, 10, 14}};
const Groove kBackbeat{{0, 8, 10}, {4, 12}, {0, 2, 4, 6, 8, 10, 12, 14}};

DrumPattern makePattern(const Recipe& recipe) {
    DrumPattern pattern;
    pattern.name = recipe.name;
    pattern.bpm = recipe.bpm(kPatternSeconds / 2);  // a ramp's middle
    pattern.steady = recipe.steady;
    const std::vector<double> all = beatTimes(recipe.bpm, 0.5, kPatternSeconds);
    std::vector<Hit> hits = hitsOf(recipe.groove, all);
    auto silent = [&](double t) { return t >= recipe.silentFrom && t < recipe.silentTo; };
    hits.erase(
        std::remove_if(hits.begin(), hits.end(), [&](const Hit& h) { return silent(h.time); }),
        hits.end());
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        if (!silent(all[i])) pattern.beats.push_back(all[i]);
    }
    std::vector<float> mix(static_cast<size_t>(kPatternSeconds * kRate), 0.0f);
    for (const Hit& hit : hits) place(mix, hit);
    if (recipe.noisy) addNoiseAndChord(mix);
    pattern.path = writeMix(recipe.name, mix, recipe.effects);
    return pattern;
}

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

std::vector<DrumPattern> drumPatterns() {
    std::vector<DrumPattern> patterns;
    for (const Recipe& recipe : recipes()) patterns.push_back(makePattern(recipe));
    return patterns;
}

DrumPattern drumPattern(const std::string& name) {
    for (const Recipe& recipe : recipes()) {
        if (recipe.name == name) return makePattern(recipe);
    }
    return {};
}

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

double metricalLevel(double tempo, double truth_bpm) {
    if (tempo <= 0.0) return 1.0;
    const double octaves = std::log2(tempo / truth_bpm);
    return octaves < -0.5 ? 0.5 : octaves > 0.5 ? 2.0 : 1.0;
}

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
