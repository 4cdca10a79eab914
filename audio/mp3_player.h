// SPDX-License-Identifier: GPL-3.0-or-later
// The AudioAnalysis engine: decodes an audio file (MP3, WAV, FLAC, Ogg Vorbis, Opus) into memory,
// plays it in a loop and analyses it live.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/beat_map.h"
#include "audio/gain_stage.h"
#include "audio/mono_mix.h"

namespace AudioAnalysis {

// Share of spectrum magnitude per band; the five add up to 1 unless the frame is silent.
struct FrequencyBands {
    double bass = 0.0;      // 20 Hz up to 250 Hz
    double low_mid = 0.0;   // 250-500 Hz
    double mid = 0.0;       // 500-2000 Hz
    double high_mid = 0.0;  // 2000-4000 Hz
    double treble = 0.0;    // 4000 Hz and above
};

constexpr size_t kLogBands = 13;  // the slices of AudioFeatures::mfcc

// Features of one analysed frame.
struct AudioFeatures {
    double tempo = 0.0;              // smoothed BPM, 0 until the first estimate
    double energy = 0.0;             // RMS of the frame
    double spectral_centroid = 0.0;  // magnitude-weighted mean bin index
    std::vector<double> spectrum;    // FFT magnitudes, half the FFT size
    bool beat_detected = false;
    double beat_strength = 0.0;  // min(2 * energy, 1) on a beat, else 0
    FrequencyBands bands;
    double dynamics = 0.0;            // largest minus smallest sample
    double harmonic_ratio = 0.0;      // 0..1
    double zero_crossing_rate = 0.0;  // sign changes per sample
    double spectral_rolloff = 0.0;    // fraction of the spectrum holding 85 % of the magnitude
    // Not cepstral coefficients despite the name: log(sum + 1) of the magnitudes in each of
    // kLogBands equal-width slices of the spectrum, lowest first (0 for a silent slice).
    std::array<double, kLogBands> mfcc{};
    double onset_strength = 0.0;  // mean positive magnitude rise against the previous frame
    bool is_silence = false;      // RMS below 0.01
    // Live capture: steady-clock seconds at which the frame's newest sample reached the
    // program; 0 for files.
    double newest_sample_arrival = 0.0;
};

enum AudioEventType : int32_t {
    BEAT = 0,
    ENERGY_PEAK = 1,
    SPECTRAL_CHANGE = 2,
    HARMONIC_CHANGE = 3,
    DYNAMICS_CHANGE = 4,
    ONSET = 6,
    SILENCE = 7,
};

struct AudioEvent {
    AudioEventType type = BEAT;
    double timestamp = 0.0;  // playback position in seconds when the frame's check began
    double intensity = 0.0;
    AudioFeatures features;
    std::map<std::string, double> metadata;
    // Beats: who found it ("map", "live" or "energy") and the heard position (seconds of the
    // stream, as timestamp) when it was raised.
    const char* source = "energy";
    double heard = 0.0;
};

struct BeatDetectionParams {
    double threshold = 0.3;  // a beat needs energy above local average * (1 + threshold)
    // Sample frames (one sample per channel, mixed to mono) in each analysed window; the
    // window holds window_size * channels interleaved floats.
    int32_t window_size = 1024;
    int32_t hop_size = 512;  // pause between frames = hop_size * 1000 / rate ms
    double min_bpm = 60.0;
    double max_bpm = 180.0;  // also sets the shortest gap between beats, 60 / max_bpm s
};

struct AnalysisParams {
    BeatDetectionParams beat_detection;
    bool enable_frequency_bands = true;
    bool enable_mfcc = true;  // the equal-width log bands of AudioFeatures::mfcc
    bool enable_harmonic_analysis = true;
    double energy_threshold = 0.7;
    double dynamics_threshold = 0.3;
    double reserved_threshold = 5.0;  // carried with the record, read by nothing
    double spectral_change_threshold = 0.2;
    int32_t callback_interval_ms = 50;
    bool enable_continuous_callbacks = true;
};

class DecodingJob;
class FrameAnalyzer;
class FrameEvents;
class LiveBeatTracker;

// Where the beats come from. AUTO: a file's beat map (the energy detector until the map
// covers the played part), the causal tracker for live capture. ENERGY: the energy detector
// everywhere. LIVE: the causal tracker for files too, as it hears what is played.
enum class BeatSource { AUTO, ENERGY, LIVE };

using FeatureCallback = std::function<void(const AudioFeatures&, double)>;
using AudioEventCallback = std::function<void(const AudioEvent&)>;

// ---- Live capture (capture.cpp) ------------------------------------------------------
struct CaptureStatus {
    bool active = false;  // a capture device is open and being analysed
    bool lost = false;    // it went away; the analysis hears silence since
    std::string device;   // as opened; "the default input" when none was named
    int32_t sample_rate = 0;
    uint64_t channels = 0;
};

// What --capture without a name opens: the monitor of the default output where the sound
// server shows one, else the default input (capture_devices.h chooses).
constexpr int kNoDevice = -1;
struct FollowedDevice {
    int index = kNoDevice;  // in the capture names; kNoDevice: the default input, unnamed
    std::string reason;     // why, for the start-up line
};

// The devices SDL reports, for --list-devices.
struct AudioDeviceList {
    bool ok = false;  // false: no audio system (error says why)
    std::string error;
    std::string driver;  // SDL's audio driver, e.g. "pulseaudio"
    std::vector<std::string> playback;
    std::vector<std::string> capture;
    FollowedDevice followed;  // what --capture alone takes
};
AudioDeviceList list_audio_devices();

// MemAvailable from /proc/meminfo in bytes; 0 when it cannot be read (memory_check.cpp).
uint64_t read_available_memory();

// ---- What a file is, for the start-up lines (file_kind.cpp) ----------------------------
struct AudioFormatGuess {
    std::string name;      // "MP3", "WAV", "FLAC", "Ogg Vorbis", "Opus" or "AIFF"
    std::string article;   // "a" or "an", to go before the name
    bool named_so = true;  // the file's name says so too
    bool readable = true;  // false for no file at all (missing, a directory): nothing to guess
};
// By the file's content; by its name when the content tells nothing; MP3 when neither does.
AudioFormatGuess guess_audio_format(const std::string& path);

struct LiveCapture;  // the open device and its ring; capture.cpp
struct LiveCaptureDeleter {
    void operator()(LiveCapture* capture) const;
};

class MP3Player {
  public:
    MP3Player();
    ~MP3Player();
    MP3Player(const MP3Player&) = delete;
    MP3Player& operator=(const MP3Player&) = delete;

