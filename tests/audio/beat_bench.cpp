// SPDX-License-Identifier: GPL-3.0-or-later
// Beat figures (not a test): the beat map's CPU for a long track, the live tracker's time per
// analysis frame, the drum-pattern table for the map and for aubio's own beat tracker run over
// the whole file, music scored against known beats and against the `aubio beat` command, and
// how late map beats fire against the heard position on SDL's disk driver.
//
// usage: beat_bench [seconds]   (the long track's length, default 300)

#include <aubio/aubio.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/beat_map.h"
#include "audio/live_beat_tracker.h"
#include "audio/mp3_player.h"
#include "audio/sample_sources.h"
#include "tests/audio/drum_patterns.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"

using namespace AudioAnalysis;

namespace {

// Every input is taken as 44.1 kHz; the map, aubio and all the times below assume it.
constexpr int kRate = 44100;

// CPU time of the calling thread only, so the live tracker's cost is not mixed with other
// threads'.
double threadCpu() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

// The samples are copied into a store that is published and finished before the job starts, so the
// job sees a whole track and never waits for more. Tempo and CPU are optional outputs. A job with
// no map gives tempo 0 and no beats.
std::vector<double> mapBeats(const std::vector<float>& x, int channels, double* tempo = nullptr,
                             double* cpu = nullptr) {
    SampleStore store(x.size());
    std::copy(x.begin(), x.end(), store.room(x.size()));
    store.publish(x.size());
    store.finish();
    BeatMapJob job(store, kRate, channels);
    // Blocks until the job ends; the result may be null.
    const auto map = job.wait();
    if (cpu) *cpu = job.cpu_seconds();
    if (tempo) *tempo = map ? map->tempo : 0.0;
    std::vector<double> times;
    if (map) {
        for (const MapBeat& beat : map->beats) times.push_back(beat.time);
    }
    return times;
}

// aubio's tempo object run over the whole file, as its own offline beat tracker.
std::vector<double> aubioBeats(const std::vector<float>& x, int channels, double* tempo) {
    // Window of 1024 samples with a hop of 512, at 44.1 kHz.
    const uint_t hop = 512;
    aubio_tempo_t* tracker = new_aubio_tempo("default", 1024, hop, kRate);
    fvec_t* in = new_fvec(hop);
    fvec_t* out = new_fvec(1);
    std::vector<double> beats;
    uint_t last = 0;
    // Only whole hops are analysed: 1000 frames give one hop, and the last 488 frames are dropped.
    const size_t frames = x.size() / channels;
    for (size_t f = 0; f + hop <= frames; f += hop) {
        for (uint_t i = 0; i < hop; ++i) {
            float sum = 0.0f;
            // Interleaved channels are averaged into one mono hop, since the tempo object takes a
            // single vector.
            for (int c = 0; c < channels; ++c) sum += x[(f + i) * channels + c];
            in->data[i] = sum / channels;
        }
        aubio_tempo_do(tracker, in, out);
        // aubio_tempo_get_last reports the latest beat in samples. It changes only when a new beat
        // is found, so each beat is stored once, in seconds.
        if (aubio_tempo_get_last(tracker) != last) {
            last = aubio_tempo_get_last(tracker);
            beats.push_back(aubio_tempo_get_last_s(tracker));
        }
    }
    *tempo = aubio_tempo_get_bpm(tracker);
    del_aubio_tempo(tracker);
    del_fvec(in);
    del_fvec(out);
    return beats;
}

std::vector<double> aubioCommandBeats(const std::string& path) {
    std::vector<double> beats;
    // stderr is discarded, so the command's own messages never reach the parsed numbers.
    const std::string text = shellOutput("aubio beat '" + path + "' 2>/dev/null");
    // strtod skips the whitespace between numbers. Parsing stops at the first token that is not a
    // number, and empty output gives no beats.
    for (const char* p = text.c_str(); *p;) {
        char* end = nullptr;
        const double t = std::strtod(p, &end);
        if (end == p) break;
        beats.push_back(t);
        p = end;
    }
    return beats;
}

double scoreAtLevel(const std::vector<double>& found, double tempo,
                    const std::vector<double>& truth, double bpm) {
    // Reference beats are taken at the metrical level that the found tempo implies against the
    // known BPM. A half- or double-tempo answer is then scored on its own grid rather than counted
    // wrong.
    const double level = metricalLevel(tempo, bpm);
    return fMeasure(found, beatsAtLevel(truth, level, found));
}

void drumTable() {
    std::printf("\nDrum patterns, F (+-70 ms) at the answer's own level, tempo error %%\n");
    std::printf("%-18s %7s | %7s %6s %7s | %7s %6s %7s\n", "pattern", "BPM", "map BPM", "F",
                "err %", "aubio", "F", "err %");
    double sumMap = 0, sumAubio = 0;
    int rows = 0;
    for (const DrumPattern& p : drumPatterns()) {
        const std::vector<float> x = referenceFloats(p.path);
        double mapTempo = 0, aubioTempo = 0;
        // Both trackers are given the pattern as one channel.
        const std::vector<double> map = mapBeats(x, 1, &mapTempo);
        const std::vector<double> aubio = aubioBeats(x, 1, &aubioTempo);
        const double fMap = scoreAtLevel(map, mapTempo, p.beats, p.bpm);
        const double fAubio = scoreAtLevel(aubio, aubioTempo, p.beats, p.bpm);
        // Tempo error once the known BPM is moved to the answer's level: at 120 BPM, an answer of
        // 241 at level 2 gives 241 / 240 - 1 = +0.42 %.
        auto err = [&](double tempo) {
            return 100.0 * (tempo / (p.bpm * metricalLevel(tempo, p.bpm)) - 1.0);
        };
        std::printf("%-18s %7.1f | %7.2f %6.3f %7.2f | %7.2f %6.3f %7.2f\n", p.name.c_str(), p.bpm,
                    mapTempo, fMap, err(mapTempo), aubioTempo, fAubio, err(aubioTempo));
        sumMap += fMap;
        sumAubio += fAubio;
        ++rows;
    }
    std::printf("mean F: map %.3f, aubio %.3f\n", sumMap / rows, sumAubio / rows);
}

void musicTable() {
    std::printf("\nMusic: the map and `aubio beat` against the known beats and each other\n");
    std::printf("%-22s %7s %9s %9s %10s\n", "track", "map BPM", "F map", "F aubio", "F map/aubio");
    struct Track {
        std::string name, path;
        std::vector<double> truth;
        double bpm;
    };
    std::vector<Track> tracks;
    {
        Track velquor{"velquor (bundled)", TAVORINE_BUILD_DIR "/velquor.mp3", {}, 125.0};
        // Reference beats every 0.48 s (60 / 125), from 0 up to 75 s.
        for (double t = 0.0; t < 75.0; t += 0.48) velquor.truth.push_back(t);
        tracks.push_back(velquor);
        Track plucked{"plucked chords 96", "", {}, 96.0};
        // pluckedEighths fills plucked.truth with its beat times as it builds the signal.
        const std::vector<float> x = pluckedEighths(96.0, 0.12, true, 60.0, plucked.truth);
        // The raw floats are written first, then converted by sox to 16-bit WAV, because both
        // `aubio beat` and referenceFloats read a file; the path ends up naming the WAV.
        plucked.path = writeFixture(
            "plucked.f32", std::string(reinterpret_cast<const char*>(x.data()), x.size() * 4));
        plucked.path = makeFixture(
            "plucked.wav", "sox -t f32 -r 44100 -c 1 '" + plucked.path + "' -b 16 \"$OUT\"");
        tracks.push_back(plucked);
    }
    for (const Track& track : tracks) {
        // The extension alone decides: an MP3 is read as stereo, anything else as mono.
        const bool mp3 =
            track.path.size() > 4 && track.path.substr(track.path.size() - 4) == ".mp3";
        const std::vector<float> x = referenceFloats(track.path, mp3);
        const int channels = mp3 ? 2 : 1;
        double tempo = 0;
        const std::vector<double> map = mapBeats(x, channels, &tempo);
        // The aubio command reads the file itself, not the samples decoded above.
        const std::vector<double> aubio = aubioCommandBeats(track.path);
        // aubio's F is taken against the known beats directly, with no level matching. The last
        // column scores the map with aubio's beats as the reference, as agreement between the two.
        std::printf("%-22s %7.2f %9.3f %9.3f %10.3f\n", track.name.c_str(), tempo,
                    scoreAtLevel(map, tempo, track.truth, track.bpm), fMeasure(aubio, track.truth),
                    fMeasure(map, aubio));
    }
}

void costs(double seconds) {
    const std::vector<float> one = referenceFloats(TAVORINE_BUILD_DIR "/velquor.mp3", true);
    if (one.empty()) {  // an empty track would never fill the long one
        std::printf("No bundled track in %s: build velquor_track first\n", TAVORINE_BUILD_DIR);
        return;
    }
    std::vector<float> x;
    // Repeats the bundled track until it covers the requested length in stereo floats, then trims
    // to exactly that: 300 s gives 300 × 44100 × 2 = 26,460,000 floats.
    while (x.size() < static_cast<size_t>(seconds * kRate * 2))
        x.insert(x.end(), one.begin(), one.end());
    x.resize(static_cast<size_t>(seconds * kRate) * 2);
    double cpu = 0;
    const auto wall = std::chrono::steady_clock::now();
    // The CPU figure is the job thread's own; the wall time also includes copying into the store.
    const std::vector<double> beats = mapBeats(x, 2, nullptr, &cpu);
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    std::printf(
        "Beat map of %.0f s of stereo music: %.3f s CPU on its thread (%.3f s wall), "
        "%zu beats\n",
        seconds, cpu, wallSeconds, beats.size());

    LiveBeatTracker tracker(kRate, 512);
    // Stereo hops of 512 frames are 1024 floats each, so hop h starts at float h × 1024.
    const size_t hops = x.size() / 2 / 512;
    const double start = threadCpu();
    for (size_t h = 0; h < hops; ++h) tracker.process(x.data() + h * 1024, 512, 2);
    // The tracker runs on this thread, so its CPU divided by the hop count is the cost per
    // analysis frame.
    const double per = (threadCpu() - start) / hops;
    std::printf("Live tracker: %.4f ms CPU per analysis frame (512 frames, %zu frames)\n",
                per * 1e3, hops);
}

// The disk driver writes each buffer as it takes it from the queue: a sample is "heard" when
// its buffer is written, plus its place in the buffer. Beat events are timed against that,
// independently of the engine's own idea of the heard position.
void eventLateness() {
    const std::string path = drumPattern("four_on_the_floor").path;
    const std::string written = useDiskAudioDriver("bench_played.raw");
    using Clock = std::chrono::steady_clock;
    MP3Player player;
    if (!player.load(path)) return;
    // The map is awaited before playing so its beats can fire from the start.
    player.wait_for_beat_map();
    std::mutex mutex;
    std::vector<std::pair<Clock::time_point, double>> events;  // when, the beat's time
    // The callback runs while the main thread sleeps, so events are appended under a lock.
    player.add_specific_event_callback([&](const AudioEvent& event) {
        if (event.type != BEAT) return;
        std::lock_guard<std::mutex> lock(mutex);
        events.emplace_back(Clock::now(), event.timestamp);
    });
    std::vector<std::pair<Clock::time_point, long>> sizes;  // when the file grew, frames
    std::atomic<bool> polling{true};
    // Samples the written file's size every 200 µs and records only changes, each marking the
    // moment a buffer landed. Sizes are counted as four bytes per frame. sizes is read only after
    // join, which orders all its writes before those reads.
    std::thread poll([&] {
        long last = -1;
        while (polling) {
            struct stat info {};
            const long frames = stat(written.c_str(), &info) == 0 ? info.st_size / 4 : 0;
            if (frames != last) sizes.emplace_back(Clock::now(), last = frames);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    player.play();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    // The player stops before the poller, so the poller still sees every buffer the player wrote.
    player.stop();
    polling = false;
    poll.join();
    std::vector<double> lateness;
    // For each fired beat, the first write that carried the file past the beat's frame is found,
    // and the sample counts as heard at that write plus its offset past the previous size. A beat
    // at 0.5 s is frame 22050: a write at T taking the file from 22000 to 23024 frames means it
    // was heard at T + 50 / 44100 s, about 1.1 ms after T. Beats past the last write get no
    // figure.
    for (const auto& [when, beat] : events) {
        const long frame = std::lround(beat * kRate);
        for (size_t i = 1; i < sizes.size(); ++i) {
            if (sizes[i].second <= frame) continue;
            const auto heard =
                sizes[i].first +
                std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(double(frame - sizes[i - 1].second) / kRate));
            lateness.push_back(std::chrono::duration<double>(when - heard).count());
            break;
        }
    }
    // Negative lateness means the event came before its sample was written.
    std::sort(lateness.begin(), lateness.end());
    if (lateness.empty()) return;
    // lateness[size / 2] is the median, or the upper middle value for an even count.
    std::printf(
        "\nMap beats on the disk driver (device buffer %.1f ms): event time minus the time "
        "the beat's sample was written, over %zu beats: min %.1f, median %.1f, max %.1f ms\n",
        player.get_output_latency() * 1e3, lateness.size(), lateness.front() * 1e3,
        lateness[lateness.size() / 2] * 1e3, lateness.back() * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    // The length sets only the cost figures; the tables and the lateness run use their own
    // fixtures.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 300.0;
    costs(seconds);
    drumTable();
    musicTable();
    eventLateness();
    return 0;
}
