// SPDX-License-Identifier: GPL-3.0-or-later
// Live capture: a capture device's samples through a ring into the same analysis as a file.

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>

#include "audio/live_beat_tracker.h"
#include "audio/mp3_player.h"
#include "audio/sample_ring.h"

namespace AudioAnalysis {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCaptureRate = 44100;  // Hz; SDL converts whatever the device delivers
constexpr Uint8 kCaptureChannels = 2;
constexpr Uint16 kCallbackFrames = 512;  // 11.6 ms at 44.1 kHz, one analysis hop
constexpr int kRingSeconds = 4;
constexpr auto kLivePoll = std::chrono::milliseconds(2);  // how late a new hop may be noticed
// No samples for this long and the device counts as gone, even if SDL still holds it open.
constexpr auto kSilenceWatchdog = std::chrono::seconds(2);
constexpr size_t kArrivalEntries = 64;  // callbacks remembered, about 0.7 s

int64_t nanoseconds(Clock::time_point when) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// SDL's count: -1 when the driver cannot enumerate (its default device still works).
int deviceCount(bool capture) {
    return SDL_GetNumAudioDevices(capture ? 1 : 0);
}

std::vector<std::string> deviceNames(bool capture) {
    std::vector<std::string> names;
    for (int i = 0; i < deviceCount(capture); ++i) {
        const char* name = SDL_GetAudioDeviceName(i, capture ? 1 : 0);
        names.emplace_back(name ? name : "");
    }
    return names;
}

void printDeviceNames(const std::vector<std::string>& names) {
    for (const std::string& name : names) std::cerr << "  " << name << std::endl;
}

}  // namespace

// When each callback's samples arrived, keyed by the stream index just past them.
struct ArrivalLog {
    std::array<std::atomic<uint64_t>, kArrivalEntries> ends{};
    std::array<std::atomic<int64_t>, kArrivalEntries> times{};  // steady-clock nanoseconds
    std::atomic<uint64_t> count{0};

    void record(uint64_t end, Clock::time_point when) {
        const uint64_t n = count.load(std::memory_order_relaxed);
        ends[n % kArrivalEntries].store(end, std::memory_order_relaxed);
        times[n % kArrivalEntries].store(nanoseconds(when), std::memory_order_relaxed);
        count.store(n + 1, std::memory_order_release);
    }
    // Arrival of the sample just before stream index `end`; 0 when it is no longer known.
    int64_t arrivalOf(uint64_t end) const {
        const uint64_t n = count.load(std::memory_order_acquire);
        int64_t found = 0;
        for (uint64_t k = n; k > 0 && n - k < kArrivalEntries; --k) {
            const size_t slot = (k - 1) % kArrivalEntries;
            if (ends[slot].load(std::memory_order_relaxed) < end) break;
            found = times[slot].load(std::memory_order_relaxed);
        }
        return found;
    }
    int64_t latest() const {
        const uint64_t n = count.load(std::memory_order_acquire);
        return n == 0 ? 0 : times[(n - 1) % kArrivalEntries].load(std::memory_order_relaxed);
    }
};

struct LiveCapture {
    explicit LiveCapture(size_t ringFloats) : ring(ringFloats) {}
    SDL_AudioDeviceID device = 0;
    std::string name;  // as reported to the user
    SampleRing ring;
    ArrivalLog arrivals;
    Clock::time_point opened = Clock::now();
    std::atomic<bool> lost{false};  // set once by the analysis thread
};

void LiveCaptureDeleter::operator()(LiveCapture* capture) const {
    if (capture->device != 0) SDL_CloseAudioDevice(capture->device);  // waits for the callback
    delete capture;
}

