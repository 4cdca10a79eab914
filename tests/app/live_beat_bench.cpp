// SPDX-License-Identifier: GPL-3.0-or-later
// Not a test: when the beats reach the pictures against when they are heard. The real program
// plays drum patterns with known beats (SDL's disk driver, in a window under the current
// display) with --verbose; its Beat lines give each beat's heard position H when it fired.
// Per pattern and beat source: the strict F-measure (±70 ms) of H after the first 5 s, and
// the lag H minus the true beat (median, and the 90th percentile of its size). The true beats
// are those a listener taps, as the beat map's drum table has them: half notes for the
// half-time groove above 125 BPM (either phase), quarter notes otherwise. F x2 scores the
// same beats against twice that level (the tapped beats and the midpoints); it is shown, not
// counted: the drum table accepts a tempo of twice or half the tapped one, never beats there.
//
// usage: live_beat_bench [pattern ...] [source ...]
//                                              the drum table (default: its steady patterns),
//                                              each source (default: live, energy, auto)
//        live_beat_bench pulse [pattern ...]   --capture through the sound server at
//                                              PULSE_SERVER, the pattern played with paplay
//                                              into its null sink. The captured stream starts
//                                              before the music: the shift that puts most
//                                              beats' S on true beats aligns the two, so the
//                                              lag there is H against S's own time; the delay
//                                              column is what the server reported.
//        live_beat_bench grooves [groove ...]  the tracker alone, in this process, on the beat
//                                              map's groove table (grooves x tempos x three
//                                              noise draws), each hop heard as it is analysed
//        live_beat_bench cpu                   the tracker's and the predictor's CPU per hop

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/live_beat_tracker.h"
#include "tests/app/beat_lines.h"
#include "tests/audio/drum_patterns.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"

namespace {

const std::string kProgram = TAVORINE_BINARY;
constexpr double kSkip = 5.0;          // seconds: the tracker's start is not scored
constexpr double kStartupWait = 60.0;  // seconds for the window and the music to start
// Seconds from paplay's start to its first sample in the sink's monitor, at most.
constexpr double kPlayerStartup = 0.3;

double fileSeconds(const std::string& path) {
    return std::strtod(shellOutput("soxi -D '" + path + "' 2>/dev/null").c_str(), nullptr);
}

// Runs the program until its beats have been heard up to `until` (or the time is up) and
// returns its output. A `player` command is started as soon as the capture is: the seconds
// from the one to the other go to *playerStart.
std::string beatsOfRun(const std::vector<std::string>& argv, const ProcessOptions& options,
                       double until, const std::string& player = "",
                       double* playerStart = nullptr) {
    RunningProcess program(argv, options);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartupWait + until);
    if (!player.empty() && program.waitForOutput("Capturing from ", kStartupWait)) {
        const auto captured = std::chrono::steady_clock::now();
        std::system(("(" + player + ") > /dev/null 2>&1 &").c_str());
        *playerStart =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - captured).count();
    }
    while (std::chrono::steady_clock::now() < deadline) {
        program.waitForOutput("\x01", 0.25);  // never printed: a pause that keeps reading
        const std::string output = program.output();
        const std::vector<BeatLine> lines = beatLinesIn(output);
        size_t printed = 0;
        for (size_t at = output.find("Beat at "); at != std::string::npos;
             at = output.find("Beat at ", at + 1)) {
            ++printed;
        }
        if (!lines.empty() && (lines.back().heard >= until || printed > lines.size())) break;
    }
    return program.output();
}

// The drum table's rule for where a listener taps: the half-time groove's half notes above
// 125 BPM (its snare on three is then the second beat), quarter notes otherwise.
double tappedLevel(const DrumPattern& pattern) {
    return pattern.name == "half_time" && pattern.bpm > 125.0 ? 0.5 : 1.0;
}

// The beats heard at the tapped level, and at twice it.
struct TappedTiming {
    BeatTiming tapped;
    double doubledF = 0.0;
};

TappedTiming tappedTiming(const std::vector<BeatLine>& lines, const DrumPattern& pattern,
                          double from, double to) {
    std::vector<double> heard;
    for (const BeatLine& line : lines) heard.push_back(line.heard);
    const std::vector<double> truth = beatsAtLevel(pattern.beats, tappedLevel(pattern), heard);
    TappedTiming timing;
    timing.tapped = beatTiming(lines, truth, from, to);
    timing.doubledF = beatTiming(lines, beatsAtLevel(truth, 2.0, heard), from, to).f;
    return timing;
}

std::string patternLabel(const DrumPattern& pattern) {
    const double tapped = pattern.bpm * tappedLevel(pattern);
    return pattern.name + " " + std::to_string(std::lround(pattern.bpm)) +
           (tapped != pattern.bpm ? "/" + std::to_string(std::lround(tapped)) : "");
}

void printTiming(const std::string& name, const std::string& source, const TappedTiming& t) {
    std::printf("%-24s %-7s %5.2f %5.2f %8.1f %8.1f %5zu %5zu\n", name.c_str(), source.c_str(),
                t.tapped.f, t.doubledF, t.tapped.medianLag * 1000.0, t.tapped.p90Lag * 1000.0,
                t.tapped.found, t.tapped.truth);
    std::fflush(stdout);
}

