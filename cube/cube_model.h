// SPDX-License-Identifier: GPL-3.0-or-later
// The 26 pieces of the cube and where each one belongs.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "cube/demo_state.h"

// The solved cube's pieces and their homes in place of the demo's, with the progress lines.
void layOutSolvedCube(CubeDemo& demo);

// Mean of the piece centres; the origin when there are none.
glm::vec3 cubeCentroid(const std::vector<CubePiece>& pieces);
