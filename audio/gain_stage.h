// SPDX-License-Identifier: GPL-3.0-or-later
// The gain before the analysis: off, a fixed gain, or one that follows the input's level so a
// quiet source reads like a loud one.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace AudioAnalysis {

enum class GainMode { OFF, FIXED, AUTOMATIC };

struct GainSettings {
    GainMode mode = GainMode::OFF;
    double fixed_db = 0.0;  // FIXED only
};

class GainStage {
  public:
    // Level the loudest recent frames are brought to, and the input level below which
    // nothing is lifted, so silence stays silence. dBFS, RMS.
    static constexpr double TARGET_DB = -12.0;
    static constexpr double NOISE_FLOOR_DB = -60.0;
    static constexpr double MAX_GAIN_DB = TARGET_DB - NOISE_FLOOR_DB;
    static constexpr double MIN_GAIN_DB = -30.0;

    // Starts afresh with these settings; not while a frame is being applied.
    void configure(const GainSettings& settings);
    GainSettings settings() const { return current; }

    // Analysis thread: the frame to analyse, `samples` itself when the stage is off, else a
    // scaled copy that lives until the next call. `frame_seconds` is the time since the
    // previous frame, which paces the automatic gain.
    const float* apply(const float* samples, size_t count, double frame_seconds);

    // Any thread: the input level of the last frame (RMS, 0..1) and the gain applied to it.
    double input_level() const { return last_input_level.load(std::memory_order_relaxed); }
    double gain_db() const { return last_gain_db.load(std::memory_order_relaxed); }

  private:
    double automatic_gain_db(double level_db, double peak, double frame_seconds);

    static constexpr double NO_REFERENCE_DB = -1e9;  // below any level: the first frame sets it

    GainSettings current;
    std::vector<float> scaled;
    double reference_db =
        NO_REFERENCE_DB;  // loudness of the recent loud frames; jumps up, sinks slowly
    double smoothed_gain_db = 0.0;
    std::atomic<double> last_input_level{0.0};
    std::atomic<double> last_gain_db{0.0};
};

}  // namespace AudioAnalysis
