// SPDX-License-Identifier: GPL-3.0-or-later
// Start values of the audio levels shared between the bridge and the pictures.

#include "common/audio_levels.h"

std::mutex audio_features_mutex;
float audio_bass_intensity = 0.0f;
float audio_mid_intensity = 0.0f;
float audio_treble_intensity = 0.0f;
float audio_energy_level = 0.0f;
float audio_tempo = 120.0f;
bool audio_beat_detected = false;
