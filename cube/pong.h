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

extern bool pongMode;
extern bool pongStarted;
extern bool showStartScreen;
extern glm::vec3 pongBallVelocity;
extern int32_t leftScore, rightScore;
extern PongPaddle leftPaddle, rightPaddle;

void initPongGame();
void resetPongBall();
void updatePongGame(float dt);
void checkPongCollisions();
void drawPongPaddle(const PongPaddle& paddle);  // with the cube program's view and lights set
void drawPongPaddles();

// Height a paddle eases towards for a music intensity (0..1; above 0.5 leaves the court).
float musicPaddleTarget(const PongPaddle& paddle, float intensity);
