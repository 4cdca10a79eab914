// SPDX-License-Identifier: GPL-3.0-or-later
// Engine costs: one frame's analysis and gain, whole-file decoding, stop latency, CPU while
// playing. Without arguments runs the Google Benchmarks; "stop-latency FILE", "playing-cpu FILE
// SECONDS", "decode-peak FILE" (load time, whole decode, peak memory) and "first-audio FILE" (load
// called to the first sample written by SDL's disk driver) print one measurement each. "long-files
// DIR" makes the test recordings: 5-, 60- and 240-minute MP3s (128 kbit/s stereo 44.1 kHz, the
// 5-minute piece repeated) and a 5-minute FLAC.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "audio/frame_analyzer.h"

using AudioAnalysis::MP3Player;
using Clock = std::chrono::steady_clock;

namespace {

// A frame with a bit of everything: a bass tone, a sweep and noise.
std::vector<float> musicLikeFrame() {
    // 1024 samples at 44.1 kHz, about 23 ms. The sum peaks at no more than 0.4 + 0.2 + 0.025 =
    // 0.625, so it never clips.
    std::vector<float> x(1024);
    uint32_t noise = 99;
    for (size_t i = 0; i < x.size(); ++i) {
        // A linear congruential generator with a fixed seed, so every run analyses the same frame.
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / 44100.0;
        // noise >> 8 keeps the top 24 bits, and dividing by 2^24 gives [0, 1), so the noise term
        // spans ±0.025. The sweep's phase (500 + 4e5 t) t rises at 500 + 8e5 t Hz: from 500 Hz at
        // the first sample to about 19 kHz at the last (t ≈ 0.0232 s).
        x[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 80 * t) +
                                  0.2 * std::sin(2 * M_PI * (500 + 4e5 * t) * t) +
                                  0.05 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5));
    }
    return x;
}

