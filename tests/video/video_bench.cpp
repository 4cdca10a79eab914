// Measures what video output costs the render loop, at the size the program renders by default:
//   video_bench [frames] [output.mp4|.mkv|pattern.png]
// For each picture kind it prints the time the caller spends in writeVideoFrame (copy and any
// wait for a free slot), the CPU the encoding side uses per frame (all threads but the caller's),
// and page faults per frame. "grid" is 4 x 4 cells of random colour, a fifth of them changing
// each frame (like the demo's pixel grid); "noise" is a new random value in every byte, the
// encoder's worst case. The writer runs with nothing else busy, so encoding here does not
// compete with a renderer for the two cores.

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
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

void measure(const char* kind, const std::string& path, int frames) {
    const std::vector<std::vector<std::uint8_t>> pictures = makePictures(kind[0] == 'n');
    const std::vector<float> tickOfSound(706 * 2, 0.1f);
    VideoSettings settings;
    settings.path = path;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.sampleRate = kSampleRate;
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
    }
    if (!closeVideoWriter(*writer, &error)) {
        std::fprintf(stderr, "video_bench: %s\n", error.c_str());
        std::exit(1);
    }
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double callerCpu = threadCpuSeconds() - callerStart;
    const double encoderCpu = processCpuSeconds() - processStart - callerCpu;
    const long faults = minorFaults() - faultsStart;
    std::sort(callerMs.begin(), callerMs.end());
    double callerTotal = 0;
    for (double ms : callerMs) callerTotal += ms;
    std::printf(
        "%-5s %-26s writeVideoFrame mean %6.2f ms, median %6.2f ms | encoder CPU %6.2f ms/frame"
        " | wall %6.2f ms/frame | %5.1f faults/frame\n",
        kind, path.empty() ? "(discard)" : path.c_str(), callerTotal / frames,
        callerMs[callerMs.size() / 2], encoderCpu * 1000 / frames, wallSeconds * 1000 / frames,
        double(faults) / frames);
    std::remove(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // As the program does at start-up: large buffers stay mapped instead of faulting back in.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const std::string path = argc > 2 ? argv[2] : "/tmp/tavorine-video-bench.mp4";
    std::printf("%d frames at %dx%d\n", frames, kWidth, kHeight);
    for (const char* kind : {"grid", "noise"}) {
        measure(kind, "", frames);
        measure(kind, path, frames);
    }
}