std::vector<DrumPattern> chosenPatterns(const std::vector<std::string>& names) {
    std::vector<DrumPattern> patterns;
    for (DrumPattern& pattern : drumPatterns()) {
        const bool named = std::find(names.begin(), names.end(), pattern.name) != names.end();
        if (names.empty() ? pattern.steady : named) patterns.push_back(std::move(pattern));
    }
    return patterns;
}

int diskDriverTable(const std::vector<std::string>& names,
                    const std::vector<std::string>& sources) {
    std::printf(
        "F at the tapped level (pattern BPM/tapped BPM where they differ); F x2 not counted\n");
    std::printf("%-24s %-7s %5s %5s %8s %8s %5s %5s\n", "pattern", "beats", "F", "F x2", "lag ms",
                "p90 ms", "found", "true");
    ProcessOptions options;
    options.env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"};
    for (const DrumPattern& pattern : chosenPatterns(names)) {
        const double until = pattern.beats.back() + 0.1;
        for (const std::string& source : sources) {
            const std::string output = beatsOfRun(
                {kProgram, "--windowed", "320x200", "--verbose", "--beats", source, pattern.path},
                options, until);
            printTiming(patternLabel(pattern), source,
                        tappedTiming(beatLinesIn(output), pattern, kSkip, until));
        }
    }
    return 0;
}

// The captured stream starts before the music: the shift from the pattern's time to the
// stream's is the one, within kPlayerStartup after the player was started, under which most
// beats' positions S fall on true beats. The window is shorter than a beat, so a beat put
// on the wrong phase stays wrong.
double streamShift(const std::vector<BeatLine>& lines, const std::vector<double>& truth,
                   double playerStart) {
    double best = playerStart;
    size_t bestCount = 0;
    for (const BeatLine& line : lines) {
        for (double t : truth) {
            const double shift = line.stream - t;
            if (shift < playerStart || shift > playerStart + kPlayerStartup) continue;
            size_t count = 0;
            for (const BeatLine& other : lines) {
                for (double u : truth) count += std::fabs(other.stream - u - shift) < 0.035;
            }
            if (count > bestCount) bestCount = count, best = shift;
        }
    }
    // Refined to the median of the matched beats' differences.
    std::vector<double> differences;
    for (const BeatLine& line : lines) {
        for (double t : truth) {
            if (std::fabs(line.stream - t - best) < 0.035) differences.push_back(line.stream - t);
        }
    }
    if (differences.empty()) return best;
    std::sort(differences.begin(), differences.end());
    return differences[differences.size() / 2];
}

int soundServerTable(const std::vector<std::string>& names) {
    if (!std::getenv("PULSE_SERVER")) {
        std::fprintf(stderr, "pulse: set PULSE_SERVER (scripts/pulseaudio-test-server.sh)\n");
        return 1;
    }
    std::printf(
        "F at the tapped level (pattern BPM/tapped BPM where they differ); F x2 not counted\n");
    std::printf("%-24s %-7s %5s %5s %8s %8s %5s %5s %7s %7s %8s\n", "pattern", "beats", "F", "F x2",
                "lag ms", "p90 ms", "found", "true", "tempo", "shift s", "delay ms");
    ProcessOptions options;
    options.env = {"SDL_AUDIODRIVER=pulseaudio"};
    for (const DrumPattern& pattern : chosenPatterns(names)) {
        const double length = fileSeconds(pattern.path);
        for (const char* source : {"live", "energy"}) {
            double playerStart = 0.0;
            const std::string output = beatsOfRun(
                {kProgram, "--windowed", "320x200", "--verbose", "--capture", "--beats", source},
                options, length + 1.0, "paplay --device=tavorine_test '" + pattern.path + "'",
                &playerStart);
            std::vector<BeatLine> lines = beatLinesIn(output);
            // The capture delay the program last took from the server.
            double delayMs = 0.0;
            const char* reported = "Capture delay: ";
            for (size_t at = output.find(reported); at != std::string::npos;
                 at = output.find(reported, at + 1)) {
                std::sscanf(output.c_str() + at + std::strlen(reported), "%lf", &delayMs);
            }
            const double shift = streamShift(lines, pattern.beats, playerStart);
            for (BeatLine& line : lines) line.heard -= shift, line.stream -= shift;
            const TappedTiming timing = tappedTiming(lines, pattern, kSkip, length - 0.3);
            // The tempo the beats keep: the median interval between the last ten.
            std::vector<double> gaps;
            for (size_t i = lines.size() > 10 ? lines.size() - 10 : 1; i < lines.size(); ++i) {
                if (lines[i].stream < length) gaps.push_back(lines[i].stream - lines[i - 1].stream);
            }
            std::sort(gaps.begin(), gaps.end());
            const double tempo = gaps.empty() ? 0.0 : 60.0 / gaps[gaps.size() / 2];
            std::printf("%-24s %-7s %5.2f %5.2f %8.1f %8.1f %5zu %5zu %7.1f %7.3f %8.1f\n",
                        patternLabel(pattern).c_str(), source, timing.tapped.f, timing.doubledF,
                        timing.tapped.medianLag * 1000.0, timing.tapped.p90Lag * 1000.0,
                        timing.tapped.found, timing.tapped.truth, tempo, shift, delayMs);
            std::fflush(stdout);
        }
    }
    return 0;
}