// Times one analysis call. The analyzer lives across iterations, so any state it keeps between
// frames is warm after the first. Every call gets the same frame, timestamp 0.0 and the default
// parameters.
void analyzeOneFrame(benchmark::State& state) {
    AudioAnalysis::FrameAnalyzer analyzer;
    const AudioAnalysis::AnalysisParams params;
    const std::vector<float> frame = musicLikeFrame();
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyzer.analyze(frame.data(), frame.size(), 44100, 0.0, params,
                                                  params.beat_detection));
    }
}
// Five repetitions, reporting only their mean, median and spread rather than each run.
BENCHMARK(analyzeOneFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// The automatic gain stage on one analysis frame (1024 floats, one capture hop).
void gainOneFrame(benchmark::State& state) {
    // The stage is built and configured once and reused by every iteration, so only apply is
    // timed.
    AudioAnalysis::GainStage stage;
    stage.configure({AudioAnalysis::GainMode::AUTOMATIC, 0.0});
    const std::vector<float> frame = musicLikeFrame();
    for (auto _ : state) benchmark::DoNotOptimize(stage.apply(frame.data(), frame.size(), 0.0116));
}
BENCHMARK(gainOneFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// The file comes from the environment because main hands the command line to Google Benchmark.
// Without it, the benchmark is reported as skipped with that message.
void decodeWholeFile(benchmark::State& state) {
    const char* path = std::getenv("AUDIO_BENCH_MP3");
    if (!path) {
        state.SkipWithError("set AUDIO_BENCH_MP3 to a long MP3 file");
        return;
    }
    std::cout.setstate(std::ios::failbit);  // the loader's progress lines
    for (auto _ : state) {
        // A fresh player for each iteration, so every decode starts from nothing; its destruction
        // at the end of the iteration is timed too.
        MP3Player player;
        benchmark::DoNotOptimize(player.load(path));
        // SIZE_MAX asks for every sample, so the iteration lasts until the whole file is decoded,
        // not only until load returns.
        player.wait_until_decoded(SIZE_MAX);
    }
    // Only reached after the loop; the early return above happens before the stream is silenced.
    std::cout.clear();
}
// Three fixed iterations, since each one decodes a whole long file.
BENCHMARK(decodeWholeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// steady_clock, so a wall-clock change during a measurement cannot skew it.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// User plus system CPU of the whole process, every thread included. Seconds and microseconds are
// added separately: 1 s 600000 µs user with 0 s 500000 µs system gives 1 + 1.1 = 2.1 s.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A file that fails to load prints nothing. Each round plays 300 ms first so the device is running
// when stop is called, and only the stop call is timed.
void measureStopLatency(const char* path) {
    MP3Player player;
    if (!player.load(path)) return;
    std::vector<double> latencies;
    for (int i = 0; i < 20; ++i) {
        player.play();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const Clock::time_point start = Clock::now();
        player.stop();
        latencies.push_back(secondsSince(start) * 1000.0);
    }
    // With 20 sorted values, index 10 is the upper of the two middle ones, printed as the median;
    // back() is the slowest.
    std::sort(latencies.begin(), latencies.end());
    std::fprintf(stderr, "stop latency: median %.1f ms, max %.1f ms over 20 stops\n", latencies[10],
                 latencies.back());
}

void measurePlayingCpu(const char* path, double seconds) {
    MP3Player player;
    if (!player.load(path)) return;
    player.play();
    // The 500 ms before measuring keeps the start of playback out of the figure.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpuStart = cpuSeconds();
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // CPU over wall time: 0.12 s CPU in 10 s is 1.2 %. Because every thread counts, the figure can
    // pass 100 %.
    const double used = cpuSeconds() - cpuStart, wall = secondsSince(start);
    player.stop();
    std::fprintf(stderr, "playing: %.3f s CPU over %.1f s = %.2f %% of one core (all threads)\n",
                 used, wall, 100.0 * used / wall);
}

void measureDecodePeak(const char* path) {
    // Taken before the player exists, so the growth includes the player's own allocations.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    MP3Player player;
    std::cout.setstate(std::ios::failbit);
    const double cpuStart = cpuSeconds();
    const Clock::time_point start = Clock::now();
    if (!player.load(path)) return;
    const double loaded = secondsSince(start);
    player.wait_until_decoded(SIZE_MAX);
    const double decoded = secondsSince(start), cpu = cpuSeconds() - cpuStart;
    std::cout.clear();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // Four bytes per decoded float sample, the memory the samples alone need.
    const double floatBytes = static_cast<double>(player.decoded_sample_count()) * 4;
    // ru_maxrss is in kilobytes on Linux, hence / 1024 for MB and * 1024 for bytes. It is a peak,
    // so the growth is of the high-water mark: 200 MB of growth over 100 MB of samples prints
    // 2.000.
    std::fprintf(stderr,
                 "load returned after %.3f s, whole file decoded after %.3f s (%.3f s CPU); peak "
                 "RSS %.1f MB (grew %.1f MB); float samples %.1f MB (growth / samples %.3f)\n",
                 loaded, decoded, cpu, after.ru_maxrss / 1024.0,
                 (after.ru_maxrss - before.ru_maxrss) / 1024.0, floatBytes / 1048576.0,
                 (after.ru_maxrss - before.ru_maxrss) * 1024.0 / floatBytes);
}

// Reads the file as raw floats in 4096-float blocks and stops at the first nonzero one. A file not
// yet created counts as silent, and a trailing partial float is never read because fread counts
// whole items.
bool holdsSound(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    float block[4096];
    size_t got = 0;
    bool sound = false;
    while (!sound && (got = std::fread(block, sizeof(float), 4096, file)) > 0) {
        for (size_t i = 0; i < got && !sound; ++i) sound = block[i] != 0.0f;
    }
    std::fclose(file);
    return sound;
}

void measureFirstAudio(const char* path) {
    // The process id in the name keeps concurrent runs from sharing a file.
    const std::string written = "/tmp/tavorine-first-audio-" + std::to_string(getpid()) + ".raw";
    // Set before the player is built, so SDL opens the disk driver writing to that file instead of
    // a sound card.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", written.c_str(), 1);
    MP3Player player;
    std::cout.setstate(std::ios::failbit);
    // Timing starts before load, so the figure covers loading, starting playback and the device's
    // first written sample.
    const Clock::time_point start = Clock::now();
    if (!player.load(path) || !player.play()) return;
    // Polls every millisecond, rescanning the file from its start each time; after 30 s it gives
    // up and prints that time.
    while (!holdsSound(written.c_str()) && secondsSince(start) < 30.0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double firstAudio = secondsSince(start);
    player.stop();
    std::cout.clear();
    std::remove(written.c_str());
    std::fprintf(stderr, "first audio %.3f s after load was called\n", firstAudio);
}

// Echoes each command to stderr, then hands it to the shell; callers ignore the returned status.
int run(const std::string& command) {
    std::fprintf(stderr, "%s\n", command.c_str());
    return std::system(command.c_str());
}

void makeLongFiles(const std::string& dir) {
    const std::string piece = dir + "/piece5.mp3";
    // No length tag on the piece, so joined copies are measured by the decoder as one file.
    run("sox -n -r 44100 -c 2 -b 16 -t wav - synth 300 sine 110-880 sine 660 tremolo 3 "
        "| lame --quiet -t -b 128 - '" +
        piece + "'");
    // Each file is minutes / 5 byte-for-byte copies of the piece: 1, 12 and 48 copies.
    for (int minutes : {5, 60, 240}) {
        std::string copies;
        for (int i = 0; i < minutes / 5; ++i) copies += " '" + piece + "'";
        run("cat" + copies + " > '" + dir + "/long" + std::to_string(minutes) + ".mp3'");
    }
    // The FLAC comes straight from sox: the same two sines, without the tremolo.
    run("sox -n -r 44100 -c 2 -b 16 '" + dir + "/long5.flac' synth 300 sine 110-880 sine 660");
    // Only the joined files remain; long5.mp3 is the single copy of the piece.
    std::remove(piece.c_str());
}

}  // namespace

// Each subcommand needs its arguments. A missing one, or any other first argument, falls through
// to Google Benchmark, which takes its own flags. Every measurement path returns 0, even when
// loading fails.
int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "stop-latency") == 0) {
        measureStopLatency(argv[2]);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "playing-cpu") == 0) {
        measurePlayingCpu(argv[2], std::atof(argv[3]));
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "decode-peak") == 0) {
        measureDecodePeak(argv[2]);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "first-audio") == 0) {
        measureFirstAudio(argv[2]);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "long-files") == 0) {
        makeLongFiles(argv[2]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
