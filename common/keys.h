// SPDX-License-Identifier: GPL-3.0-or-later
// Key codes the phases' keyboard callbacks compare against, as the toolkit delivers them.
#pragma once

constexpr unsigned char ESCAPE_KEY = 27;  // ASCII escape: leaves the program in either phase
