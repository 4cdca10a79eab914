// SPDX-License-Identifier: GPL-3.0-or-later
// Pong with the whole cube as the ball: serves, music-steered paddles, bounces and scoring.

#include "cube/pong.h"

#include <cmath>
#include <cstdlib>

#include "common/audio_frame.h"
#include "common/log.h"
#include "cube/cube_model.h"
#include "cube/demo_state.h"
#include "cube/physics.h"

// ---- Constants --------------------------------------------------------------
namespace {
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

void movePieces(std::vector<CubePiece>& pieces, const glm::vec3& offset) {
    for (CubePiece& piece : pieces) piece.position += offset;
}

void centreBallAtOrigin(std::vector<CubePiece>& pieces) {
    movePieces(pieces, -cubeCentroid(pieces));
    for (CubePiece& piece : pieces) piece.velocity = glm::vec3(0.0f);
}
}  // namespace

void initPongGame(CubeDemo& demo) {
    logInfo("Initializing Pong game with Rubik's cube as ball\n");
    PongGame& pong = demo.pong;
    pong.on = true;
    pong.leftScore = pong.rightScore = 0;
    pong.leftPaddle = kLeftPaddleStart;
    pong.rightPaddle = kRightPaddleStart;
    for (CubePiece& piece : demo.pieces) {
        piece.orientation = glm::mat4(1.0f);
        piece.startOrientation = glm::mat4(1.0f);
    }
    centreBallAtOrigin(demo.pieces);
    pong.waitingForServe = true;
    resetPongBall(demo);
    logInfo("Pong game initialized - Press SPACE to start\n");
}

void resetPongBall(CubeDemo& demo) {
    if (demo.pieces.empty()) {
        logWarningTo(stdout, "Warning: No cube pieces available for Pong ball!\n");
        return;
    }
    centreBallAtOrigin(demo.pieces);
    const int directionDraw = std::rand();
    const int angleDraw = std::rand();
    const int speedDraw = std::rand();
    const double direction = directionDraw % 2 == 1 ? -1.0 : 1.0;
    const float angle = glm::radians(static_cast<float>(angleDraw % 60 - 30));
    const float speed = static_cast<float>(speedDraw % 100) / 100.0f * 4.0f + 4.0f;
    const double radians = angle;  // the serve's products are formed in double precision
    demo.pong.ballVelocity = glm::vec3(static_cast<float>(direction * speed * std::cos(radians)),
                                       static_cast<float>(speed * std::sin(radians)), 0.0f);
    demo.pong.waitingForServe = false;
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
void moveBall(CubeDemo& demo, float dt) {
    if (demo.turning) {
        const glm::vec3 before = cubeCentroid(demo.pieces);
        updatePhysics(demo, dt);
        if (!demo.pieces.empty()) movePieces(demo.pieces, before - cubeCentroid(demo.pieces));
    }
    movePieces(demo.pieces, demo.pong.ballVelocity * dt);
}

void steerPaddles(CubeDemo& demo, const AudioFrame& music) {
    PongPaddle& left = demo.pong.leftPaddle;
    PongPaddle& right = demo.pong.rightPaddle;
    float leftTarget = musicPaddleTarget(left, music.bass);
    float rightTarget = musicPaddleTarget(right, music.treble);
    if (demo.beatPending) {
        demo.beatPending = false;  // a beat throws the paddles once
        leftTarget = kCourtTop - halfHeight(left);
        rightTarget = kCourtBottom + halfHeight(right);
    }
    left.position.y += (leftTarget - left.position.y) * kPaddleEasing;
    right.position.y += (rightTarget - right.position.y) * kPaddleEasing;
}

// The fifth point is announced on the tick after it was scored.
bool finishGameIfWon(PongGame& pong) {
    const char* winner = nullptr;
    int points = 0;
    if (pong.leftScore >= kWinningScore) {
        winner = "Left player";
        points = pong.leftScore;
    } else if (pong.rightScore >= kWinningScore) {
        winner = "Right player";
        points = pong.rightScore;
    }
    if (winner == nullptr) return false;
    logInfo("Game over! %s wins with %d points!\n", winner, points);
    pong.waitingForServe = true;
    pong.leftScore = pong.rightScore = 0;
    return true;
}
}  // namespace

void updatePongGame(CubeDemo& demo, float dt, const AudioFrame& music) {
    PongGame& pong = demo.pong;
    if (piecesInFlight(demo) || pong.waitingForServe) return;
    if (finishGameIfWon(pong)) return;
    moveBall(demo, dt);
    steerPaddles(demo, music);
    checkPongCollisions(demo);
    if (glm::length(pong.ballVelocity) < kSpeedUpLimit)
        pong.ballVelocity *= 1.0f + kSpeedUpRate * dt;
}

namespace {
struct Ball {
    glm::vec3 centre;
    float left, right, bottom, top;
};

Ball measureBall(const std::vector<CubePiece>& pieces) {
    Ball ball;
    ball.centre = cubeCentroid(pieces);
    float radius = 0.0f;
    for (const CubePiece& piece : pieces) {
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

void scorePoint(CubeDemo& demo, int32_t& score, const char* side) {
    ++score;
    logInfo("%s player scores! Score: %d-%d\n", side, demo.pong.leftScore, demo.pong.rightScore);
    resetPongBall(demo);
}
}  // namespace

void checkPongCollisions(CubeDemo& demo) {
    if (demo.pieces.empty()) {
        logWarningTo(stdout, "Warning: No cube pieces available for Pong collision detection!\n");
        return;
    }
    PongGame& pong = demo.pong;
    const Ball ball = measureBall(demo.pieces);
    glm::vec3 v = pong.ballVelocity;
    if (ball.bottom < kCourtBottom && v.y < 0.0f) v.y = -v.y;
    if (ball.top > kCourtTop && v.y > 0.0f) v.y = -v.y;
    if (v.x < 0.0f && hitsPaddle(pong.leftPaddle, ball, ball.left))
        v = deflect(pong.leftPaddle, ball, v, 1.0f);
    if (v.x > 0.0f && hitsPaddle(pong.rightPaddle, ball, ball.right)) {
        v = deflect(pong.rightPaddle, ball, v, -1.0f);
    }
    if (std::fabs(v.x) < kMinHorizontalSpeed) {
        v.x = v.x < 0.0f ? -kMinHorizontalSpeed : kMinHorizontalSpeed;
    }
    pong.ballVelocity = v;
    if (ball.left > kGoalLine) {
        scorePoint(demo, pong.leftScore, "Left");
    } else if (ball.right < -kGoalLine) {
        scorePoint(demo, pong.rightScore, "Right");
    }
}
