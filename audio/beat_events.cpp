// SPDX-License-Identifier: GPL-3.0-or-later
// Beats from the beat map and the live tracker: where they replace the energy detector's, and
// the map's beats fired as the music is heard.

#include "audio/energy_beat_detector.h"
#include "audio/live_beat_tracker.h"
#include "audio/mp3_player.h"

namespace AudioAnalysis {

void MP3Player::set_beat_source(BeatSource source) {
    beat_source = source;
}

std::shared_ptr<const BeatMapResult> MP3Player::beat_map() const {
    return beat_map_job ? beat_map_job->result() : nullptr;
}

std::shared_ptr<const BeatMapResult> MP3Player::wait_for_beat_map() const {
    return beat_map_job ? beat_map_job->wait() : nullptr;
}

bool MP3Player::wait_for_beat_map(std::chrono::milliseconds at_most) const {
    return !beat_map_job || beat_map_job->wait_for(at_most);
}

bool MP3Player::map_covers(const BeatMapResult* map, double position) const {
    return map != nullptr && position <= map->covered;
}

const char* MP3Player::beat_source_name() const {
    if (beat_source == BeatSource::AUTO) {
        if (live_capture) return "live beat tracker";
        const std::shared_ptr<const BeatMapResult> map = beat_map();
        if (map_covers(map.get(), current_position)) return "beat map";
    }
    return "energy detector";
}

void MP3Player::apply_beat_source(AudioFeatures& features, const float* mono, size_t count) {
    if (beat_source != BeatSource::AUTO) return;
    if (live_capture) {
        if (!live_tracker) return;
        // The silence that stands in for a lost device has no tempo, and the tracker fed
        // with it would find one (some 40 BPM): the tempo is 0 until the device is back,
        // and the tracker goes on from what it had heard.
        if (capture_lost()) {
            features.beat_detected = false;
            features.beat_strength = 0.0;
            features.tempo = 0.0;
            return;
        }
        const bool beat = live_tracker->process(mono, count, 1);
        features.beat_detected = beat;
        features.beat_strength = beat ? frame_beat_strength(features.energy) : 0.0;
        features.tempo = live_tracker->tempo();
        return;
    }
    const std::shared_ptr<const BeatMapResult> map = beat_map();
    const double position = current_position;
    if (!map_covers(map.get(), position)) return;  // the energy detector serves meanwhile
    // The map's beats are fired by the playback clock, not by the analysis frames.
    features.beat_detected = false;
    features.beat_strength = 0.0;
    features.tempo = map->tempo_at(position);
}

void MP3Player::fire_map_beats_until(double position) {
    const std::shared_ptr<const BeatMapResult> map = beat_map();
    if (map) raise_map_beats(beat_cursor.advance(*map, position));
}

void MP3Player::fire_map_beats_heard(double heard) {
    const std::shared_ptr<const BeatMapResult> map = beat_map();
    if (!map) return;
    // The loop comes where the samples end, which a stated duration may miss by a little.
    const double length = decoding_finished() ? decoded_sample_count() / samples_per_second() : 0.0;
    raise_map_beats(beat_cursor.advance_looped(*map, heard, av_offset, length));
}

void MP3Player::raise_map_beats(const std::vector<MapBeat>& beats) {
    if (beats.empty()) return;
    const AudioFeatures latest = get_current_features();
    std::lock_guard<std::mutex> lock(callbacks_mutex);
    for (const MapBeat& beat : beats) {
        AudioEvent event;
        event.type = BEAT;
        event.timestamp = beat.time;
        event.intensity = beat.strength;
        event.features = latest;
        event.features.beat_detected = true;
        event.features.beat_strength = beat.strength;
        event.metadata = {{"beat_strength", beat.strength}, {"tempo", beat.tempo}};
        raise_specific_event(event);
    }
}

}  // namespace AudioAnalysis
