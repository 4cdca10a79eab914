// SPDX-License-Identifier: GPL-3.0-or-later
// The newest audio features as the pictures see them. Written by the audio bridge on the
// engine's monitoring thread, read by the grid tick, the cube frame and Pong.
// Every access holds audio_features_mutex; nothing else is taken while it is held.
#pragma once

#include <mutex>

extern std::mutex audio_features_mutex;
extern float audio_bass_intensity;    // share of the bass band, 0..1
extern float audio_mid_intensity;     // share of the mid band, 0..1
extern float audio_treble_intensity;  // share of the treble band, 0..1
extern float audio_energy_level;      // RMS of the newest frame
extern float audio_tempo;             // BPM
extern bool audio_beat_detected;      // latched by a beat, cleared by its reader (Pong)
