// SPDX-License-Identifier: GPL-3.0-or-later
// The earthquake: pieces launched outward, shaken, falling onto a floor inside four walls.

#include "cube/physics.h"

#include <cmath>
#include <cstdlib>
#include <glm/gtc/quaternion.hpp>

#include "common/log.h"
#include "cube/demo_state.h"
#include "cube/params.h"
#include "cube/restoration.h"

// ---- Constants --------------------------------------------------------------
namespace {
constexpr float kGravity = 9.8f;  // units/s^2, scaled by kGravityScale
constexpr float kGravityScale = 1.5f;
constexpr float kLaunchExtraSpeed = 4.0f;  // outward speed beyond the distance, units/s
constexpr float kLaunchUpSpeed = 5.0f;     // units/s
constexpr float kShakeFadeSeconds = 5.0f;  // strength fades from 1 to 0 over this
constexpr float kShakeThreshold = 0.01f;   // no shaking at or below this strength
constexpr float kFloorY = -4.0f;
constexpr float kWallLimit = 10.0f;  // bound of piece centres in x and z
constexpr float kFloorBounce = -0.6f;
constexpr float kFloorFriction = 0.95f;  // horizontal speed kept per bounce
constexpr float kRestSpeed = 0.1f;       // slower rebounds settle on the floor
constexpr float kWallBounce = -0.8f;
constexpr float kDamping = 0.99f;            // per tick, linear and angular
constexpr float kGroundSpinDamping = 0.95f;  // extra per tick while grounded
constexpr float kSpinDeadBand = 0.01f;       // rad/s
// Earthquake clock at which the restoration starts if the cycle (at 7 s) did not start it.
constexpr float kFallbackRestorationSeconds = 8.0f;
constexpr float kSelfStartTime = 666.0f;  // clock of the unasked-for earthquake
constexpr float kReportPeriod = 0.5f;     // seconds of earthquake clock
}  // namespace

// ---- Kick-off ---------------------------------------------------------------
namespace {

// One spin component from one rand() draw: -10.0 to +9.9 rad/s in steps of 0.1.
float drawSpin() {
    return static_cast<float>(std::rand() % 200 - 100) / 100.0f * 10.0f;
}

void launchPiece(CubePiece& piece) {
    const float distance = glm::length(piece.position);
    // A piece at the very centre has no outward direction; it goes straight up.
    const glm::vec3 outward =
        distance > 0.0f ? piece.position / distance : glm::vec3(0.0f, 1.0f, 0.0f);
    piece.velocity =
        outward * (distance + kLaunchExtraSpeed) + glm::vec3(0.0f, kLaunchUpSpeed, 0.0f);
    // The draw order z, y, x keeps runs with one seed identical.
    piece.angularVelocity.z = drawSpin();
    piece.angularVelocity.y = drawSpin();
    piece.angularVelocity.x = drawSpin();
    piece.onGround = false;
}

void beginEarthquake(CubeDemo& demo) {
    demo.motion = PieceMotion::Earthquake;
    demo.earthquakeStartTime = demo.clock;
}

// The timed start also reports every piece and abandons any layer turn.
void selfStartEarthquake(CubeDemo& demo) {
    logInfo("\n\n*** EARTHQUAKE STARTING NOW at time %.2f ***\n\n", demo.clock);
    beginEarthquake(demo);
    for (CubePiece& piece : demo.pieces) {
        launchPiece(piece);
        // Unused, but every later draw of the seeded sequence (the next pieces' spins, the
        // shaking, the next shuffle) follows it, so the draw stays.
        std::rand();
        logInfo(
            "Cube at position (%.2f, %.2f, %.2f) initialized with velocity (%.2f, %.2f, %.2f)\n",
            piece.position.x, piece.position.y, piece.position.z, piece.velocity.x,
            piece.velocity.y, piece.velocity.z);
    }
    demo.turning = false;
    while (!demo.waitingTurns.empty()) demo.waitingTurns.pop();
}

}  // namespace

void startEarthquake(CubeDemo& demo) {
    beginEarthquake(demo);
    for (CubePiece& piece : demo.pieces) launchPiece(piece);
}

