// MP3 test files made at test time with sox and lame in a private temporary directory.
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

// Writes bytes to a fixture file and returns its path.
std::string writeFixture(const std::string& name, const std::string& bytes);

// The reference decoder's 16-bit output for a file (mpg123 -s).
std::vector<int16_t> referenceSamples(const std::string& path);

// Captures what the disk audio driver writes (into the fixture directory unless the name is an
// absolute path): call before the player is constructed.
std::string useDiskAudioDriver(const std::string& name);