    // ---- Loading (decoding.cpp) -----------------------------------------------
    // Returns once the first second is decoded; the rest follows on a decoder thread.
    bool load(const std::string& path);
    bool is_loaded() const;

    // ---- Decoded samples, any thread ------------------------------------------------
    // Interleaved, -1..1; they stay in place until the next load (nullptr before any).
    const float* decoded_samples() const;
    size_t decoded_sample_count() const;  // grows until decoding_finished()
    bool decoding_finished() const;
    // Blocks until the samples before `end` are decoded; false when the file ended short of
    // `end` (decoded_sample_count() then tells how many there are).
    bool wait_until_decoded(size_t end) const;
    // The same, giving up after `at_most` so that the caller can look at other things.
    bool wait_until_decoded(size_t end, std::chrono::milliseconds at_most) const;
    int32_t get_sample_rate() const;  // Hz
    uint64_t get_channels() const;

    // ---- Transport (playback.cpp) ---------------------------------------------
    bool play();
    bool pause();
    bool stop();  // blocks until the engine's threads are joined
    void seek(double seconds);
    void set_volume(double volume);
    double get_volume() const;

    // ---- Live capture (capture.cpp) ---------------------------------------------
    // Analyses what a capture device hears instead of a file (empty name: what is playing,
    // choose_followed_device); nothing is played. Prints what it opened, or why it could not.
    bool start_capture(const std::string& device_name);
    CaptureStatus capture_status() const;

    // ---- Configuration: only while stopped ------------------------------------
    void set_beat_detection_params(const BeatDetectionParams& params);
    void set_analysis_params(const AnalysisParams& params);
    void set_beat_source(BeatSource source);              // before load or start_capture
    void set_gain(const GainSettings& settings);          // the gain before the analysis
    const GainStage& gain() const { return gain_stage; }  // its readings, any thread