namespace {

// SDL's capture thread: no lock, no allocation.
void SDLCALL receiveCapturedSamples(void* userdata, Uint8* stream, int bytes) {
    auto* live = static_cast<LiveCapture*>(userdata);
    const size_t count = static_cast<size_t>(bytes) / sizeof(float);
    // Logged first: a reader that sees the samples also finds when they came.
    live->arrivals.record(live->ring.written() + count, Clock::now());
    live->ring.write(reinterpret_cast<const float*>(stream), count);
}

// Why the device no longer delivers, or nullptr while it does.
const char* captureStopReason(const LiveCapture& live) {
    if (SDL_GetAudioDeviceStatus(live.device) == SDL_AUDIO_STOPPED) {
        return "the device was disconnected";
    }
    const int64_t latest = live.arrivals.latest();
    const int64_t since = nanoseconds(Clock::now()) - (latest ? latest : nanoseconds(live.opened));
    if (since > std::chrono::nanoseconds(kSilenceWatchdog).count()) {
        return "no sound has arrived for two seconds";
    }
    return nullptr;
}

// The default input's name and format where the driver tells them; false otherwise.
bool defaultInput(std::string& name, SDL_AudioSpec& format) {
    char* reported = nullptr;
    if (SDL_GetDefaultAudioInfo(&reported, &format, 1) != 0) return false;
    if (reported) name = reported;
    SDL_free(reported);
    return true;
}

void printCaptureFormat(const std::string& name, int index, const SDL_AudioSpec& obtained) {
    std::cout << "Capturing from " << name << ": " << obtained.freq << " Hz, "
              << static_cast<unsigned>(obtained.channels) << " channels, 32-bit float" << std::endl;
    SDL_AudioSpec native{};
    std::string ignored;
    const bool known =
        index >= 0 ? SDL_GetAudioDeviceSpec(index, 1, &native) == 0 : defaultInput(ignored, native);
    if (known && native.freq > 0 && native.channels > 0 &&
        (native.freq != obtained.freq || native.channels != obtained.channels)) {
        std::cout << "  (the device delivers " << native.freq << " Hz, "
                  << static_cast<unsigned>(native.channels) << " channels; SDL converts)"
                  << std::endl;
    }
}

}  // namespace

AudioDeviceList list_audio_devices() {
    AudioDeviceList list;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        list.error = SDL_GetError();
        return list;
    }
    list.ok = true;
    list.driver = SDL_GetCurrentAudioDriver();
    list.playback = deviceNames(false);
    list.capture = deviceNames(true);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return list;
}

int choose_capture_device(const std::string& requested, const std::vector<std::string>& names) {
    const auto exact = std::find(names.begin(), names.end(), requested);
    if (exact != names.end()) return static_cast<int>(exact - names.begin());
    const std::string wanted = lowerCase(requested);
    int found = kNoDevice;
    for (size_t i = 0; i < names.size() && !wanted.empty(); ++i) {
        if (lowerCase(names[i]).find(wanted) == std::string::npos) continue;
        if (found != kNoDevice) return kSeveralDevices;
        found = static_cast<int>(i);
    }
    return found;
}

