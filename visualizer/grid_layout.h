// SPDX-License-Identifier: GPL-3.0-or-later
// The first phase's grid layout and clock, the one home of these numbers: the C++ uses the
// constants, the grid's shader stages splice GRID_LAYOUT_GLSL, made from the same macros, into
// their text.
#pragma once

// Macros only so that the shader text can carry the same digits; use the constants below.
#define GRID_LAYOUT_WIDTH 320
#define GRID_LAYOUT_HEIGHT 200
#define GRID_LAYOUT_SHADER_PI 3.14159     // the shaders write pi with six digits
#define GRID_LAYOUT_VERTEX_PASS_SHIFT 10  // the vertex pass's targets are 1 << 10 texels wide
#define GRID_LAYOUT_SETTLE_TIME 12.0      // the rain-in's longest delay plus longest fall
#define GRID_LAYOUT_CYCLE_SECONDS 12.0
#define GRID_LAYOUT_STEADY_SECONDS 10.0
#define GRID_LAYOUT_FLIGHT_DELAY 16.0
#define GRID_LAYOUT_MAX_EFFECTS 16
#define GRID_LAYOUT_WHIRL_SPEED 2.0    // the rain-in whirl's angle per second of the clock
#define GRID_LAYOUT_WHIRL_TWIST 0.1    // its angle per unit of distance from the centre
#define GRID_LAYOUT_WHIRL_RADIUS 50.0  // its circle's radius at the start of a fall

constexpr int GRID_WIDTH = GRID_LAYOUT_WIDTH;          // columns
constexpr int GRID_HEIGHT = GRID_LAYOUT_HEIGHT;        // rows
constexpr int GRID_PIXELS = GRID_WIDTH * GRID_HEIGHT;  // index = row * 320 + column
constexpr float GRID_CENTRE_X = GRID_WIDTH / 2;        // 160, world units
constexpr float GRID_CENTRE_Y = GRID_HEIGHT / 2;       // 100
// sqrt(160^2 + 100^2) in single precision: the grid's half-diagonal, world units.
constexpr float GRID_HALF_DIAGONAL = 188.67963f;
constexpr float GRID_SHADER_PI = static_cast<float>(GRID_LAYOUT_SHADER_PI);
// Vertex v of the vertex pass is texel (v % width, v / width), width = 1 << this.
constexpr int GRID_VERTEX_PASS_SHIFT = GRID_LAYOUT_VERTEX_PASS_SHIFT;

// ---- The grid's clock, seconds of GridState::time ------------------------------
// Every pixel has landed: the effects, the flakes, the pattern cycle and the colour ring's
// rotation start here.
constexpr float GRID_SETTLE_TIME = static_cast<float>(GRID_LAYOUT_SETTLE_TIME);
// One pattern of the cycle and one dive of the camera: a steady part, then the cross-fade
// to the next pattern while the camera dives.
constexpr float PATTERN_CYCLE_SECONDS = static_cast<float>(GRID_LAYOUT_CYCLE_SECONDS);
constexpr float PATTERN_STEADY_SECONDS = static_cast<float>(GRID_LAYOUT_STEADY_SECONDS);
constexpr float PATTERN_TRANSITION_SECONDS = PATTERN_CYCLE_SECONDS - PATTERN_STEADY_SECONDS;
// From the morph's start to the flight camera along the strip.
constexpr float FLIGHT_DELAY_SECONDS = static_cast<float>(GRID_LAYOUT_FLIGHT_DELAY);

// The whirl a pixel turns in while it rains in: angle = time * speed + distance * twist, on a
// circle of the radius times the square of what is left of the fall.
constexpr float GRID_WHIRL_SPEED = static_cast<float>(GRID_LAYOUT_WHIRL_SPEED);
constexpr float GRID_WHIRL_TWIST = static_cast<float>(GRID_LAYOUT_WHIRL_TWIST);
constexpr float GRID_WHIRL_RADIUS = static_cast<float>(GRID_LAYOUT_WHIRL_RADIUS);

// Snowflake effects that reach the shaders each frame: the newest live ones, oldest of them
// first, so a new beat's or bass's patch shows however many older ones still fade.
constexpr int GRID_MAX_EFFECTS = GRID_LAYOUT_MAX_EFFECTS;

#define GRID_LAYOUT_TEXT(number) #number
#define GRID_LAYOUT_NUMBER(number) GRID_LAYOUT_TEXT(number)
// GLSL of the same numbers, spliced in after a stage's #version line.
#define GRID_LAYOUT_GLSL \
    "\nconst int GRID_WIDTH = " GRID_LAYOUT_NUMBER(GRID_LAYOUT_WIDTH) ";\n"         \
    "const int GRID_HEIGHT = " GRID_LAYOUT_NUMBER(GRID_LAYOUT_HEIGHT) ";\n"         \
    "const vec2 gridCenter = vec2(GRID_WIDTH / 2, GRID_HEIGHT / 2);\n"              \
    "const float PI = " GRID_LAYOUT_NUMBER(GRID_LAYOUT_SHADER_PI) ";\n"                 \
    "const int VERTEX_PASS_SHIFT = " GRID_LAYOUT_NUMBER(GRID_LAYOUT_VERTEX_PASS_SHIFT) ";\n" \
    "const float SETTLE_TIME = " GRID_LAYOUT_NUMBER(GRID_LAYOUT_SETTLE_TIME) ";\n"             \
    "const float CYCLE_SECONDS = " GRID_LAYOUT_NUMBER(GRID_LAYOUT_CYCLE_SECONDS) ";\n"         \
    "const float STEADY_SECONDS = " GRID_LAYOUT_NUMBER(GRID_LAYOUT_STEADY_SECONDS) ";\n"       \
    "const float FLIGHT_DELAY = " GRID_LAYOUT_NUMBER(GRID_LAYOUT_FLIGHT_DELAY) ";\n"           \
    "#define MAX_EFFECTS " GRID_LAYOUT_NUMBER(GRID_LAYOUT_MAX_EFFECTS) "\n"                  \
    "#define WHIRL_SPEED " GRID_LAYOUT_NUMBER(GRID_LAYOUT_WHIRL_SPEED) "\n"                  \
    "#define WHIRL_TWIST " GRID_LAYOUT_NUMBER(GRID_LAYOUT_WHIRL_TWIST) "\n"                  \
    "#define WHIRL_RADIUS " GRID_LAYOUT_NUMBER(GRID_LAYOUT_WHIRL_RADIUS) "\n"
