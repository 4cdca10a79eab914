// SPDX-License-Identifier: GPL-3.0-or-later
// Pong with the whole cube as the ball: serves, music-steered paddles, bounces and scoring.

#include "cube/pong.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "common/audio_levels.h"
#include "common/log.h"
#include "cube/demo_state.h"
#include "cube/physics.h"

// ---- Constants --------------------------------------------------------------
namespace {
constexpr float kCourtBottom = -2.0f;         // lowest the ball's bottom and a paddle may go
constexpr float kCourtTop = 7.0f;             // highest the ball's top and a paddle may go
constexpr float kGoalLine = 15.0f;            // |x| beyond which the ball's far edge scores
constexpr float kBallMargin = 1.0f;           // added to the largest piece distance
constexpr float kMaxDeflection = 1.0471976f;  // 60 degrees per paddle half-height
constexpr float kMinHorizontalSpeed = 5.0f;   // units/s
constexpr float kSpeedUpLimit = 8.0f;         // units/s
constexpr float kSpeedUpRate = 0.05f;         // fraction per second
constexpr float kPaddleEasing = 0.2f;         // share of the gap closed per tick
constexpr int kWinningScore = 5;
constexpr float kPaddleStepShare = 0.2f;  // of the paddle's speed per key press

float halfHeight(const PongPaddle& paddle) {
    return paddle.size.y / 2.0f;
}

void movePieces(const glm::vec3& offset) {
    for (CubeFace& piece : cubes) piece.position += offset;
}

void centreBallAtOrigin() {
    movePieces(-cubeCentroid());
    for (CubeFace& piece : cubes) piece.velocity = glm::vec3(0.0f);
}
}  // namespace

void initPongGame() {
    logInfo("Initializing Pong game with Rubik's cube as ball\n");
    pongMode = true;
    leftScore = rightScore = 0;
    leftPaddle = kLeftPaddleStart;
    rightPaddle = kRightPaddleStart;
    for (CubeFace& piece : cubes) {
        piece.orientation = glm::mat4(1.0f);
        piece.startOrientation = glm::mat4(1.0f);
    }
    centreBallAtOrigin();
    showStartScreen = true;
    resetPongBall();
    logInfo("Pong game initialized - Press SPACE to start\n");
}

void resetPongBall() {
    if (cubes.empty()) {
        logWarningTo(stdout, "Warning: No cube pieces available for Pong ball!\n");
        return;
    }
    centreBallAtOrigin();
    const int directionDraw = std::rand();
    const int angleDraw = std::rand();
    const int speedDraw = std::rand();
    const double direction = directionDraw % 2 == 1 ? -1.0 : 1.0;
    const float angle = glm::radians(static_cast<float>(angleDraw % 60 - 30));
    const float speed = static_cast<float>(speedDraw % 100) / 100.0f * 4.0f + 4.0f;
    const double radians = angle;  // the serve's products are formed in double precision
    pongBallVelocity = glm::vec3(static_cast<float>(direction * speed * std::cos(radians)),
                                 static_cast<float>(speed * std::sin(radians)), 0.0f);
    showStartScreen = false;
}

// Each direction checks only the court edge it moves towards.
void nudgePaddleUp(PongPaddle& paddle) {
    const float half = halfHeight(paddle);
    paddle.position.y += kPaddleStepShare * paddle.speed;
    if (paddle.position.y + half > kCourtTop) paddle.position.y = kCourtTop - half;
}

void nudgePaddleDown(PongPaddle& paddle) {
    const float half = halfHeight(paddle);
    paddle.position.y -= kPaddleStepShare * paddle.speed;
    if (paddle.position.y - half < kCourtBottom) paddle.position.y = kCourtBottom + half;
}

