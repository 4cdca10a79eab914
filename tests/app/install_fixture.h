// SPDX-License-Identifier: GPL-3.0-or-later
// What the installation and package tests share: scratch folders, an installation into one,
// and text taken apart line by line.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

inline std::filesystem::path makeScratchFolder(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
    return std::filesystem::canonical(mkdtemp(pattern.data()));
}

// `cmake --install` of this build folder into `prefix`; what it printed when it failed.
inline std::string installInto(const std::filesystem::path& prefix, int* exitCode) {
    return shellOutput(std::string("'") + TAVORINE_CMAKE + "' --install '" + TAVORINE_BUILD_DIR +
                           "' --prefix '" + prefix.string() + "' 2>&1",
                       exitCode);
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}
