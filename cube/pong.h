// SPDX-License-Identifier: GPL-3.0-or-later
// Pong with the whole cube as the ball and two paddles steered by the music.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

struct PongPaddle {
    glm::vec3 position;  // centre of the box
    glm::vec3 size;      // full extent: thickness, height, depth
    glm::vec3 color;
    float speed;  // a key press moves the paddle 0.2 * speed
};

// Where a new game puts the paddles.
const PongPaddle kLeftPaddleStart{
    {-14.0f, 0.0f, 0.0f}, {0.5f, 3.0f, 3.0f}, {1.0f, 0.2f, 0.2f}, 5.0f};
const PongPaddle kRightPaddleStart{
    {14.0f, 0.0f, 0.0f}, {0.5f, 3.0f, 3.0f}, {0.2f, 0.2f, 1.0f}, 5.0f};

void initPongGame();
void resetPongBall();
void updatePongGame(float dt);
void checkPongCollisions();
// A paddle key's step of 0.2 * speed, stopped at the court's top or bottom edge.
void nudgePaddleUp(PongPaddle& paddle);
void nudgePaddleDown(PongPaddle& paddle);
void drawPongPaddles();  // with the cube program's view and lights set
