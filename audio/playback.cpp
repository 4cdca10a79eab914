// SPDX-License-Identifier: GPL-3.0-or-later
// Player life and transport: libraries, play/pause/stop/seek/volume and the playback thread.

#include <SDL2/SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "audio/capture_devices.h"
#include "audio/frame_analyzer.h"
#include "audio/frame_events.h"
#include "audio/live_beat_tracker.h"
#include "audio/mp3_player.h"
#include "audio/sample_sources.h"
#include "common/log.h"

namespace AudioAnalysis {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kChunkFrames = 1024;              // sample frames queued per refill
constexpr size_t kLowWaterFrames = 2048;           // refill when fewer than this wait in the queue
constexpr size_t kBytesPerSample = sizeof(float);  // AUDIO_F32SYS
constexpr auto kPlaybackPass = std::chrono::milliseconds(5);
constexpr auto kPausedPass = std::chrono::milliseconds(10);
constexpr auto kJoinDeadline = std::chrono::seconds(2);

// Playback position by the monotonic clock, with paused time left out.
struct PlaybackClock {
    Clock::time_point start = Clock::now();
    Clock::time_point paused_at{};
    bool paused = false;

    void restartAt(double seconds) {
        start = Clock::now() -
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        paused = false;
    }
    // While paused nothing is queued and the clock stands still; true while paused.
    bool holdWhilePaused(bool now_paused) {
        if (now_paused) {
            if (!paused) paused_at = Clock::now();
            paused = true;
            return true;
        }
        if (paused) start += Clock::now() - paused_at;
        paused = false;
        return false;
    }
    double elapsed() const { return std::chrono::duration<double>(Clock::now() - start).count(); }
};

// What the listener hears: the device takes the queue a buffer at a time and plays each buffer
// over its own length, so the heard position runs smoothly a buffer behind what was taken.
struct HeardClock {
    double buffer = 0.0;  // seconds in one device buffer
    double taken = -1.0;  // seconds taken from the queue, as last seen
    Clock::time_point taken_at{};

    double at(double taken_now, double played_by_clock) {
        const Clock::time_point now = Clock::now();
        if (taken_now != taken) {
            taken = taken_now;
            taken_at = now;
        }
        const double since = std::chrono::duration<double>(now - taken_at).count();
        return std::min(taken - buffer + std::min(since, buffer), played_by_clock - buffer);
    }
};

// Sample index of a position, on a channel boundary so left stays left. It may lie past the
// decoded samples: the end is known once they are all there.
size_t sampleIndexAt(double seconds, int32_t rate, uint64_t channels) {
    const double frame = std::floor(std::max(0.0, seconds) * rate);
    return static_cast<size_t>(frame) * channels;
}

}  // namespace

MP3Player::MP3Player()
    : frame_analyzer(std::make_unique<FrameAnalyzer>()),
      frame_events(std::make_unique<FrameEvents>()) {
    set_audio_hints();
    if (SDL_Init(SDL_INIT_AUDIO) < 0) {
        logError("Failed to initialize SDL: %s\n", SDL_GetError());
        return;
    }
    if (mpg123_init() != MPG123_OK) {
        logError("Failed to initialize mpg123\n");
        return;
    }
}

MP3Player::~MP3Player() {
    stop();
    beat_map_job.reset();  // before the samples it reads
    decoding.reset();      // its decoder thread may still be in the decoding libraries
    SDL_CloseAudio();
    SDL_Quit();
    mpg123_exit();
}

bool MP3Player::play() {
    if (!is_loaded()) return false;
    if (is_paused) {
        is_paused = false;
        return true;
    }
    if (is_playing) return true;
    should_stop = false;
    is_playing = true;
    try {
        start_engine_thread(playback_thread, &MP3Player::audio_playback_loop);
        start_engine_thread(analysis_thread, &MP3Player::audio_analysis_loop);
        if (analysis_params.enable_continuous_callbacks) {
            start_engine_thread(monitoring_thread, &MP3Player::continuous_monitoring_loop);
        }
    } catch (const std::system_error& error) {
        // Out of threads (or of memory for their stacks): no half-running engine.
        logError("Failed to start audio thread: %s\n", error.what());
        stop();
        return false;
    }
    return true;
}

