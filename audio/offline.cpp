// Analysis in the caller's own time: the threads' frame and callbacks on the calling thread,
// and the decoded samples read out, for a caller that owns the clock.

#include <algorithm>

#include "audio/mp3_player.h"

namespace AudioAnalysis {

void MP3Player::analyze_frame_at(double seconds) {
    current_position = seconds;
    analyze_frame_at_position();
}

int32_t MP3Player::get_sample_rate() const {
    return sample_rate;
}

uint64_t MP3Player::get_channels() const {
    return channels;
}

uint64_t MP3Player::get_sample_count() const {
    return total_samples;
}

size_t MP3Player::copy_samples(uint64_t first, size_t count, float* out) {
    std::lock_guard<std::mutex> lock(audio_mutex);
    if (first >= audio_data.size()) return 0;
    const size_t available = std::min<uint64_t>(count, audio_data.size() - first);
    std::copy_n(audio_data.begin() + static_cast<std::ptrdiff_t>(first), available, out);
    return available;
}

}  // namespace AudioAnalysis