bool MP3Player::start_capture(const std::string& device_name) {
    if (is_playing) stop();
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        std::cerr << "Error: no audio system to capture from: " << SDL_GetError() << std::endl;
        return false;
    }
    const int count = deviceCount(true);
    if (count == 0) {
        std::cerr << "Error: no audio capture device found (audio driver: "
                  << SDL_GetCurrentAudioDriver() << ")" << std::endl;
        return false;
    }
    std::string chosen = device_name;
    int index = -1;
    if (!device_name.empty() && count > 0) {
        const std::vector<std::string> names = deviceNames(true);
        index = choose_capture_device(device_name, names);
        if (index < 0) {
            std::cerr << "Error: " << (index == kNoDevice ? "no" : "more than one")
                      << " capture device matches '" << device_name
                      << "'. Capture devices:" << std::endl;
            printDeviceNames(names);
            return false;
        }
        chosen = names[index];
    }

    const size_t ringFloats = static_cast<size_t>(kRingSeconds) * kCaptureRate * kCaptureChannels;
    auto live = std::unique_ptr<LiveCapture, LiveCaptureDeleter>(new LiveCapture(
        std::max(ringFloats, 4 * static_cast<size_t>(std::max(beat_params.window_size, 1)))));
    SDL_AudioSpec wanted{}, obtained{};
    wanted.freq = kCaptureRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kCaptureChannels;
    wanted.samples = kCallbackFrames;
    wanted.callback = receiveCapturedSamples;
    wanted.userdata = live.get();
    // No allowed changes: SDL converts to exactly the format asked for.
    live->device =
        SDL_OpenAudioDevice(chosen.empty() ? nullptr : chosen.c_str(), 1, &wanted, &obtained, 0);
    live->name = chosen;
    if (chosen.empty()) {
        SDL_AudioSpec ignored{};
        if (!defaultInput(live->name, ignored) || live->name.empty()) {
            live->name = "the default input";
        }
    }
    if (live->device == 0) {
        std::cerr << "Error: cannot open capture device " << live->name << ": " << SDL_GetError()
                  << std::endl;
        return false;
    }
    printCaptureFormat(live->name, index, obtained);

    sample_rate = obtained.freq;
    channels = obtained.channels;
    current_position = 0.0;
    should_stop = false;
    is_paused = false;
    is_playing = true;
    live->opened = Clock::now();
    live_capture = std::move(live);
    start_engine_thread(analysis_thread, &MP3Player::audio_analysis_loop);
    if (analysis_params.enable_continuous_callbacks) {
        start_engine_thread(monitoring_thread, &MP3Player::continuous_monitoring_loop);
    }
    SDL_PauseAudioDevice(live_capture->device, 0);
    return true;
}

CaptureStatus MP3Player::capture_status() const {
    CaptureStatus status;
    if (!live_capture) return status;
    status.active = true;
    status.lost = live_capture->lost;
    status.device = live_capture->name;
    status.sample_rate = sample_rate;
    status.channels = channels;
    return status;
}

// Frames end one hop apart in the captured stream, as they do in a played file; each is
// analysed as soon as its last sample has arrived.
void MP3Player::analyse_live_capture() {
    LiveCapture& live = *live_capture;
    const size_t frameLength = static_cast<size_t>(std::max(beat_params.window_size, 1));
    const uint64_t hop = static_cast<uint64_t>(std::max(beat_params.hop_size, 1)) * channels;
    const double floatsPerSecond = static_cast<double>(sample_rate) * static_cast<double>(channels);
    const auto hopTime = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(static_cast<double>(hop) / floatsPerSecond));
    std::vector<float> frame(frameLength, 0.0f);
    if (beat_source == BeatSource::AUTO) {
        live_tracker = std::make_unique<LiveBeatTracker>(sample_rate, hop / channels);
    }
    uint64_t frameEnd = frameLength;  // stream index just past the next frame
    while (is_playing && !should_stop) {
        if (!live.lost) {
            if (const char* reason = captureStopReason(live)) {
                std::cerr << "Capture device lost (" << reason
                          << "): the visuals carry on in silence" << std::endl;
                std::fill(frame.begin(), frame.end(), 0.0f);
                live.lost = true;
            }
        }
        if (live.lost) {  // silence at the same pace, so the pictures settle down
            current_position = current_position + static_cast<double>(hop) / floatsPerSecond;
            process_audio_frame(frame.data(), frameLength);
            rest(hopTime);
            continue;
        }
        const uint64_t written = live.ring.written();
        if (is_paused || written < frameEnd) {
            rest(kLivePoll);
            continue;
        }
        // After a stall, the newest frame rather than a replay of the past.
        if (written - frameEnd > live.ring.capacity() / 2) frameEnd = written;
        if (!live.ring.read_ending_at(frameEnd, frame.data(), frameLength)) {
            frameEnd = written;
            continue;
        }
        current_position = static_cast<double>(frameEnd) / floatsPerSecond;
        const double arrival = static_cast<double>(live.arrivals.arrivalOf(frameEnd)) * 1e-9;
        process_audio_frame(frame.data(), frameLength, arrival);
        frameEnd += hop;
    }
}

}  // namespace AudioAnalysis
