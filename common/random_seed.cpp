// SPDX-License-Identifier: GPL-3.0-or-later
// One seed for every random source, for runs that must repeat exactly.

#include <cstdlib>

#include "common/globals.h"

namespace {
bool seedIsFixed = false;
std::uint32_t fixedSeed = 0;
std::mt19937 seedSequence;  // hands out the seeds of generators that seed themselves
}  // namespace

void seedRandomSources(unsigned seed) {
    fixedSeed = seed;
    std::srand(seed);
    seedSequence.seed(seed ^ 0x9e3779b9u);  // not the phases' own sequence
    seedIsFixed = true;
}

std::uint32_t drawPhaseSeed() {
    if (seedIsFixed) return fixedSeed;
    return std::random_device{}();
}

std::uint32_t drawGeneratorSeed() {
    if (seedIsFixed) return static_cast<std::uint32_t>(seedSequence());
    return std::random_device{}();
}
