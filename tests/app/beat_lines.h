// SPDX-License-Identifier: GPL-3.0-or-later
// The Beat lines of --verbose, read back and scored against known beats: when the beats
// reached the pictures against when a listener hears them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/audio/drum_patterns.h"

struct BeatLine {
    double stream = 0.0;  // S: the position the beat stands for
    double heard = 0.0;   // H: the position heard when it fired
    double strength = 0.0;
    std::string source;
};

// The Beat lines of one pass through the music: they stop where the stream runs back (a loop).
inline std::vector<BeatLine> beatLinesIn(const std::string& output) {
    std::vector<BeatLine> lines;
    std::istringstream in(output);
    for (std::string text; std::getline(in, text);) {
        BeatLine line;
        char source[32] = {};
        if (std::sscanf(text.c_str(), "Beat at %lf s (%31[^)]), heard %lf s, strength %lf",
                        &line.stream, source, &line.heard, &line.strength) != 4) {
            continue;
        }
        if (!lines.empty() && line.stream < lines.back().stream - 1.0) break;
        line.source = source;
        lines.push_back(line);
    }
    return lines;
}

struct BeatTiming {
    double f = 0.0;          // strict F-measure of the heard times, ±70 ms
    double medianLag = 0.0;  // H minus the true beat, seconds, over the matched beats
    double p90Lag = 0.0;     // the 90th percentile of |H minus the true beat|
    size_t matched = 0, truth = 0, found = 0;
};

// The beats heard within [from, to] against the true beats there.
inline BeatTiming beatTiming(const std::vector<BeatLine>& lines, const std::vector<double>& truth,
                             double from, double to, double window = 0.07) {
    std::vector<double> heard, inSpan;
    for (const BeatLine& line : lines) {
        if (line.heard >= from && line.heard <= to) heard.push_back(line.heard);
    }
    for (double t : truth) {
        if (t >= from && t <= to) inSpan.push_back(t);
    }
    BeatTiming timing;
    timing.truth = inSpan.size();
    timing.found = heard.size();
    timing.f = fMeasure(heard, inSpan, window);
    std::vector<double> lags, sizes;
    for (double t : inSpan) {
        const auto nearest = std::min_element(heard.begin(), heard.end(), [t](double a, double b) {
            return std::fabs(a - t) < std::fabs(b - t);
        });
        if (nearest == heard.end() || std::fabs(*nearest - t) > window) continue;
        lags.push_back(*nearest - t);
        sizes.push_back(std::fabs(*nearest - t));
    }
    timing.matched = lags.size();
    if (lags.empty()) return timing;
    std::sort(lags.begin(), lags.end());
    std::sort(sizes.begin(), sizes.end());
    timing.medianLag = lags[lags.size() / 2];
    timing.p90Lag = sizes[std::min(sizes.size() - 1, sizes.size() * 9 / 10)];
    return timing;
}
