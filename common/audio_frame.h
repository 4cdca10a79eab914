// SPDX-License-Identifier: GPL-3.0-or-later
// What the music gives one tick of the pictures. The app takes one from the audio bridge per
// tick, under the bridge's lock, and hands it by value to the phase's tick: the phases read
// no audio state of their own and take no lock.
#pragma once

#include <vector>

struct AudioFrame {
    float bass = 0.0f;     // share of the bass band, 0..1
    float mid = 0.0f;      // share of the mid band, 0..1
    float treble = 0.0f;   // share of the treble band, 0..1
    float energy = 0.0f;   // RMS of the newest analysis frame
    float tempo = 120.0f;  // BPM
    bool playing = false;  // a file plays or a device is captured (paused counts as playing)
    std::vector<float> beats;  // strengths of the beats due in this tick, oldest first
    // A beat (an event, or the features' own flag) arrived since the previous frame, even
    // when the beats list was full.
    bool beatHeard = false;
};
