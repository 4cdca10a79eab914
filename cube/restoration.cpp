// SPDX-License-Identifier: GPL-3.0-or-later
// Flying the pieces home after an earthquake and snapping them into place, grid included.

#include "cube/restoration.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "common/log.h"
#include "cube/demo_state.h"

// ---- Constants --------------------------------------------------------------
namespace {
constexpr float kPullGain = 7.5f;      // acceleration per unit of distance, 1/s^2
constexpr float kRampSeconds = 3.0f;   // the pull reaches full strength after this
constexpr float kVelocityKeep = 0.9f;  // per tick
constexpr float kSnapDistance = 0.001f;
constexpr float kTurnRate = 5.0f;        // slerp fraction per second of dt
constexpr float kCloseDistance = 0.1f;   // completion: distance to home
constexpr float kSlowSpeed = 0.05f;      // completion: speed, units/s
constexpr float kFeedbackPeriod = 1.0f;  // seconds of restoration clock
constexpr float kTimeout = 9.0f;         // seconds of restoration clock; then the snap

// Pieces and homes are matched by index; only the common prefix takes part.
size_t restoredCount(const CubeDemo& demo) {
    return std::min(demo.pieces.size(), demo.homes.size());
}
}  // namespace

void startRestorationPhase(CubeDemo& demo) {
    if (demo.motion == PieceMotion::Restoration) return;
    logInfo("Debug: Starting restoration phase!\n");
    demo.motion = PieceMotion::Restoration;
    demo.restorationStartTime = demo.clock;
    for (CubePiece& piece : demo.pieces) piece.velocity *= 0.5f;
}

namespace {
bool isRestorationComplete(CubeDemo& demo) {
    const float elapsed = demo.clock - demo.restorationStartTime;
    if (elapsed > kTimeout) {
        logInfo("Debug: Restoration timeout reached. Forcing completion.\n");
        return true;
    }
    bool complete = true;
    float maxDistance = 0.0f, maxSpeed = 0.0f;
    for (size_t i = 0; i < restoredCount(demo); ++i) {
        const float distance = glm::length(demo.homes[i].position - demo.pieces[i].position);
        const float speed = glm::length(demo.pieces[i].velocity);
        if (distance > kCloseDistance || speed > kSlowSpeed) complete = false;
        maxDistance = std::max(maxDistance, distance);
        maxSpeed = std::max(maxSpeed, speed);
    }
    if (elapsed - demo.lastRestorationReportTime >= kFeedbackPeriod) {
        logInfo("Debug: Restoration progress - Max distance: %.3f, Max velocity: %.3f\n",
                maxDistance, maxSpeed);
        demo.lastRestorationReportTime = elapsed;
    }
    return complete;
}
}  // namespace

void completeRestoration(CubeDemo& demo) {
    logInfo("Debug: Completing restoration process!\n");
    for (size_t i = 0; i < restoredCount(demo); ++i) {
        CubePiece& piece = demo.pieces[i];
        const PieceHome& home = demo.homes[i];
        piece.position = home.position;
        piece.gridX = home.gridX;
        piece.gridY = home.gridY;
        piece.gridZ = home.gridZ;
        piece.orientation = glm::mat4(1.0f);
        piece.startOrientation = glm::mat4(1.0f);
        piece.velocity = glm::vec3(0.0f);
        piece.angularVelocity = glm::vec3(0.0f);
    }
    demo.motion = PieceMotion::LayerTurnsOnly;
    logInfo("Cube has been restored. You can shuffle it again!\n");
}

namespace {
// Eases the rotation towards the identity; an exact identity is left alone.
void easeOrientation(glm::mat4& orientation, float dt) {
    if (orientation == glm::mat4(1.0f)) return;
    glm::quat q = glm::quat_cast(orientation);
    q = glm::slerp(q, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), kTurnRate * dt);
    orientation = glm::mat4_cast(q);
}
}  // namespace

void restorationStep(CubeDemo& demo, float dt) {
    if (isRestorationComplete(demo)) {
        completeRestoration(demo);
        return;
    }
    const float ramp = std::min((demo.clock - demo.restorationStartTime) / kRampSeconds, 1.0f);
    for (size_t i = 0; i < restoredCount(demo); ++i) {
        CubePiece& piece = demo.pieces[i];
        const glm::vec3 diff = demo.homes[i].position - piece.position;
        if (glm::length(diff) <= kSnapDistance) {
            piece.position = demo.homes[i].position;
            piece.velocity = glm::vec3(0.0f);
            continue;
        }
        piece.velocity = kVelocityKeep * (piece.velocity + diff * kPullGain * ramp * dt);
        piece.position += piece.velocity * dt;
        easeOrientation(piece.orientation, dt);
    }
}
