// SPDX-License-Identifier: GPL-3.0-or-later
// The 26 pieces of the cube and where each one belongs.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

struct CubeDemo;

struct CubeFace {                // one piece of the cube, not one face
    glm::vec3 position{0.0f};    // piece centre before the display lift
    float rotationAngle = 0.0f;  // degrees turned so far in the running layer turn
    glm::vec3 rotationAxis{0.0f, 1.0f, 0.0f};
    int32_t gridX = 0, gridY = 0, gridZ = 0;  // lattice coordinates, each -1, 0 or +1
    bool isRotating = false;                  // belongs to the layer turning now
    bool clockwise = true;                    // direction of the running turn
    glm::mat4 orientation{1.0f};              // last factor of the model matrix
    glm::mat4 startOrientation{1.0f};         // orientation when the running turn began
    glm::vec3 velocity{0.0f};                 // units per second
    glm::vec3 angularVelocity{0.0f};          // radians per second about the piece's own axes
    bool onGround = false;
};

// Where a piece of the solved cube sits: the restoration flies it back there.
struct PieceHome {
    glm::vec3 position;
    int32_t gridX, gridY, gridZ;
};

std::vector<CubeFace> solvedCubePieces();  // x outermost, then y, then z; centre skipped
std::vector<PieceHome> homesOf(const std::vector<CubeFace>& pieces);

// The solved cube's pieces and their homes in place of the demo's, with the progress lines.
void layOutSolvedCube(CubeDemo& demo);

// Mean of the piece centres; the origin when there are none.
glm::vec3 cubeCentroid(const std::vector<CubeFace>& pieces);
