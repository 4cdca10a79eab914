// SPDX-License-Identifier: GPL-3.0-or-later
// Quarter turns of one layer about the centroid of all pieces, 2.88 degrees per tick, with a
// first-in, first-out queue of turns requested while one runs.

#include "cube/layer_turns.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "common/log.h"
#include "cube/cube_math.h"
#include "cube/cube_model.h"
#include "cube/demo_state.h"
#include "cube/params.h"

namespace {

// The turn size in degrees; a piece's turn ends once the magnitude of its accumulated
// rotationAngle reaches it.
constexpr float kQuarterTurnDegrees = 90.0f;

glm::mat4 rotationDegrees(float degrees, const glm::vec3& axis) {
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), axis);
}

// Axis 0 reads gridX and 1 reads gridY; any other value reads gridZ.
int32_t gridAlong(const CubePiece& piece, int axis) {
    return axis == 0 ? piece.gridX : axis == 1 ? piece.gridY : piece.gridZ;
}

// An exact quarter turn, so the float error stays small without snapping positions.
void completePieceTurn(CubePiece& piece, float direction, const glm::vec3& centroid) {
    // The offset is taken from position, which stays where it was when the turn began. Rotating it
    // by exactly ±90 degrees, and rebuilding orientation from startOrientation, discards the arc
    // translation and the overshoot of the last step.
    const glm::vec3 offset = piece.position - centroid;
    piece.isRotating = false;
    piece.rotationAngle = 0.0f;
    const glm::mat4 turn = rotationDegrees(direction * kQuarterTurnDegrees, piece.rotationAxis);
    piece.position = centroid + glm::vec3(turn * glm::vec4(offset, 1.0f));
    piece.orientation = turn * piece.startOrientation;
    // rotationAxis is always one of the unit basis vectors set by startLayerRotation, so its only
    // large component names the axis.
    const int axis = piece.rotationAxis.x > 0.5f ? 0 : piece.rotationAxis.y > 0.5f ? 1 : 2;
    const glm::ivec3 grid = turnGridCoordinates(glm::ivec3(piece.gridX, piece.gridY, piece.gridZ),
                                                axis, piece.clockwise);
    piece.gridX = grid.x, piece.gridY = grid.y, piece.gridZ = grid.z;
}

// The arc displacement rides in orientation; position stays put until the turn completes.
void advancePieceOnArc(CubePiece& piece, const glm::vec3& centroid) {
    // Each tick rebuilds orientation from startOrientation: the piece is rotated by the current
    // angle, then translated from its unmoved position to its point on the arc.
    const glm::mat4 turn = rotationDegrees(piece.rotationAngle, piece.rotationAxis);
    const glm::vec3 onArc = centroid + glm::vec3(turn * glm::vec4(piece.position - centroid, 1.0f));
    piece.orientation =
        glm::translate(glm::mat4(1.0f), onArc - piece.position) * turn * piece.startOrientation;
}

}  // namespace

void startLayerRotation(CubeDemo& demo, int axis, int layer, bool clockwise) {
    // Only one turn runs at a time. updateAnimation drains the queue one entry per finished turn.
    if (demo.turning) {
        logInfo("Debug: Already animating, queueing rotation\n");
        demo.waitingTurns.push(RotationAnimation{layer, axis, clockwise});
        return;
    }
    logInfo("Debug: Starting layer rotation: axis=%d, layer=%d, clockwise=%d\n", axis, layer,
            clockwise ? 1 : 0);
    demo.turning = true;
    glm::vec3 unitAxis(0.0f);
    unitAxis[axis] = 1.0f;
    for (CubePiece& piece : demo.pieces) {
        // Only pieces in the requested layer join the turn. If none match, the next
        // updateAnimation finds no rotating piece and ends the turn at once.
        if (gridAlong(piece, axis) != layer) continue;
        piece.isRotating = true;
        piece.clockwise = clockwise;
        piece.rotationAxis = unitAxis;
        piece.startOrientation = piece.orientation;
    }
}

void updateAnimation(CubeDemo& demo, float dt) {
    if (!demo.turning) return;
    // With dt 0.016 the step is 0.016 × 180 = 2.88 degrees. 90 / 2.88 = 31.25, so the 32nd tick
    // reaches 92.16 degrees and completes the turn at exactly 90.
    const float step = dt * params.rotationSpeed;
    const glm::vec3 centroid = cubeCentroid(demo.pieces);  // once, before any piece moves
    bool stillTurning = false;
    for (CubePiece& piece : demo.pieces) {
        if (!piece.isRotating) continue;
        const float direction = piece.clockwise ? 1.0f : -1.0f;
        piece.rotationAngle += direction * step;
        // The magnitude is tested because anticlockwise turns accumulate negative angles.
        if (std::fabs(piece.rotationAngle) >= kQuarterTurnDegrees) {
            completePieceTurn(piece, direction, centroid);
        } else {
            advancePieceOnArc(piece, centroid);
            stillTurning = true;
        }
    }
    // The turn ends only on a tick where no rotating piece is left mid-arc.
    if (stillTurning) return;
    demo.turning = false;
    if (demo.waitingTurns.empty()) return;
    const RotationAnimation next = demo.waitingTurns.front();
    demo.waitingTurns.pop();
    // turning is already false here, so the next queued turn starts on this same tick instead of
    // being queued again.
    startLayerRotation(demo, next.axis, next.layer, next.clockwise);
}
