// SPDX-License-Identifier: GPL-3.0-or-later
// Measures what video output costs the render loop, at the size the program renders by default:
//   video_bench [frames] [output.mp4|.mkv|pattern.png]
// Two picture kinds: "grid" is 4 x 4 cells of random colour, a fifth of them changing each
// frame (like the demo's pixel grid); "noise" is a new random value in every byte, the
// encoder's worst case. For each:
//   back-to-back: frames handed over as fast as the writer takes them; wall time per frame is
//     the writer's throughput, and the CPU of every thread but the caller's is the encoding
//     cost per frame (colour conversion + x264 + AAC + muxing);
//   paced: one frame per 50 ms (render time at 1280 x 720 here), so the ring never fills and
//     the caller's time in writeVideoFrame is just the copy into the ring.
// Page faults per frame include the writer's start-up (its ring is touched once).

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "video/video.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kSampleRate = 44100;
constexpr int kPicturePool = 16;  // distinct pictures, made before timing starts

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

std::vector<std::vector<std::uint8_t>> makePictures(bool noise) {
    std::mt19937 random(1);
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<std::uint32_t> cells((kWidth / 4) * (kHeight / 4));
    for (std::uint32_t& cell : cells) cell = random() | 0xff000000u;
    for (int p = 0; p < kPicturePool; ++p) {
        std::vector<std::uint8_t> rgba(std::size_t(kWidth) * kHeight * 4);
        if (noise) {
            for (std::uint8_t& byte : rgba) byte = std::uint8_t(random());
        } else {
            for (std::uint32_t& cell : cells)
                if (random() % 5 == 0) cell = random() | 0xff000000u;
            auto* pixels = reinterpret_cast<std::uint32_t*>(rgba.data());
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    pixels[y * kWidth + x] = cells[(y / 4) * (kWidth / 4) + x / 4];
        }
        pictures.push_back(std::move(rgba));
    }
    return pictures;
}

struct Measurement {
    double callerMeanMs = 0, callerMedianMs = 0, encoderCpuMs = 0, wallMs = 0, faults = 0;
};

Measurement measure(const std::vector<std::vector<std::uint8_t>>& pictures, const std::string& path,
                    int frames, double paceMs) {
    const std::vector<float> tickOfSound(706 * 2, 0.1f);  // 16 ms of stereo at 44.1 kHz
    VideoSettings settings;
    settings.path = path;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.sampleRate = kSampleRate;
    settings.replace = true;  // the bench's own file, made again for each measurement
    std::string error;
    const double processStart = processCpuSeconds(), callerStart = threadCpuSeconds();
    const long faultsStart = minorFaults();
    const auto wallStart = std::chrono::steady_clock::now();
    VideoWriterPtr writer = openVideoWriter(settings, &error);
    if (!writer) {
        std::fprintf(stderr, "video_bench: %s\n", error.c_str());
        std::exit(1);
    }
    std::vector<double> callerMs;
    for (int frame = 0; frame < frames; ++frame) {
        const auto before = std::chrono::steady_clock::now();
        writeVideoFrame(*writer, pictures[frame % kPicturePool].data());
        callerMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before)
                .count());
        writeVideoAudio(*writer, tickOfSound.data(), 706);
        if (paceMs > 0)
            std::this_thread::sleep_until(before +
                                          std::chrono::duration<double, std::milli>(paceMs));
    }
    if (!closeVideoWriter(*writer, &error)) {
        std::fprintf(stderr, "video_bench: %s\n", error.c_str());
        std::exit(1);
    }
    Measurement result;
    result.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart)
            .count() /
        frames;
    const double callerCpu = threadCpuSeconds() - callerStart;
    result.encoderCpuMs = (processCpuSeconds() - processStart - callerCpu) * 1000 / frames;
    result.faults = double(minorFaults() - faultsStart) / frames;
    std::sort(callerMs.begin(), callerMs.end());
    for (double ms : callerMs) result.callerMeanMs += ms / frames;
    result.callerMedianMs = callerMs[callerMs.size() / 2];
    std::remove(path.c_str());
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    // As the program does at start-up: large buffers stay mapped instead of faulting back in.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const std::string path = argc > 2 ? argv[2] : "/tmp/tavorine-video-bench.mp4";
    std::printf("%d frames at %dx%d into %s\n", frames, kWidth, kHeight, path.c_str());
    for (const char* kind : {"grid", "noise"}) {
        const auto pictures = makePictures(kind[0] == 'n');
        const Measurement discard = measure(pictures, "", frames, 0);
        const Measurement fast = measure(pictures, path, frames, 0);
        const Measurement paced = measure(pictures, path, frames, 50);
        std::printf("%-5s discard: writeVideoFrame %.3f ms\n", kind, discard.callerMeanMs);
        std::printf(
            "%-5s back-to-back: %.2f ms/frame wall, encoder CPU %.2f ms/frame, "
            "%.1f faults/frame\n",
            kind, fast.wallMs, fast.encoderCpuMs, fast.faults);
        std::printf(
            "%-5s paced 50 ms: writeVideoFrame median %.2f ms, mean %.2f ms, encoder CPU "
            "%.2f ms/frame\n",
            kind, paced.callerMedianMs, paced.callerMeanMs, paced.encoderCpuMs);
    }
}
