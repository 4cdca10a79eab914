// SPDX-License-Identifier: GPL-3.0-or-later
// One --verbose line per beat as it reaches the pictures, the same for every source, so the
// sources can be compared on one log.
#pragma once

#include "audio/mp3_player.h"

// "Beat at S s (SOURCE), heard H s, strength X": S the stream position the beat stands for,
// H the position heard when it was raised.
void logBeatEvent(const AudioAnalysis::AudioEvent& event);
