// SPDX-License-Identifier: GPL-3.0-or-later
// The 26 pieces of the cube on their lattice.

#include "cube/cube_model.h"

#include "common/log.h"
#include "cube/demo_state.h"
#include "cube/params.h"

void initCubes() {
    logInfo("Debug: Initializing cubes...\n");
    cubes.clear();
    const float spacing = 1.1f + params.pieceGap;  // 0.15 units of gap between 1.0-unit pieces
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            for (int k = -1; k <= 1; ++k) {
                if (i == 0 && j == 0 && k == 0) continue;
                CubeFace piece;
                piece.position = glm::vec3(float(i), float(j), float(k)) * spacing;
                piece.gridX = i, piece.gridY = j, piece.gridZ = k;
                cubes.push_back(piece);
            }
        }
    }
    initOriginalPositions();
    logInfo("Debug: Created %zu cubes\n", cubes.size());
}

glm::vec3 cubeCentroid() {
    if (cubes.empty()) return glm::vec3(0.0f);
    glm::vec3 sum(0.0f);
    for (const CubeFace& piece : cubes) sum += piece.position;
    return sum / float(cubes.size());
}
