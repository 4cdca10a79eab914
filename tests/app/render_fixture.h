// SPDX-License-Identifier: GPL-3.0-or-later
// Running render mode from tests: no display, a bounded time, the output read back.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

constexpr double kTick = 0.016;  // seconds per tick and per frame

// No display at all: render mode must not need one.
inline ProcessOptions headless() {
    ProcessOptions options;
    options.unsetEnv = {"DISPLAY"};
    options.env = {"SDL_AUDIODRIVER=dummy"};
    return options;
}

inline ProcessResult render(std::vector<std::string> arguments, double timeoutSeconds = 300) {
    arguments.insert(arguments.begin(), TAVORINE_BINARY);
    return runProcess(arguments, timeoutSeconds, headless());
}

inline bool exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// key=value lines of ffprobe for one stream ("v:0" or "a:0").
inline std::map<std::string, std::string> probe(const std::string& path,
                                                const std::string& stream) {
    std::istringstream lines(
        shellOutput("ffprobe -v error -count_frames -select_streams " + stream +
                    " -show_entries stream=codec_name,width,height,pix_fmt,nb_read_frames,duration"
                    " -of default=noprint_wrappers=1 '" +
                    path + "'"));
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files of `directory` whose names hold ".part": what an unfinished movie is written to.
inline std::vector<std::string> partFiles(const std::string& directory) {
    std::vector<std::string> found;
    if (DIR* listing = opendir(directory.c_str())) {
        while (dirent* entry = readdir(listing)) {
            if (std::string(entry->d_name).find(".part") != std::string::npos)
                found.push_back(entry->d_name);
        }
        closedir(listing);
    }
    return found;
}