// The drum table, and the two-step the live patterns add to it.
std::vector<GrooveTempos> grooveRows() {
    std::vector<GrooveTempos> rows = grooveTable();
    rows.push_back({"two_step", {140, 160, 174}, 1000});
    return rows;
}

// The beats a take gets from the tracker fed hop by hop, each hop heard as it is analysed.
std::vector<BeatLine> trackerBeats(const DrumTake& take) {
    constexpr size_t kHop = 512;
    AudioAnalysis::LiveBeatTracker tracker(44100, kHop);
    std::vector<BeatLine> lines;
    for (size_t h = 0; (h + 1) * kHop <= take.samples.size(); ++h) {
        tracker.process(take.samples.data() + h * kHop, kHop, 1);
        const double heard = tracker.analysed_until();
        for (double beat : tracker.take_due(heard)) lines.push_back({beat, heard, 0.0, "live"});
    }
    return lines;
}

int grooveTableRun(const std::vector<std::string>& names) {
    std::printf("%-18s %6s %6s %5s %5s %8s %8s\n", "groove", "BPM", "seed", "F", "F x2",
                "lag ms", "p90 ms");
    size_t rows = 0, passed = 0;
    double worst = 1.0;
    for (const GrooveTempos& row : grooveRows()) {
        if (!names.empty() && std::find(names.begin(), names.end(), row.groove) == names.end()) {
            continue;
        }
        for (double bpm : row.bpms) {
            for (uint32_t seed : grooveSeeds()) {
                const DrumTake take = drumTake(row.groove, bpm, seed);
                const std::vector<BeatLine> lines = trackerBeats(take);
                std::vector<double> heard;
                for (const BeatLine& line : lines) heard.push_back(line.heard);
                const std::vector<double> truth =
                    beatsAtLevel(take.beats, bpm > row.halfAbove ? 0.5 : 1.0, heard);
                const double until = take.beats.back() + 0.1;
                const BeatTiming timing = beatTiming(lines, truth, kSkip, until);
                const double doubled =
                    beatTiming(lines, beatsAtLevel(truth, 2.0, heard), kSkip, until).f;
                std::printf("%-18s %6.1f %6u %5.2f %5.2f %8.1f %8.1f\n", row.groove.c_str(), bpm,
                            seed, timing.f, doubled, timing.medianLag * 1000.0, timing.p90Lag * 1000.0);
                ++rows;
                passed += timing.f >= 0.9;
                worst = std::min(worst, timing.f);
            }
        }
    }
    std::printf("%zu of %zu rows at F >= 0.90; the lowest F %.2f\n", passed, rows, worst);
    return 0;
}

int cpuPerHop() {
    constexpr size_t kHop = 512;
    const DrumTake take = drumTake("backbeat", 120.0, 1);
    AudioAnalysis::LiveBeatTracker tracker(44100, kHop);
    const size_t hops = take.samples.size() / kHop;
    double heard = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < 5; ++pass) {
        tracker.restart(0.0);
        for (size_t h = 0; h < hops; ++h) {
            tracker.process(take.samples.data() + h * kHop, kHop, 1);
            heard = static_cast<double>((h + 1) * kHop) / 44100.0;
            tracker.take_due(heard);
        }
    }
    const double total =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    AudioAnalysis::BeatPredictor predictor;
    const auto predictorStart = std::chrono::steady_clock::now();
    size_t fired = 0;
    constexpr size_t kSteps = 1000000;
    for (size_t step = 0; step < kSteps; ++step) {
        const double now = static_cast<double>(step) * kHop / 44100.0;
        if (step % 43 == 0) predictor.detect(now);
        fired += predictor.due(now).size();
    }
    const double predictorTotal =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - predictorStart).count();
    std::printf("tracker and predictor: %.1f us per hop of %zu frames (%.2f %% of its %.1f ms)\n",
                total / (5.0 * hops) * 1e6, kHop, 100.0 * total / (5.0 * hops) / (kHop / 44100.0),
                kHop * 1000.0 / 44100.0);
    std::printf("predictor alone: %.3f us per hop (%zu beats fired)\n",
                predictorTotal / kSteps * 1e6, fired);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "cpu") return cpuPerHop();
    if (!args.empty() && args[0] == "grooves") {
        return grooveTableRun(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    if (!args.empty() && args[0] == "pulse") {
        return soundServerTable(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    std::vector<std::string> patterns, sources;
    for (const std::string& arg : args) {
        const bool isSource = arg == "live" || arg == "energy" || arg == "auto";
        (isSource ? sources : patterns).push_back(arg);
    }
    if (sources.empty()) sources = {"live", "energy", "auto"};
    return diskDriverTable(patterns, sources);
}