bool MP3Player::pause() {
    is_paused = !is_paused;
    return true;
}

bool MP3Player::stop() {
    // A load before the first play, or a second stop, has nothing to stop and says nothing.
    const bool running = is_playing || playback_thread.started || analysis_thread.started ||
                         monitoring_thread.started || live_capture != nullptr;
    if (running) logInfo("Stopping MP3 player...\n");
    // should_stop first: a pass that notes the new generation also sees the flag.
    should_stop = true;
    is_playing = false;
    is_paused = false;
    move_position(0.0);
    seek_pending = false;
    {
        std::lock_guard<std::mutex> lock(stop_mutex);  // no thread is between its test and its wait
    }
    stop_cv.notify_all();
    join_engine_thread(playback_thread, "Force joining playback thread...");
    join_engine_thread(analysis_thread, "Force joining analysis thread...");
    join_engine_thread(monitoring_thread, "Force joining continuous monitor thread...");
    live_capture.reset();  // closes a capture device; its callback has no reader left
    if (running) logInfo("MP3 player stopped.\n");
    return true;
}

void MP3Player::seek(double seconds) {
    if (!is_loaded()) return;
    const double target = std::clamp(seconds, 0.0, duration.load());
    std::lock_guard<std::mutex> lock(position_mutex);
    seek_target = target;
    seek_pending = true;
    ++position_generation;
    current_position = target;
}

void MP3Player::set_volume(double v) {
    volume = v < 0.0 ? 0.0 : std::min(v, 1.0);
}

double MP3Player::get_volume() const {
    return volume;
}

void MP3Player::rest(std::chrono::milliseconds pause) {
    std::unique_lock<std::mutex> lock(stop_mutex);
    stop_cv.wait_for(lock, pause, [this] { return should_stop.load(); });
}

void MP3Player::move_position(double seconds) {
    std::lock_guard<std::mutex> lock(position_mutex);
    ++position_generation;
    current_position = seconds;
}

void MP3Player::publish_position(uint64_t pass_generation, double seconds) {
    if (before_position_publish) before_position_publish();
    std::lock_guard<std::mutex> lock(position_mutex);
    if (position_generation == pass_generation) current_position = seconds;
}

void MP3Player::start_engine_thread(EngineThread& thread, void (MP3Player::*body)()) {
    if (thread.handle.joinable()) thread.handle.join();
    {
        std::lock_guard<std::mutex> lock(thread_exit_mutex);
        thread.finished = false;
    }
    if (before_thread_start) before_thread_start();
    thread.handle = std::thread([this, &thread, body] {
        (this->*body)();
        std::lock_guard<std::mutex> lock(thread_exit_mutex);
        thread.finished = true;
        thread_exit_cv.notify_all();
    });
    thread.started = true;  // only once it runs: stop would wait for a thread that never was
}

void MP3Player::join_engine_thread(EngineThread& thread, const char* force_message) {
    if (!thread.started) return;
    std::unique_lock<std::mutex> lock(thread_exit_mutex);
    if (!thread_exit_cv.wait_for(lock, kJoinDeadline, [&thread] { return thread.finished; })) {
        logWarningTo(stdout, "%s\n", force_message);
    }
    lock.unlock();
    thread.handle.join();
    thread.started = false;
}

// No device: the position still follows the monotonic clock and loops, so the analysis
// and the pictures keep moving with the (unheard) music.
void MP3Player::play_silently() {
    output_latency = 0.0;
    const SampleStore& samples = decoding->samples();
    PlaybackClock clock;
    clock.restartAt(current_position);
    for (;;) {
        const uint64_t pass = position_generation;  // before the flags, as stop orders them
        if (!is_playing || should_stop) break;
        if (clock.holdWhilePaused(is_paused)) {
            rest(kPausedPass);
            continue;
        }
        if (seek_pending.exchange(false)) clock.restartAt(seek_target);
        double position = clock.elapsed();
        bool whole = false;
        const double length = samples.available(&whole) / samples_per_second();
        if (whole && position >= length) {
            clock.restartAt(0.0);
            logInfo("Audio looped back to beginning\n");
            position = 0.0;
        } else if (!whole && position > length) {
            clock.restartAt(length);  // the decoder has not got this far yet: wait for it
            position = length;
        }
        publish_position(pass, position);
        heard_position = position;
        fire_map_beats_heard(position);
        fire_live_beats_heard(position);
        rest(kPlaybackPass);
    }
}