    // ---- Beat map (beat_events.cpp) ----------------------------------------------
    // The loaded file's map once made (null before, and with BeatSource::ENERGY).
    std::shared_ptr<const BeatMapResult> beat_map() const;
    // Blocks until the map is made; null with BeatSource::ENERGY or without a file.
    std::shared_ptr<const BeatMapResult> wait_for_beat_map() const;
    // Waits at most `at_most`; true once the map is made or none is being made.
    bool wait_for_beat_map(std::chrono::milliseconds at_most) const;
    // Map beats fire this much later than heard (a slow device such as Bluetooth); any thread.
    void set_av_offset(double seconds) { av_offset = seconds; }
    double get_av_offset() const { return av_offset; }
    // What the sound device holds beyond SDL's queue, seconds (its buffer); 0 without one.
    double get_output_latency() const { return output_latency; }
    // The position the listener hears now: the played position less what the device still
    // holds, moving smoothly between the device's takes. Map beats fire on it.
    double get_heard_position() const { return heard_position; }
    // Who finds the beats and the tempo of the features now: "beat map", "live beat tracker"
    // or "energy detector".
    const char* beat_source_name() const;
    // For a caller that owns the clock: fires the map's (or the live tracker's) beats passed
    // at `position` (seconds).
    void fire_map_beats_until(double position);

    // ---- Callbacks and getters (events.cpp) -----------------------------------
    void add_event_callback(FeatureCallback callback);
    void add_continuous_callback(FeatureCallback callback);
    void add_specific_event_callback(AudioEventCallback callback);
    void clear_event_callbacks();
    void clear_continuous_callbacks();
    void clear_specific_event_callbacks();
    void clear_all_callbacks();
    AudioFeatures get_current_features() const;
    FrequencyBands get_current_frequency_bands() const;
    double get_current_dynamics() const;
    double get_current_harmonic_ratio() const;

    // ---- Analysis in the caller's own time (offline.cpp; the intervals beside their threads) --
    // For a caller that owns the clock (rendering to a file): the analysis thread's frame and
    // the monitoring thread's callbacks, run on the calling thread while no threads run.
    void analyze_frame_at(double seconds);       // sets current_position, then one frame there
    void notify_continuous_callbacks();          // one round of the continuous callbacks
    double analysis_interval_seconds() const;    // the analysis thread's pause between frames
    double continuous_interval_seconds() const;  // the monitoring thread's pace
    uint64_t get_sample_count() const;           // interleaved floats; waits for the whole file
    // Copies up to `count` interleaved floats from `first`; returns how many there were.
    size_t copy_samples(uint64_t first, size_t count, float* out);

    // Read directly by the application.
    std::atomic<bool> is_playing{false};
    std::atomic<bool> is_paused{false};
    std::atomic<double> current_position{0.0};  // seconds
    std::atomic<double> duration{0.0};          // seconds

  private:
    friend struct MP3PlayerTestAccess;  // the test seams and the decoded file's facts

    // One engine thread and what the owner knows of it.
    struct EngineThread {
        std::thread handle;
        bool started = false;   // started and not yet joined (owner thread only)
        bool finished = false;  // its body has returned (thread_exit_mutex)
    };

    // ---- Decoding -----------------------------------------------------------------
    bool load_audio_file(const std::string& path);
    bool fits_in_memory(const std::string& path, uint64_t needed, uint64_t* room_bytes) const;
    void report_decoded(const DecodingJob& done);

    // ---- Playback thread and its helpers --------------------------------------------
    void audio_playback_loop();
    void play_silently();
    void start_engine_thread(EngineThread& thread, void (MP3Player::*body)());
    void rest(std::chrono::milliseconds pause);  // a thread's sleep, cut short by stop
    void move_position(double seconds);          // stop and seek: wins over passes in flight
    void publish_position(uint64_t pass_generation, double seconds);  // playback thread
    void join_engine_thread(EngineThread& thread, const char* force_message);

    // ---- Analysis thread ---------------------------------------------------------------
    void audio_analysis_loop();
    bool analyze_frame_at_position();  // false when no whole frame lies there
    uint64_t hop_wait_ms() const;      // pause the hop asks for, before the rests round it up
    // `frames` frames of interleaved samples, analysed as their mono mix.
    void process_audio_frame(const float* interleaved, size_t frames,
                             double newest_sample_arrival = 0.0);
    void analyse_live_capture();            // the analysis thread's body while capturing
    bool capture_lost() const;              // the capture device delivers nothing for now
    double analysed_frame_spacing() const;  // seconds from one analysed frame to the next

