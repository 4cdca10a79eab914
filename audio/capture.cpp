// SPDX-License-Identifier: GPL-3.0-or-later
// Live capture: a capture device's samples through a ring into the same analysis as a file.

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "audio/capture_devices.h"
#include "audio/capture_latency.h"
#include "audio/finite_samples.h"
#include "audio/live_beat_tracker.h"
#include "audio/mp3_player.h"
#include "audio/sample_ring.h"
#include "common/log.h"

namespace AudioAnalysis {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCaptureRate = 44100;  // Hz; SDL converts whatever the device delivers
constexpr Uint8 kCaptureChannels = 2;
// One analysis hop of the engine's default, 11.6 ms at 44.1 kHz.
constexpr Uint16 kCallbackFrames = BeatDetectionParams{}.hop_size;
constexpr int kRingSeconds = 4;
constexpr auto kLivePoll = std::chrono::milliseconds(2);  // how late a new hop may be noticed
// No samples for this long and the device counts as gone, even if SDL still holds it open.
constexpr auto kSilenceWatchdog = std::chrono::seconds(2);
// A sound server's idle output may take that long to deliver its monitor's first samples.
constexpr auto kFirstSoundGrace = std::chrono::seconds(5);
constexpr size_t kArrivalEntries = 64;  // callbacks remembered, about 0.7 s
// A device SDL reports as disconnected (the sound server went away) is opened again this often.
constexpr auto kReopenInterval = std::chrono::seconds(1);
constexpr auto kDelayRecheck = std::chrono::seconds(2);
constexpr size_t kDelayReports = 5;       // the capture delay is the median of this many
constexpr double kDelayReported = 0.002;  // seconds: a smaller change is not printed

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
    for (const std::string& name : names) logError("  %s\n", name.c_str());
}

// The default device's name and format where the driver tells them; false otherwise.
bool defaultDevice(bool capture, std::string& name, SDL_AudioSpec& format) {
    char* reported = nullptr;
    if (SDL_GetDefaultAudioInfo(&reported, &format, capture ? 1 : 0) != 0) return false;
    if (reported) name = reported;
    SDL_free(reported);
    return true;
}

std::string defaultDeviceName(bool capture) {
    std::string name;
    SDL_AudioSpec ignored{};
    defaultDevice(capture, name, ignored);
    return name;
}

FollowedDevice followedDevice(const std::vector<std::string>& names) {
    return choose_followed_device(defaultDeviceName(false), defaultDeviceName(true), names);
}

}  // namespace

void set_audio_hints() {
    // Audio brings up SDL's event subsystem, whose handlers would turn SIGINT and SIGTERM into
    // events nobody reads: the program could no longer be interrupted.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Sound servers offer what each output plays as a capture source, hidden unless asked for.
    SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
}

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
    std::string name;         // as reported to the user
    std::string opened_name;  // as given to SDL; empty for the default input
    SDL_AudioSpec wanted{};   // what it was opened with, to open it again
    SampleRing ring;
    ArrivalLog arrivals;
    Clock::time_point opened = Clock::now();
    std::atomic<bool> lost{false};        // set once by the analysis thread
    std::atomic<bool> non_finite{false};  // the callback silenced infinite or NaN samples
    double callback_seconds = 0.0;        // the samples one callback brings
    // How far the newest sample runs ahead of what the listener hears (capture_latency.h);
    // nothing until the sound server reports it. Analysis thread.
    double delay = 0.0;                 // seconds
    bool server_reports_delay = false;  // SDL plays through PulseAudio (or a server like it)
    Clock::time_point delay_asked{};
    std::array<double, kDelayReports> delay_reported{};  // the server's newest figures
    size_t delay_reports = 0;                            // figures so far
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
    // The buffer is ours for the call; the warning waits for the analysis thread.
    if (zero_non_finite(reinterpret_cast<float*>(stream), count) < count)
        live->non_finite.store(true, std::memory_order_relaxed);
    // Logged first: a reader that sees the samples also finds when they came.
    live->arrivals.record(live->ring.written() + count, Clock::now());
    live->ring.write(reinterpret_cast<const float*>(stream), count);
}

