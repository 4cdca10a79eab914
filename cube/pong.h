// SPDX-License-Identifier: GPL-3.0-or-later
// Pong with the whole cube as the ball and two paddles steered by the music.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

struct AudioFrame;
struct CubeDemo;
struct PongGame;
struct SceneProgram;

struct PongPaddle {
    glm::vec3 position;  // centre of the box
    glm::vec3 size;      // full extent: thickness, height, depth
    glm::vec3 color;
    float speed;  // a key press moves the paddle 0.2 * speed
};

// Where a new game puts the paddles: one box on each side of the court, at mid height.
constexpr float kPaddleSideX = 14.0f;           // |x| of a paddle's centre
const glm::vec3 kPaddleSize(0.5f, 3.0f, 3.0f);  // thickness, height, depth
constexpr float kPaddleSpeed = 5.0f;
const PongPaddle kLeftPaddleStart{
    {-kPaddleSideX, 0.0f, 0.0f}, kPaddleSize, {1.0f, 0.2f, 0.2f}, kPaddleSpeed};
const PongPaddle kRightPaddleStart{
    {kPaddleSideX, 0.0f, 0.0f}, kPaddleSize, {0.2f, 0.2f, 1.0f}, kPaddleSpeed};

void initPongGame(CubeDemo& demo);   // a new game, the cube centred as the ball, served at once
void resetPongBall(CubeDemo& demo);  // the serve: the ball from the centre, in a random direction
// One step of the game: the ball moves, the paddles follow the frame's bass (left) and treble
// (right) or a pending beat, the ball bounces or scores.
void updatePongGame(CubeDemo& demo, float dt, const AudioFrame& music);
void checkPongCollisions(CubeDemo& demo);
// A paddle key's step of 0.2 * speed, stopped at the court's top or bottom edge.
void nudgePaddleUp(PongPaddle& paddle);
void nudgePaddleDown(PongPaddle& paddle);
// With `program` (the cube program in a frame), its view, projection and lights already set.
void drawPongPaddles(const PongGame& pong, const SceneProgram& program);