    // ---- Events and monitoring -------------------------------------------------------------
    void trigger_events(const AudioFeatures& features);
    // Replaces the energy detector's beat and tempo where a better source covers the frame.
    void apply_beat_source(AudioFeatures& features, const float* mono, size_t count);
    bool map_covers(const BeatMapResult* map, double position) const;
    void raise_beats(const std::vector<MapBeat>& beats, double heard, const char* source);
    // The live tracker: fed with a played file's hops up to `position` (analysis thread), and
    // its beats fired as they are heard (the thread that knows the heard position).
    void feed_live_tracker(double position);
    void fire_live_beats_heard(double heard);
    double heard_now() const;  // the heard position: of the file, or of the captured stream
    // Playback threads: the map beats heard by `heard` seconds into the track, av_offset
    // later, across the loop.
    void fire_map_beats_heard(double heard);
    void check_and_trigger_specific_events(const AudioFeatures& features);
    void raise_specific_event(AudioEvent& event);
    void continuous_monitoring_loop();

    // ---- Decoded audio (replaced by load while the threads are stopped) --------------------
    std::unique_ptr<DecodingJob> decoding;  // the samples and the thread still decoding them
    uint64_t channels = 0;
    int32_t sample_rate = 0;  // Hz
    double samples_per_second() const { return static_cast<double>(sample_rate) * channels; }
    std::string current_file;
    // MemAvailable in bytes; tests put a small figure here.
    std::function<uint64_t()> available_memory;
    // From start_capture until stop, which closes the device after the threads end.
    std::unique_ptr<LiveCapture, LiveCaptureDeleter> live_capture;

    // ---- Transport ---------------------------------------------------------------------------
    std::atomic<bool> should_stop{false};
    std::atomic<double> volume{1.0};  // 0..1
    // A seek the playback thread has not applied yet; it then restarts from seek_target.
    std::atomic<bool> seek_pending{false};
    std::atomic<double> seek_target{0.0};  // seconds
    // Counts the moves of stop and seek. A playback pass notes it before it reads the flags and
    // publishes its position only while it is unchanged, so a pass in flight cannot write back
    // a position that stop or seek has just replaced.
    std::atomic<uint64_t> position_generation{0};
    std::mutex position_mutex;  // a move and a publish never interleave
    EngineThread playback_thread, analysis_thread, monitoring_thread;
    // Wakes the engine's threads from their sleeps when stop is called.
    std::mutex stop_mutex;
    std::condition_variable stop_cv;
    // Threads announce their end here so stop can wait with a deadline.
    std::mutex thread_exit_mutex;
    std::condition_variable thread_exit_cv;

    // ---- Test seams: set before play, empty in the program ---------------------------------
    std::function<void()> before_thread_start;      // may throw as std::thread's start would
    std::function<void()> before_position_publish;  // runs on the playback thread
    std::function<void()>
        before_decoding_continues;  // load: after the first second, before the rest

    // ---- Parameters (set while stopped) ----------------------------------------------------
    BeatDetectionParams beat_params;
    AnalysisParams analysis_params;
    BeatSource beat_source = BeatSource::AUTO;

    // ---- Beats beyond the energy detector ----------------------------------------------------
    std::unique_ptr<BeatMapJob> beat_map_job;  // replaced by load while the threads are stopped
    BeatCursor beat_cursor;                    // the playback thread's, or the offline caller's
    std::atomic<double> av_offset{0.0};        // seconds
    std::atomic<double> output_latency{0.0};   // seconds, set by the playback thread
    std::atomic<double> heard_position{0.0};   // seconds, set by the playback thread
    // Made before the threads start; fed by the analysis thread.
    std::unique_ptr<LiveBeatTracker> live_tracker;
    MonoMix mono_mix;                               // the analysed frame's channels as one
    GainStage gain_stage;  // applied by the analysis thread (or the offline caller)

    // ---- Analysis thread only ------------------------------------------------------------------
    std::unique_ptr<FrameAnalyzer> frame_analyzer;  // features, energy beats, tempo
    std::unique_ptr<FrameEvents> frame_events;      // the specific events of each frame

    // ---- Callbacks (callbacks_mutex) -------------------------------------------------------
    std::mutex callbacks_mutex;
    std::vector<FeatureCallback> event_callbacks;
    std::vector<FeatureCallback> continuous_callbacks;
    std::vector<AudioEventCallback> specific_event_callbacks;
    std::chrono::steady_clock::time_point last_continuous_callback{};  // monitoring thread

    // ---- Latest features (features_mutex) ----------------------------------------------------
    mutable std::mutex features_mutex;
    AudioFeatures current_features;
};

}  // namespace AudioAnalysis
