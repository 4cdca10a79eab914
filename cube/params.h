// SPDX-License-Identifier: GPL-3.0-or-later
// The cube demo's tuning: fixed values several of its files read.
#pragma once

struct CubeParams {
    float rotationSpeed = 180.0f;      // degrees per second of a layer turn
    float pieceHalfSize = 0.5f;        // half the edge of a piece, world units
    float pieceGap = 0.05f;            // extra spacing between pieces
    float lightIntensityScale = 1.0f;  // common factor of the four light intensities
    float cameraMoveStep = 5.0f;       // manual camera keys move 0.1 of this
    float morphFactor = 0.0f;          // cube-to-sphere morph of the geometry stage
};
inline constexpr CubeParams params{};
