// SPDX-License-Identifier: GPL-3.0-or-later
// Audio test files made at test time with sox, lame and ffmpeg in a private temporary directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The directory all fixtures of this process live in; removed when the process ends.
std::string fixtureDirectory();

// Encodes `seconds` of sox's synth `synth` (e.g. "sine 440") at `rate` Hz and `channels`
// channels with the given lame options; returns the file's path. Made once per name.
std::string makeMp3(const std::string& name, const std::string& synth, double seconds, int rate,
                    int channels, const std::string& lameOptions = "-b 128");

// Runs `command` (a shell line) with $OUT set to the fixture's path; returns the path. Made once
// per name.
std::string makeFixture(const std::string& name, const std::string& command);

// Interleaved floats of a file as sox decodes it, or ffmpeg when `ffmpeg` is set.
std::vector<float> referenceFloats(const std::string& path, bool ffmpeg = false);

// Writes bytes to a fixture file and returns its path.
std::string writeFixture(const std::string& name, const std::string& bytes);

// The reference decoder's 16-bit output for a file (mpg123 -s).
std::vector<int16_t> referenceSamples(const std::string& path);

// Captures what the disk audio driver writes (into the fixture directory unless the name is an
// absolute path): call before the player is constructed.
std::string useDiskAudioDriver(const std::string& name);