// The server's figure follows the capture's own request once it runs, and may change with the
// output: asked once the samples flow, then now and then. Other drivers report nothing.
void askCaptureDelay(LiveCapture& live) {
    if (!live.server_reports_delay || live.arrivals.latest() == 0) return;
    const Clock::time_point now = Clock::now();
    if (live.delay_asked != Clock::time_point{} && now - live.delay_asked < kDelayRecheck) return;
    live.delay_asked = now;
    double lead = 0.0;
    if (!sound_server_capture_lead(live.name, &lead)) return;
    // The server's figure is how full the output is at the moment asked, which swings over
    // its cycle, and a busy server now and then reports a monitor far behind: the delay is
    // the median of the last few reports.
    const bool first = live.delay_reports == 0;
    live.delay_reported[live.delay_reports++ % live.delay_reported.size()] = lead;
    std::array<double, kDelayReports> recent{};
    const size_t count = std::min(live.delay_reports, recent.size());
    std::copy_n(live.delay_reported.begin(), count, recent.begin());
    std::nth_element(recent.begin(), recent.begin() + count / 2, recent.begin() + count);
    const double delay = recent[count / 2];
    if (first || std::fabs(delay - live.delay) > kDelayReported) {
        logDebug("Capture delay: %.1f ms, as the sound server reports it\n", delay * 1000.0);
    }
    live.delay = delay;
}

// Why the device no longer delivers, or nullptr while it does.
const char* captureStopReason(const LiveCapture& live) {
    if (SDL_GetAudioDeviceStatus(live.device) == SDL_AUDIO_STOPPED) {
        return "the device was disconnected";
    }
    const int64_t latest = live.arrivals.latest();
    const int64_t now = nanoseconds(Clock::now());
    if (latest == 0) {
        if (now - nanoseconds(live.opened) > std::chrono::nanoseconds(kFirstSoundGrace).count()) {
            return "no sound has arrived since the device was opened";
        }
    } else if (now - latest > std::chrono::nanoseconds(kSilenceWatchdog).count()) {
        static_assert(kSilenceWatchdog == std::chrono::seconds(2), "the message says two seconds");
        return "no sound has arrived for two seconds";
    }
    return nullptr;
}

void printCaptureFormat(const std::string& name, const std::string& why, int index,
                        const SDL_AudioSpec& obtained) {
    const std::string because = why.empty() ? "" : " (" + why + ")";
    logInfo("Capturing from %s%s: %d Hz, %u channels, 32-bit float\n", name.c_str(),
            because.c_str(), obtained.freq, static_cast<unsigned>(obtained.channels));
    SDL_AudioSpec native{};
    std::string ignored;
    const bool known = index >= 0 ? SDL_GetAudioDeviceSpec(index, 1, &native) == 0
                                  : defaultDevice(true, ignored, native);
    if (known && native.freq > 0 && native.channels > 0 &&
        (native.freq != obtained.freq || native.channels != obtained.channels)) {
        logInfo("  (the device delivers %d Hz, %u channels; SDL converts)\n", native.freq,
                static_cast<unsigned>(native.channels));
    }
}

SDL_AudioDeviceID openCaptureDevice(LiveCapture& live, SDL_AudioSpec* obtained) {
    // No allowed changes: SDL converts to exactly the format asked for.
    return SDL_OpenAudioDevice(live.opened_name.empty() ? nullptr : live.opened_name.c_str(), 1,
                               &live.wanted, obtained, 0);
}

// A device SDL gave up on stays silent for good: it is closed and opened again, which
// succeeds once the sound server is back.
void reopenDisconnectedDevice(LiveCapture& live) {
    if (SDL_GetAudioDeviceStatus(live.device) != SDL_AUDIO_STOPPED) return;
    if (live.device != 0) SDL_CloseAudioDevice(live.device);  // waits for its callback
    SDL_AudioSpec obtained{};
    live.device = openCaptureDevice(live, &obtained);
    if (live.device != 0) SDL_PauseAudioDevice(live.device, 0);
}

}  // namespace

