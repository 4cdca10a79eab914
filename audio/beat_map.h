// SPDX-License-Identifier: GPL-3.0-or-later
// The beat map of a decoded file: an onset envelope over the whole track, its tempo, and beat
// times chosen together so that they fit the tempo and the onsets at once; the job that builds
// it beside the decoder; the cursor that hands the beats out as the music is heard.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace AudioAnalysis {

class SampleStore;

struct MapBeat {
    double time = 0.0;      // seconds into the track
    double strength = 0.0;  // 0..1, the onset at the beat against the track's strong beats
    double tempo = 0.0;     // BPM of the beats around this one
};

struct BeatMapResult {
    std::vector<MapBeat> beats;  // in time order
    double tempo = 0.0;          // BPM over the track; 0 when no steady pulse was found
    double covered = 0.0;        // seconds of the track the map was made from

    // The local tempo at `seconds` (the nearest beat's), else the track's.
    double tempo_at(double seconds) const;
};

// Onset strength every 10 ms: the rise of log band energies from one frame to the next, so a
// quiet copy of a track gives the same envelope as a loud one.
class OnsetEnvelope {
  public:
    OnsetEnvelope(int sample_rate, int channels);
    ~OnsetEnvelope();
    OnsetEnvelope(const OnsetEnvelope&) = delete;
    OnsetEnvelope& operator=(const OnsetEnvelope&) = delete;

    // Interleaved samples in stream order; whole hops are analysed, the rest waits.
    void add(const float* interleaved, size_t frames);
    // The last samples, padded with silence so the final onsets are seen.
    void finish();
    // Drops the oldest `values` from every list, keeping how loud the sound has been: a live
    // tracker keeps only the seconds it tracks over.
    void forget_oldest(size_t values);

    const std::vector<float>& onsets() const { return onsets_; }
    // The same below the hats (kick and snare bodies), for the beats' phase, and in the kick's
    // bands alone, for the beats' pace.
    const std::vector<float>& low_mid_onsets() const { return low_mid_onsets_; }
    const std::vector<float>& low_onsets() const { return low_onsets_; }
    const std::vector<float>& levels() const { return levels_; }  // mean square per hop
    double frame_rate() const;                                    // envelope values per second

  private:
    void analyse_frame();

    int sample_rate_;
    int channels_;
    size_t hop_;               // samples between envelope values
    size_t window_;            // samples per spectrum
    std::vector<float> mono_;  // samples from the next frame's start on
    std::vector<float> hann_;
    std::vector<std::pair<size_t, size_t>> bands_;  // bin ranges, half-open
    std::vector<float> previous_bands_;             // log energies of the last frame
    std::vector<float> band_energies_;              // this frame's, before the log
    float loudest_ = 0.0f;                          // the greatest band energy so far
    size_t low_mid_bands_ = 0;                      // the first bands, up to the hats' range
    size_t low_bands_ = 0;                          // the first bands, up to the kick's range
    std::vector<float> onsets_;
    std::vector<float> low_mid_onsets_;
    std::vector<float> low_onsets_;
    std::vector<float> levels_;
    struct Transform;
    std::unique_ptr<Transform> transform_;
};

// Tempo by autocorrelation of the envelope (each lag with its multiples; the kick and snare
// alone decide between it and 2/3 or 4/3 of it), local periods around it, then the beat
// sequence with the best sum of onset strength and steadiness (dynamic programming), moved by
// half a beat when the low and mid onsets (kick, snare) lie between its beats rather than on
// them, and doubled when kicks fall on nearly every half-beat too, or when a chain at twice the
// pace has a kick or snare on nearly every beat and no accent on every other one.
// Returns early with an empty map once `cancel` is set.
BeatMapResult track_beats(const OnsetEnvelope& envelope, const std::atomic<bool>& cancel);

// The whole-track analysis of one load: builds the envelope while the decoder fills the store,
// then the beats once the file is read; stops at once when destroyed.
class BeatMapJob {
  public:
    BeatMapJob(const SampleStore& samples, int sample_rate, int channels);
    ~BeatMapJob();
    BeatMapJob(const BeatMapJob&) = delete;
    BeatMapJob& operator=(const BeatMapJob&) = delete;

    // The finished map, or null while it is being made.
    std::shared_ptr<const BeatMapResult> result() const;
    // Blocks until the map is made (or the job stopped); the map or null.
    std::shared_ptr<const BeatMapResult> wait() const;
    // Waits at most `at_most`; true once the map is made (or the job stopped).
    bool wait_for(std::chrono::milliseconds at_most) const;
    double cpu_seconds() const { return cpu_seconds_; }  // the job thread's CPU time, once made

  private:
    void run();

    const SampleStore& samples_;
    int sample_rate_;
    int channels_;
    std::atomic<bool> cancelled_{false};
    std::atomic<double> cpu_seconds_{0.0};
    mutable std::mutex mutex_;
    mutable std::condition_variable done_cv_;
    bool done_ = false;
    std::shared_ptr<const BeatMapResult> result_;
    std::thread thread_;
};

// Hands out each beat once as the heard position passes it. A jump (seek, loop, a map that
// arrives mid-track) restarts the count just before the new place, so no burst of old beats.
class BeatCursor {
  public:
    // The beats passed since the last call, when the position is now `heard` seconds.
    std::vector<MapBeat> advance(const BeatMapResult& map, double heard);
    // The same for a track that loops every `length` seconds (0 while unknown), its beats
    // fired `offset` seconds after they are heard: the offset reaches across the loop.
    std::vector<MapBeat> advance_looped(const BeatMapResult& map, double heard, double offset,
                                        double length);
    void reset() { *this = BeatCursor{}; }

  private:
    bool started_ = false;
    double last_heard_ = 0.0;
    size_t next_ = 0;  // index of the first beat not handed out
    // advance_looped's own: the heard position and map time of its last call, and whether
    // this pass of the track began at the loop.
    double looped_heard_ = 0.0;
    double looped_target_ = -1.0;
    bool after_a_loop_ = false;
};

}  // namespace AudioAnalysis
