// SPDX-License-Identifier: GPL-3.0-or-later
// How old the newest analysed sample is when the 16 ms tick reads the features during a live
// capture, measured through SDL's disk driver with the program's analysis settings, or with
// "pulse" on the PulseAudio server PULSE_SERVER names (paplay plays the input into its default
// output, whose monitor is captured). Also the part of that age spent before the analysis
// finished, and the CPU the capture costs.
// Usage: capture_bench [SECONDS [pulse]]   (default 20; prints to standard output)

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/mp3_player.h"

using namespace AudioAnalysis;
using Clock = std::chrono::steady_clock;

namespace {

double nowSeconds() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Beats of a 60 Hz kick every 0.5 s over noise, raw float stereo at 44.1 kHz.
std::string writeInput(double seconds) {
    const std::string path = "/tmp/tavorine-capture-bench-" + std::to_string(getpid()) + ".raw";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    uint32_t noise = 7;
    const long frames = static_cast<long>(seconds * 44100);
    for (long i = 0; i < frames; ++i) {
        const double t = i / 44100.0, inBeat = std::fmod(t, 0.5);
        noise = noise * 1664525u + 1013904223u;
        const float sample =
            static_cast<float>((inBeat < 0.15 ? 0.7 * std::sin(2 * M_PI * 60 * t) : 0.0) +
                               0.05 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5));
        const float frame[2] = {sample, sample};
        std::fwrite(frame, sizeof frame, 1, file);
    }
    std::fclose(file);
    return path;
}

// The program's analysis settings that decide the timing: the engine's window and hop, the
// bridge's callback interval.
AnalysisParams programTiming() {
    AnalysisParams params;
    params.callback_interval_ms = 30;
    return params;
}

void report(const char* what, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%s: no samples\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    std::printf("%s: mean %.1f ms, median %.1f ms, 95th %.1f ms, max %.1f ms (%zu samples)\n", what,
                sum / ms.size(), ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    const bool pulse = argc > 2 && std::string(argv[2]) == "pulse";
    const std::string input = writeInput(seconds + 5.0);
    pid_t player_pid = 0;
    if (pulse) {
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        std::string path = input;
        const char* play[] = {"paplay",       "--raw",        "--format=float32le",
                              "--rate=44100", "--channels=2", path.c_str(),
                              nullptr};
        if (posix_spawnp(&player_pid, "paplay", nullptr, nullptr, const_cast<char**>(play),
                         environ) != 0) {
            std::fprintf(stderr, "cannot start paplay\n");
            return 1;
        }
    } else {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
    }

    std::mutex latestMutex;  // stands for the bridge's audio_features_mutex
    double latestArrival = 0.0;
    std::vector<double> analysedAfter;  // analysis thread only until stop
    MP3Player player;
    player.set_analysis_params(programTiming());
    player.add_continuous_callback([&](const AudioFeatures& features, double) {
        std::lock_guard<std::mutex> lock(latestMutex);
        latestArrival = features.newest_sample_arrival;
    });
    player.add_event_callback([&](const AudioFeatures& features, double) {
        analysedAfter.push_back((nowSeconds() - features.newest_sample_arrival) * 1000.0);
    });
    if (!player.start_capture("")) return 1;

    std::this_thread::sleep_for(std::chrono::seconds(pulse ? 3 : 1));  // a monitor starts late
    std::vector<double> ages;
    const double cpuStart = cpuSeconds();
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (Clock::time_point tick = start; tick < end; tick += std::chrono::milliseconds(16)) {
        std::this_thread::sleep_until(tick);
        double arrival;
        {
            std::lock_guard<std::mutex> lock(latestMutex);
            arrival = latestArrival;
        }
        if (arrival > 0.0) ages.push_back((nowSeconds() - arrival) * 1000.0);
    }
    const double cpu = cpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    player.stop();
    if (player_pid > 0) {
        kill(player_pid, SIGTERM);
        waitpid(player_pid, nullptr, 0);
    }
    std::remove(input.c_str());

    report("age of the newest analysed sample at the tick", ages);
    report("capture callback to analysed frame", analysedAfter);
    std::printf("CPU while capturing: %.1f %% of one core (all threads)\n", 100.0 * cpu / wall);
    return 0;
}