namespace {
// Height a paddle eases towards for a music intensity (0..1; above 0.5 leaves the court).
float musicPaddleTarget(const PongPaddle& paddle, float intensity) {
    const float half = halfHeight(paddle);
    const float low = half + kCourtBottom, high = kCourtTop - half;
    return low + 2.0f * intensity * (high - low);
}

// Moves the ball; a layer turn animating in Pong mode gets its physics call first, but the
// ball's centre must not drift from it.
void moveBall(float dt) {
    if (isAnimating) {
        const glm::vec3 before = cubeCentroid();
        updatePhysics(dt);
        if (!cubes.empty()) movePieces(before - cubeCentroid());
    }
    movePieces(pongBallVelocity * dt);
}

void steerPaddles() {
    float leftTarget, rightTarget;
    {
        std::lock_guard<std::mutex> lock(audio_features_mutex);
        leftTarget = musicPaddleTarget(leftPaddle, audio_bass_intensity);
        rightTarget = musicPaddleTarget(rightPaddle, audio_treble_intensity);
        if (audio_beat_detected) {
            audio_beat_detected = false;  // a beat throws the paddles once
            leftTarget = kCourtTop - halfHeight(leftPaddle);
            rightTarget = kCourtBottom + halfHeight(rightPaddle);
        }
    }
    leftPaddle.position.y += (leftTarget - leftPaddle.position.y) * kPaddleEasing;
    rightPaddle.position.y += (rightTarget - rightPaddle.position.y) * kPaddleEasing;
}

// The fifth point is announced on the tick after it was scored.
bool finishGameIfWon() {
    const char* winner = nullptr;
    int points = 0;
    if (leftScore >= kWinningScore) {
        winner = "Left player";
        points = leftScore;
    } else if (rightScore >= kWinningScore) {
        winner = "Right player";
        points = rightScore;
    }
    if (winner == nullptr) return false;
    logInfo("Game over! %s wins with %d points!\n", winner, points);
    showStartScreen = true;
    leftScore = rightScore = 0;
    return true;
}
}  // namespace

void updatePongGame(float dt) {
    if (physicsActive || restorationPhase || showStartScreen) return;
    if (finishGameIfWon()) return;
    moveBall(dt);
    steerPaddles();
    checkPongCollisions();
    if (glm::length(pongBallVelocity) < kSpeedUpLimit) pongBallVelocity *= 1.0f + kSpeedUpRate * dt;
}

namespace {
struct Ball {
    glm::vec3 centre;
    float left, right, bottom, top;
};

Ball measureBall() {
    Ball ball;
    ball.centre = cubeCentroid();
    float radius = 0.0f;
    for (const CubeFace& piece : cubes) {
        radius = std::fmax(radius, glm::length(piece.position - ball.centre));
    }
    radius += kBallMargin;
    ball.left = ball.centre.x - radius;
    ball.right = ball.centre.x + radius;
    ball.bottom = ball.centre.y - radius;
    ball.top = ball.centre.y + radius;
    return ball;
}

// The ball edge facing the paddle must lie inside its thickness, and the heights overlap.
bool hitsPaddle(const PongPaddle& paddle, const Ball& ball, float facingEdge) {
    const float halfThickness = paddle.size.x / 2.0f, half = halfHeight(paddle);
    return paddle.position.x - halfThickness < facingEdge &&
           facingEdge < paddle.position.x + halfThickness && ball.top > paddle.position.y - half &&
           ball.bottom < paddle.position.y + half;
}

// Returns the velocity after a paddle hit: full speed kept, turned up to 60 degrees.
glm::vec3 deflect(const PongPaddle& paddle, const Ball& ball, glm::vec3 v, float towardsX) {
    const float rel = (paddle.position.y - ball.centre.y) / halfHeight(paddle);
    const float angle = rel * kMaxDeflection;
    const float speed = glm::length(v);
    v.x = towardsX * std::fabs(speed * std::cos(angle));
    v.y = -speed * std::sin(angle);
    return v;
}

void scorePoint(int32_t& score, const char* side) {
    ++score;
    logInfo("%s player scores! Score: %d-%d\n", side, leftScore, rightScore);
    resetPongBall();
}
}  // namespace

void checkPongCollisions() {
    if (cubes.empty()) {
        logWarningTo(stdout, "Warning: No cube pieces available for Pong collision detection!\n");
        return;
    }
    const Ball ball = measureBall();
    glm::vec3 v = pongBallVelocity;
    if (ball.bottom < kCourtBottom && v.y < 0.0f) v.y = -v.y;
    if (ball.top > kCourtTop && v.y > 0.0f) v.y = -v.y;
    if (v.x < 0.0f && hitsPaddle(leftPaddle, ball, ball.left))
        v = deflect(leftPaddle, ball, v, 1.0f);
    if (v.x > 0.0f && hitsPaddle(rightPaddle, ball, ball.right)) {
        v = deflect(rightPaddle, ball, v, -1.0f);
    }
    if (std::fabs(v.x) < kMinHorizontalSpeed) {
        v.x = v.x < 0.0f ? -kMinHorizontalSpeed : kMinHorizontalSpeed;
    }
    pongBallVelocity = v;
    if (ball.left > kGoalLine) {
        scorePoint(leftScore, "Left");
    } else if (ball.right < -kGoalLine) {
        scorePoint(rightScore, "Right");
    }
}