void MP3Player::audio_playback_loop() {
    SDL_AudioSpec wanted{}, obtained{};
    wanted.freq = sample_rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = static_cast<Uint16>(kChunkFrames);
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        logError("Failed to open audio device: %s\n", SDL_GetError());
        play_silently();
        return;
    }
    logInfo("Audio opened: %dHz, %u channels, format=%u\n", obtained.freq,
            static_cast<unsigned>(obtained.channels), static_cast<unsigned>(obtained.format));
    SDL_PauseAudioDevice(device, 0);
    // Past the queue, the device's own buffer still has to be played before a sample is heard.
    output_latency = static_cast<double>(obtained.samples) / std::max(obtained.freq, 1);
    logDebug("Audio driver: %s, device buffer %u frames (%.1f ms)\n", SDL_GetCurrentAudioDriver(),
             static_cast<unsigned>(obtained.samples), output_latency * 1000.0);
    HeardClock heard;
    heard.buffer = output_latency;

    const size_t chunk = channels * kChunkFrames;
    const SampleStore& samples = decoding->samples();
    const float* data = samples.data();
    std::vector<float> buffer(chunk);
    // A seek made while stopped (or stop's 0) is where the music starts; a seek from now on
    // is left pending for the loop.
    seek_pending = false;
    size_t queue_index = sampleIndexAt(current_position, sample_rate, channels);
    PlaybackClock clock;
    clock.restartAt(static_cast<double>(queue_index) / samples_per_second());

    for (;;) {
        const uint64_t pass = position_generation;  // before the flags, as stop orders them
        if (!is_playing || should_stop) break;
        if (clock.holdWhilePaused(is_paused)) {
            rest(kPausedPass);
            continue;
        }
        if (seek_pending.exchange(false)) {
            SDL_ClearQueuedAudio(device);  // what was queued belongs to the old place
            queue_index = sampleIndexAt(seek_target, sample_rate, channels);
            clock.restartAt(static_cast<double>(queue_index) / samples_per_second());
        }
        bool whole = false;
        const size_t decoded = samples.available(&whole);
        if (whole && queue_index >= decoded) {
            clock.restartAt(0.0);  // this pass publishes the restart
            logInfo("Audio looped back to beginning\n");
            queue_index = 0;
        }
        const Uint32 queued_bytes = SDL_GetQueuedAudioSize(device);
        const size_t queued_samples = queued_bytes / kBytesPerSample;
        if (queued_samples / channels < kLowWaterFrames) {
            // Past the decoded part nothing is queued until the decoder gets there.
            const size_t n = queue_index < decoded ? std::min(chunk, decoded - queue_index) : 0;
            const double gain = volume;
            for (size_t i = 0; i < n; ++i) {
                buffer[i] = static_cast<float>(data[queue_index + i] * gain);
            }
            if (n > 0 && SDL_QueueAudio(device, buffer.data(),
                                        static_cast<Uint32>(n * kBytesPerSample)) < 0) {
                logError("Failed to queue audio: %s\n", SDL_GetError());
                break;
            }
            queue_index += n;
        }
        const double by_clock = clock.elapsed();
        double position = by_clock;
        // Counted after the refill: the samples just queued are not played yet.
        const size_t still_queued = SDL_GetQueuedAudioSize(device) / kBytesPerSample;
        if (queue_index >= still_queued) {
            const double taken = (queue_index - still_queued) / samples_per_second();
            position = std::min(position, taken);
            heard_position = heard.at(taken, by_clock);
        }
        publish_position(pass, position);
        fire_map_beats_heard(heard_position);
        fire_live_beats_heard(heard_position);
        rest(kPlaybackPass);
    }
    SDL_ClearQueuedAudio(device);
    SDL_CloseAudioDevice(device);
}

}  // namespace AudioAnalysis