// ---- Per-tick step ----------------------------------------------------------
namespace {

// Returns false when the tick must end here (no pieces to move).
bool reportEarthquake(CubeDemo& demo, float t, float strength) {
    if (t - demo.lastEarthquakeReportTime < kReportPeriod) return true;
    logInfo("Debug: Earthquake active! Time: %.1fs, Strength: %.2f, Cubes: %zu\n", t,
            3.0f * strength, demo.pieces.size());
    demo.lastEarthquakeReportTime = t;
    if (demo.pieces.empty()) return false;
    const CubePiece& sample = demo.pieces.front();
    logInfo("Sample cube: Pos(%.2f, %.2f, %.2f), Vel(%.2f, %.2f, %.2f), OnGround:%d\n",
            sample.position.x, sample.position.y, sample.position.z, sample.velocity.x,
            sample.velocity.y, sample.velocity.z, sample.onGround ? 1 : 0);
    return true;
}

// The sines are taken in double precision; each term is rounded to float before dt * 20.
void shakePiece(CubePiece& piece, float t, float strength, float dt, bool wasOnGround) {
    const double x = piece.position.x, z = piece.position.z;
    const double a = std::sin(20.0 * t + 5.0 * x);
    const double b = std::cos(18.0 * t + 4.0 * z);
    const double c = std::sin(15.0 * t + 3.0 * x + 4.0 * z);
    piece.velocity.y += static_cast<float>(c * 3.0 * strength * 0.8) * dt * 20.0f;
    piece.velocity.x += static_cast<float>(a * 3.0 * strength) * dt * 20.0f;
    piece.velocity.z += static_cast<float>(b * 3.0 * strength) * dt * 20.0f;
    if (wasOnGround && std::rand() % 100 < 50) {
        piece.onGround = false;
        piece.velocity.y += static_cast<float>(std::rand() % 100) / 100.0f * strength * 8.0f;
    }
}

// Returns true when the piece has just come to rest (its zero vertical speed stays undamped).
bool bounceOnFloor(CubePiece& piece) {
    if (piece.position.y - params.pieceHalfSize >= kFloorY || piece.velocity.y >= 0.0f)
        return false;
    piece.position.y = params.pieceHalfSize + kFloorY;
    piece.velocity.y *= kFloorBounce;
    piece.velocity.x *= kFloorFriction;
    piece.velocity.z *= kFloorFriction;
    piece.onGround = piece.velocity.y < kRestSpeed;
    if (piece.onGround) piece.velocity.y = 0.0f;
    return piece.onGround;
}

void bounceOnWall(float& position, float& velocity) {
    if (std::fabs(position) <= kWallLimit) return;
    velocity *= kWallBounce;
    position = std::copysign(kWallLimit, position);
}

// Spin about the piece's own axes: the new rotation multiplies on the right.
void spinPiece(CubePiece& piece, float dt) {
    const glm::vec3 w = piece.angularVelocity;
    if (glm::length(w) <= kSpinDeadBand) return;
    glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
    if (std::fabs(w.x) > kSpinDeadBand) q = glm::rotate(q, w.x * dt, glm::vec3(1.0f, 0.0f, 0.0f));
    if (std::fabs(w.y) > kSpinDeadBand) q = glm::rotate(q, w.y * dt, glm::vec3(0.0f, 1.0f, 0.0f));
    if (std::fabs(w.z) > kSpinDeadBand) q = glm::rotate(q, w.z * dt, glm::vec3(0.0f, 0.0f, 1.0f));
    piece.orientation = piece.orientation * glm::mat4_cast(q);
    piece.angularVelocity *= kDamping;
    if (piece.onGround) piece.angularVelocity *= kGroundSpinDamping;
}

void updatePiece(CubePiece& piece, float t, float strength, float dt) {
    const bool wasOnGround = piece.onGround;
    if (!wasOnGround) piece.velocity.y -= kGravity * dt * kGravityScale;
    if (strength > kShakeThreshold) shakePiece(piece, t, strength, dt, wasOnGround);
    piece.position += piece.velocity * dt;
    const bool cameToRest = bounceOnFloor(piece);
    bounceOnWall(piece.position.x, piece.velocity.x);
    bounceOnWall(piece.position.z, piece.velocity.z);
    spinPiece(piece, dt);
    piece.velocity.x *= kDamping;
    piece.velocity.z *= kDamping;
    if (!cameToRest) piece.velocity.y *= kDamping;
}

}  // namespace

void updatePhysics(CubeDemo& demo, float dt) {
    if (demo.motion == PieceMotion::Restoration) {
        restorationStep(demo, dt);
        return;
    }
    if (demo.motion != PieceMotion::Earthquake) {
        if (demo.clock < kSelfStartTime) return;
        selfStartEarthquake(demo);
    }
    const float t = demo.clock - demo.earthquakeStartTime;
    float strength = 1.0f - t / kShakeFadeSeconds;
    if (!(strength > 0.0f)) {
        if (t > kFallbackRestorationSeconds) {
            startRestorationPhase(demo);
            return;  // the restoration moves the pieces from the next tick on
        }
        strength = 0.0f;
    }
    if (!reportEarthquake(demo, t, strength)) return;
    for (CubePiece& piece : demo.pieces) updatePiece(piece, t, strength, dt);
}
