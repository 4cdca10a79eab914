// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the engine only: SDL's audio hints and which capture device a name or the sound
// server's defaults mean (capture.cpp).
#pragma once

#include <string>
#include <vector>

#include "audio/mp3_player.h"

namespace AudioAnalysis {

constexpr int kSeveralDevices = -2;  // a name that several devices contain

// Before SDL's audio starts: keeps the signals to the program and lists monitor sources.
void set_audio_hints();

// What --capture without a name opens. The defaults are SDL's names for the default output
// and input, empty where it has none.
FollowedDevice choose_followed_device(const std::string& default_output,
                                      const std::string& default_input,
                                      const std::vector<std::string>& names);

// Index in `names` of the device meant by `requested`: the exact name, else the only name
// containing it (ignoring case). kNoDevice when none matches, kSeveralDevices when it is
// ambiguous.
int choose_capture_device(const std::string& requested, const std::vector<std::string>& names);

}  // namespace AudioAnalysis
