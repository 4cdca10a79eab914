// SPDX-License-Identifier: GPL-3.0-or-later
// The music's levels and beat latch as the cube still reads them. Written on the main thread
// only, from each cube tick's AudioFrame (app/phase.cpp); goes once the cube takes the frame
// itself. audio_features_mutex stays only because the cube's code takes it.
#pragma once

#include <mutex>

extern std::mutex audio_features_mutex;
extern float audio_bass_intensity;    // share of the bass band, 0..1
extern float audio_mid_intensity;     // share of the mid band, 0..1
extern float audio_treble_intensity;  // share of the treble band, 0..1
extern float audio_energy_level;      // RMS of the newest frame
extern float audio_tempo;             // BPM
extern bool audio_beat_detected;      // latched by a tick's frame, cleared by its reader (Pong)
