// SPDX-License-Identifier: GPL-3.0-or-later
// The 26 pieces of the cube on their lattice.

#include "cube/cube_model.h"

#include "common/log.h"
#include "cube/demo_state.h"
#include "cube/params.h"

// The order is x outermost and z innermost, with the centre skipped: 26 pieces, index 0 at grid
// (-1, -1, -1). The position is the grid coordinate times spacing.
std::vector<CubePiece> solvedCubePieces() {
    std::vector<CubePiece> pieces;
    const float spacing = 1.1f + params.pieceGap;  // 0.15 units of gap between 1.0-unit pieces
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            for (int k = -1; k <= 1; ++k) {
                if (i == 0 && j == 0 && k == 0) continue;
                CubePiece piece;
                piece.position = glm::vec3(float(i), float(j), float(k)) * spacing;
                piece.gridX = i, piece.gridY = j, piece.gridZ = k;
                pieces.push_back(piece);
            }
        }
    }
    return pieces;
}

// The homes are index-matched to the pieces they were taken from.
std::vector<PieceHome> homesOf(const std::vector<CubePiece>& pieces) {
    std::vector<PieceHome> homes;
    for (const CubePiece& piece : pieces) {
        homes.push_back({piece.position, piece.gridX, piece.gridY, piece.gridZ});
    }
    return homes;
}

// Both vectors are replaced, so the homes match the fresh solved layout and not the old pieces.
void layOutSolvedCube(CubeDemo& demo) {
    logInfo("Debug: Initializing cubes...\n");
    demo.pieces = solvedCubePieces();
    demo.homes = homesOf(demo.pieces);
    logInfo("Debug: Stored %zu original cube positions\n", demo.homes.size());
    logInfo("Debug: Created %zu cubes\n", demo.pieces.size());
}

glm::vec3 cubeCentroid(const std::vector<CubePiece>& pieces) {
    if (pieces.empty()) return glm::vec3(0.0f);
    glm::vec3 sum(0.0f);
    for (const CubePiece& piece : pieces) sum += piece.position;
    return sum / float(pieces.size());
}