FollowedDevice choose_followed_device(const std::string& default_output,
                                      const std::string& default_input,
                                      const std::vector<std::string>& names) {
    FollowedDevice followed;
    // A monitor's name holds its output's name ("Monitor of X" or its translation); where
    // several do, the one that ends with it and adds least.
    const auto closeness = [&](const std::string& name) {
        const bool endsWithIt = name.size() >= default_output.size() &&
                                name.compare(name.size() - default_output.size(), std::string::npos,
                                             default_output) == 0;
        return std::make_pair(!endsWithIt, name.size());
    };
    int best = kNoDevice;
    for (size_t i = 0; i < names.size() && !default_output.empty(); ++i) {
        if (names[i] == default_output || names[i].find(default_output) == std::string::npos) {
            continue;
        }
        if (best == kNoDevice ||
            closeness(names[i]) < closeness(names[static_cast<size_t>(best)])) {
            best = static_cast<int>(i);
        }
    }
    if (best != kNoDevice) {
        followed.index = best;
        followed.reason = "what the default output, " + default_output + ", plays";
        return followed;
    }
    const auto input = std::find(names.begin(), names.end(), default_input);
    if (!default_input.empty() && input != names.end()) {
        followed.index = static_cast<int>(input - names.begin());
    }
    followed.reason = default_output.empty()
                          ? "the system's default input"
                          : "the default input: the sound server shows no monitor of the "
                            "default output";
    return followed;
}

AudioDeviceList list_audio_devices() {
    AudioDeviceList list;
    set_audio_hints();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        list.error = SDL_GetError();
        return list;
    }
    list.ok = true;
    list.driver = SDL_GetCurrentAudioDriver();
    list.playback = deviceNames(false);
    list.capture = deviceNames(true);
    list.followed = followedDevice(list.capture);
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
        logError("Error: no audio system to capture from: %s\n", SDL_GetError());
        return false;
    }
    const int count = deviceCount(true);
    if (count == 0) {
        logError("Error: no audio capture device found (audio driver: %s)\n",
                 SDL_GetCurrentAudioDriver());
        return false;
    }
    const std::vector<std::string> names = deviceNames(true);
    std::string chosen;
    std::string why;
    int index = kNoDevice;
    if (device_name.empty()) {
        const FollowedDevice followed = followedDevice(names);
        index = followed.index;
        why = followed.reason;
    } else if (count > 0) {
        index = choose_capture_device(device_name, names);
        if (index < 0) {
            logError("Error: %s capture device matches '%s'. Capture devices:\n",
                     index == kNoDevice ? "no" : "more than one", device_name.c_str());
            printDeviceNames(names);
            return false;
        }
    } else {
        chosen = device_name;  // the driver cannot list its devices; it may still know the name
    }
    if (index >= 0) chosen = names[static_cast<size_t>(index)];

    const size_t ringFloats = static_cast<size_t>(kRingSeconds) * kCaptureRate * kCaptureChannels;
    auto live = std::unique_ptr<LiveCapture, LiveCaptureDeleter>(new LiveCapture(std::max(
        ringFloats,
        4 * static_cast<size_t>(std::max(beat_params.window_size, 1)) * kCaptureChannels)));
    live->wanted.freq = kCaptureRate;
    live->wanted.format = AUDIO_F32SYS;
    live->wanted.channels = kCaptureChannels;
    live->wanted.samples = kCallbackFrames;
    live->wanted.callback = receiveCapturedSamples;
    live->wanted.userdata = live.get();
    live->opened_name = chosen;
    live->name = chosen.empty() ? defaultDeviceName(true) : chosen;
    if (live->name.empty()) live->name = "the default input";
    SDL_AudioSpec obtained{};
    live->device = openCaptureDevice(*live, &obtained);
    if (live->device == 0) {
        logError("Error: cannot open capture device %s: %s\n", live->name.c_str(), SDL_GetError());
        return false;
    }
    printCaptureFormat(live->name, why, index, obtained);
    live->callback_seconds = static_cast<double>(obtained.samples) / std::max(obtained.freq, 1);
    const char* driver = SDL_GetCurrentAudioDriver();
    live->server_reports_delay = driver && std::string(driver) == "pulseaudio";
    if (live->server_reports_delay) {
        logDebug("Capture delay: taken as 0 ms until the sound server reports it\n");
    } else {
        logDebug("Capture delay: taken as 0 ms (the %s driver does not report it)\n",
                 driver ? driver : "audio");
    }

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

