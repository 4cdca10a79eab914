// SPDX-License-Identifier: GPL-3.0-or-later
// Analysis in the caller's own time: the threads' frame and callbacks on the calling thread,
// and the decoded samples read out, for a caller that owns the clock.

#include <algorithm>
#include <limits>

#include "audio/mp3_player.h"

namespace AudioAnalysis {

void MP3Player::analyze_frame_at(double seconds) {
    current_position = seconds;
    analyze_frame_at_position();
}

// Looping needs the track's length, which is known once the decoder has reached the end.
uint64_t MP3Player::get_sample_count() const {
    wait_until_decoded(std::numeric_limits<size_t>::max());
    return decoded_sample_count();
}

size_t MP3Player::copy_samples(uint64_t first, size_t count, float* out) {
    const size_t total = decoded_sample_count();
    if (first >= total) return 0;
    const size_t available = std::min<uint64_t>(count, total - first);
    std::copy_n(decoded_samples() + first, available, out);
    return available;
}

}  // namespace AudioAnalysis
