// SPDX-License-Identifier: GPL-3.0-or-later
// Player life and transport: libraries, play/pause/stop/seek/volume and the playback thread.

#include <SDL2/SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <system_error>

#include "audio/mp3_player.h"
#include "audio/sample_sources.h"

namespace AudioAnalysis {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kChunkFrames = 1024;     // sample frames queued per refill
constexpr size_t kLowWaterFrames = 2048;  // refill when fewer than this wait in the queue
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

// Sample index of a position, on a channel boundary so left stays left.
size_t sampleIndexAt(double seconds, int32_t rate, uint64_t channels, size_t total) {
    const double frame = std::floor(std::max(0.0, seconds) * rate);
    return std::min(static_cast<size_t>(frame) * channels, total);
}

}  // namespace

MP3Player::MP3Player() {
    set_audio_hints();
    if (SDL_Init(SDL_INIT_AUDIO) < 0) {
        std::cerr << "Failed to initialize SDL: " << SDL_GetError() << std::endl;
        return;
    }
    if (mpg123_init() != MPG123_OK) {
        std::cerr << "Failed to initialize mpg123" << std::endl;
        return;
    }
    energy_history.reserve(100);
}

MP3Player::~MP3Player() {
    stop();
    decoding.reset();  // its decoder thread may still be in the decoding libraries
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
        // One write: the sound device's own thread may be printing at the same moment, and
        // unbuffered pieces would interleave with its line.
        std::cerr << "Failed to start audio thread: " + std::string(error.what()) + "\n";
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
    std::cout << "Stopping MP3 player..." << std::endl;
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
    std::cout << "MP3 player stopped." << std::endl;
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
        std::cout << force_message << std::endl;
    }
    lock.unlock();
    thread.handle.join();
    thread.started = false;
}

// No device: the position still follows the monotonic clock and loops, so the analysis
// and the pictures keep moving with the (unheard) music.
void MP3Player::play_silently() {
    const SampleStore& samples = decoding->samples();
    const double samples_per_second = static_cast<double>(sample_rate) * channels;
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
        const double length = samples.available(&whole) / samples_per_second;
        if (whole && position >= length) {
            clock.restartAt(0.0);
            std::cout << "Audio looped back to beginning" << std::endl;
            position = 0.0;
        } else if (!whole && position > length) {
            clock.restartAt(length);  // the decoder has not got this far yet: wait for it
            position = length;
        }
        publish_position(pass, position);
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
        std::cerr << "Failed to open audio device: " << SDL_GetError() << std::endl;
        play_silently();
        return;
    }
    std::cout << "Audio opened: " << obtained.freq << "Hz, "
              << static_cast<unsigned>(obtained.channels)
              << " channels, format=" << static_cast<unsigned>(obtained.format) << std::endl;
    SDL_PauseAudioDevice(device, 0);

    const size_t chunk = channels * kChunkFrames;
    const SampleStore& samples = decoding->samples();
    const float* data = samples.data();
    const size_t no_end = std::numeric_limits<size_t>::max();  // the end is known when decoded
    const double samples_per_second = static_cast<double>(sample_rate) * channels;
    std::vector<float> buffer(chunk);
    // A seek made while stopped (or stop's 0) is where the music starts; a seek from now on
    // is left pending for the loop.
    seek_pending = false;
    size_t queue_index = sampleIndexAt(current_position, sample_rate, channels, no_end);
    PlaybackClock clock;
    clock.restartAt(static_cast<double>(queue_index) / samples_per_second);

    for (;;) {
        const uint64_t pass = position_generation;  // before the flags, as stop orders them
        if (!is_playing || should_stop) break;
        if (clock.holdWhilePaused(is_paused)) {
            rest(kPausedPass);
            continue;
        }
        if (seek_pending.exchange(false)) {
            SDL_ClearQueuedAudio(device);  // what was queued belongs to the old place
            queue_index = sampleIndexAt(seek_target, sample_rate, channels, no_end);
            clock.restartAt(static_cast<double>(queue_index) / samples_per_second);
        }
        bool whole = false;
        const size_t decoded = samples.available(&whole);
        if (whole && queue_index >= decoded) {
            clock.restartAt(0.0);  // this pass publishes the restart
            std::cout << "Audio looped back to beginning" << std::endl;
            queue_index = 0;
        }
        const Uint32 queued_bytes = SDL_GetQueuedAudioSize(device);
        const size_t queued_samples = queued_bytes / 4;
        if (queued_samples / channels < kLowWaterFrames) {
            // Past the decoded part nothing is queued until the decoder gets there.
            const size_t n = queue_index < decoded ? std::min(chunk, decoded - queue_index) : 0;
            const double gain = volume;
            for (size_t i = 0; i < n; ++i) {
                buffer[i] = static_cast<float>(data[queue_index + i] * gain);
            }
            if (n > 0 && SDL_QueueAudio(device, buffer.data(), static_cast<Uint32>(n * 4)) < 0) {
                std::cerr << "Failed to queue audio: " << SDL_GetError() << std::endl;
                break;
            }
            queue_index += n;
        }
        double position = clock.elapsed();
        if (queue_index >= queued_samples) {
            position = std::min(position, (queue_index - queued_samples) / samples_per_second);
        }
        publish_position(pass, position);
        rest(kPlaybackPass);
    }
    SDL_ClearQueuedAudio(device);
    SDL_CloseAudioDevice(device);
}

}  // namespace AudioAnalysis