// Between callbacks the position heard moves on with the clock, at most a callback's worth.
double MP3Player::heard_now() const {
    if (!live_capture) return heard_position;
    const LiveCapture& live = *live_capture;
    const int64_t latest = live.arrivals.latest();
    const double since =
        latest == 0 ? 0.0 : static_cast<double>(nanoseconds(Clock::now()) - latest) * 1e-9;
    return current_position + std::clamp(since, 0.0, live.callback_seconds) - live.delay;
}

bool MP3Player::capture_lost() const {
    return live_capture && live_capture->lost;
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
// analysed as soon as its last sample has arrived. While the device is lost the analysis
// hears silence at the same pace, so the pictures settle down, and the position keeps going.
void MP3Player::analyse_live_capture() {
    LiveCapture& live = *live_capture;
    const size_t frameLength = static_cast<size_t>(std::max(beat_params.window_size, 1));
    const size_t frameFloats = frameLength * channels;
    const uint64_t hop = static_cast<uint64_t>(std::max(beat_params.hop_size, 1)) * channels;
    const double floatsPerSecond = samples_per_second();
    const auto hopTime = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(static_cast<double>(hop) / floatsPerSecond));
    std::vector<float> frame(frameFloats, 0.0f);
    if (beat_source != BeatSource::ENERGY) {
        live_tracker = std::make_unique<LiveBeatTracker>(sample_rate, hop / channels);
    }
    uint64_t frameEnd = frameFloats;  // stream index just past the next frame
    double silentSeconds = 0.0;       // position added while lost, so it never runs back
    // The tracker hears the newest hop of each frame; a jump in the stream starts it again.
    const auto restartTracker = [&] {
        if (live_tracker) {
            live_tracker->restart(silentSeconds +
                                  static_cast<double>(frameEnd - hop) / floatsPerSecond);
        }
    };
    restartTracker();
    int64_t lostAt = 0;  // steady-clock nanoseconds
    Clock::time_point lastReopen{};
    bool nonFiniteReported = false;
    while (is_playing && !should_stop) {
        fire_live_beats_heard(heard_now());
        if (!nonFiniteReported && live.non_finite.load(std::memory_order_relaxed)) {
            logWarning(
                "Warning: %s delivered samples that are not numbers (infinite or NaN); they "
                "are analysed as silence\n",
                live.name.c_str());
            nonFiniteReported = true;
        }
        if (!live.lost) {
            if (const char* reason = captureStopReason(live)) {
                logWarning("Capture device lost (%s): the visuals carry on in silence\n", reason);
                std::fill(frame.begin(), frame.end(), 0.0f);
                live.lost = true;
                lostAt = nanoseconds(Clock::now());
            }
        }
        if (live.lost) {
            if (SDL_GetAudioDeviceStatus(live.device) != SDL_AUDIO_STOPPED &&
                live.arrivals.latest() > lostAt) {
                logInfoTo(stderr, "Capture device back (%s): the analysis resumes\n",
                          live.name.c_str());
                live.lost = false;
                frameEnd = std::max<uint64_t>(live.ring.written(), frameFloats);
                silentSeconds = current_position - static_cast<double>(frameEnd) / floatsPerSecond;
                restartTracker();
                continue;
            }
            if (Clock::now() - lastReopen >= kReopenInterval) {
                lastReopen = Clock::now();
                reopenDisconnectedDevice(live);
            }
            current_position = current_position + static_cast<double>(hop) / floatsPerSecond;
            process_audio_frame(frame.data(), frameLength);
            rest(hopTime);
            continue;
        }
        askCaptureDelay(live);
        const uint64_t written = live.ring.written();
        if (is_paused || written < frameEnd) {
            rest(kLivePoll);
            continue;
        }
        // After a stall, the newest frame rather than a replay of the past.
        if (written - frameEnd > live.ring.capacity() / 2) {
            frameEnd = written;
            restartTracker();
        }
        if (!live.ring.read_ending_at(frameEnd, frame.data(), frameFloats)) {
            frameEnd = written;
            restartTracker();
            continue;
        }
        current_position = silentSeconds + static_cast<double>(frameEnd) / floatsPerSecond;
        const double arrival = static_cast<double>(live.arrivals.arrivalOf(frameEnd)) * 1e-9;
        process_audio_frame(frame.data(), frameLength, arrival);
        frameEnd += hop;
    }
}

}  // namespace AudioAnalysis
