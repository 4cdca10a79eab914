// SPDX-License-Identifier: GPL-3.0-or-later
// How much memory the decoded samples may take: the kernel's MemAvailable, less a margin.

#include <fstream>
#include <sstream>
#include <string>

#include "audio/sample_sources.h"

namespace AudioAnalysis {

uint64_t read_available_memory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        std::istringstream fields(line.substr(13));
        uint64_t kilobytes = 0;
        fields >> kilobytes;
        return kilobytes * 1024;
    }
    return 0;
}

// The rest of the program (about 170 MB), its windowing and driver, and whatever else runs.
uint64_t memory_margin(uint64_t available) {
    return (256ull << 20) + available / 10;
}

}  // namespace AudioAnalysis
