// SPDX-License-Identifier: GPL-3.0-or-later
// Beats fired when they are heard rather than when they are found: once the detections have
// kept a steady tempo for a while, the next beat is predicted from their tempo and phase and
// fired on its time, each new detection correcting the prediction. Until then, and after a
// detection far from the prediction, each detection is fired as it is (reacting), unless it
// comes too late to be on time. After a break the music that comes back on the old grid
// locks it again at its second beat.
// Pure arithmetic on stream times (seconds), so it is driven the same by a file or a device.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace AudioAnalysis {

class BeatPredictor {
  public:
    // A beat the tracker found at `time` (stream seconds). Detections come in time order.
    void detect(double time);
    // The beats due by `heard` (stream seconds) not handed out before, oldest first. A
    // prediction and the detection of the same beat are one beat.
    std::vector<double> due(double heard);
    void reset();
    // The music left the prediction (a new tempo or phase): back to reacting.
    void unlock();

    // Detections of a beat arrive up to `seconds` after it: a predicted beat counts as missed
    // only that long after its time.
    void set_detection_delay(double seconds) { detection_delay_ = seconds; }
    // The predicted beats within [from, to], while locked, or in a break the grid it left.
    std::vector<double> beats_between(double from, double to) const;

    bool locked() const { return locked_; }
    // Whether a detection at `time` would confirm the prediction (false while reacting).
    bool fits(double time) const;
    double period() const { return period_; }  // seconds between predicted beats, while locked

  private:
    bool try_lock();
    bool resume(double time);
    void break_off();
    void refit();
    void fire(double time, std::vector<double>& out);

    // Reacting: the detections since the tempo last changed, and those not yet heard.
    std::deque<double> steady_;
    std::deque<double> pending_;
    // Locked: beat n is predicted at anchor_ + n * period_, fitted to the matched detections.
    bool locked_ = false;
    double anchor_ = 0.0;                             // stream seconds of beat 0
    double period_ = 0.0;                             // seconds
    std::deque<std::pair<int64_t, double>> matched_;  // (beat number, detection time)
    int64_t confirmed_ = 0;  // the newest beat number a detection has confirmed
    double last_fired_ = -1e300;
    // A break: no detection came for the predicted beats; the grid is kept in case the music
    // comes back on it (the detections on it so far).
    bool paused_ = false;
    std::vector<std::pair<int64_t, double>> resumed_;
    double detection_delay_ = 0.0;  // seconds
};

}  // namespace AudioAnalysis
