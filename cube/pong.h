// SPDX-License-Identifier: GPL-3.0-or-later
// Pong with the whole cube as the ball and two paddles steered by the music.
#pragma once

#include "cube/demo_state.h"

struct AudioFrame;
struct SceneProgram;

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
