// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the cube demo changes while it runs, in one value. Whoever runs the phase owns
// one CubeDemo and hands it to the tick, the draw and the keys; each field's start value is its
// initialiser here, so a fresh CubeDemo{} is the demo as the phase switch starts it.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <queue>
#include <vector>

// ---- Pieces -------------------------------------------------------------------------------
struct CubePiece {
    glm::vec3 position{0.0f};    // piece centre before the display lift
    float rotationAngle = 0.0f;  // degrees turned so far in the running layer turn
    glm::vec3 rotationAxis{0.0f, 1.0f, 0.0f};
    int32_t gridX = 0, gridY = 0, gridZ = 0;  // lattice coordinates, each -1, 0 or +1
    bool isRotating = false;                  // belongs to the layer turning now
    bool clockwise = true;                    // direction of the running turn
    glm::mat4 orientation{1.0f};              // last factor of the model matrix
    glm::mat4 startOrientation{1.0f};         // orientation when the running turn began
    glm::vec3 velocity{0.0f};                 // units per second
    glm::vec3 angularVelocity{0.0f};          // radians per second about the piece's own axes
    bool onGround = false;
};

// Where a piece of the solved cube sits: the restoration flies it back there.
struct PieceHome {
    glm::vec3 position;
    int32_t gridX, gridY, gridZ;
};

std::vector<CubePiece> solvedCubePieces();  // x outermost, then y, then z; centre skipped
std::vector<PieceHome> homesOf(const std::vector<CubePiece>& pieces);

// ---- Layer turns and the cycle ---------------------------------------------------------------
struct RotationAnimation {
    int32_t layer;   // -1, 0, +1
    int32_t axis;    // 0 x, 1 y, 2 z
    bool clockwise;  // +90 degrees about the positive axis
};

// Where the automatic cycle stands. It runs Shuffling, Idle (with the solve pause counting),
// Solving, Earthquake, Restoring, then Shuffling again; keys can start or break it anywhere.
enum class CycleStage : int32_t { Idle, Shuffling, Solving, Earthquake, Restoring };

// What moves the pieces apart from layer turns. The cycle's earthquake and restoration set it
// with their stage, but keys E and F set it under any stage, and the stage then reacts to it.
enum class PieceMotion : int32_t { LayerTurnsOnly, Earthquake, Restoration };

struct CubeMove {
    int32_t axis;
    int32_t layer;
    bool clockwise;
};

const glm::vec3 kCameraHome(4.0f, 3.0f, 3.0f);  // where the camera starts and key r puts it

// ---- Pong -----------------------------------------------------------------------------------
struct PongPaddle {
    glm::vec3 position;  // centre of the box
    glm::vec3 size;      // full extent: thickness, height, depth
    glm::vec3 color;
    float speed;  // a key press moves the paddle a share of this
};

// ---- The court, world units
constexpr float kCourtBottom = -2.0f;  // lowest the ball's bottom and a paddle may go
constexpr float kCourtTop = 7.0f;      // highest the ball's top and a paddle may go
constexpr float kPaddleSideX = 14.0f;  // |x| of a paddle's centre
constexpr float kGoalLine = 15.0f;     // |x| beyond which the ball's far edge scores

// Where a new game puts the paddles: one box on each side of the court, at mid height.
const glm::vec3 kPaddleSize(0.5f, 3.0f, 3.0f);  // thickness, height, depth
constexpr float kPaddleSpeed = 5.0f;
const PongPaddle kLeftPaddleStart{
    {-kPaddleSideX, 0.0f, 0.0f}, kPaddleSize, {1.0f, 0.2f, 0.2f}, kPaddleSpeed};
const PongPaddle kRightPaddleStart{
    {kPaddleSideX, 0.0f, 0.0f}, kPaddleSize, {0.2f, 0.2f, 1.0f}, kPaddleSpeed};

struct PongGame {
    bool on = false;               // paddles drawn, the camera fixed, the game ticks
    bool startedByCycle = false;   // the cycle starts Pong after its first restoration only
    bool waitingForServe = true;   // paused until SPACE serves
    glm::vec3 ballVelocity{0.0f};  // units/s, z stays 0
    int32_t leftScore = 0, rightScore = 0;
    PongPaddle leftPaddle = kLeftPaddleStart, rightPaddle = kRightPaddleStart;
};

struct CubeDemo {
    float clock = 0.0f;  // the cube's own clock: seconds, +TICK_SECONDS per tick

    // ---- Pieces ---------------------------------------------------------------------------
    std::vector<CubePiece> pieces = solvedCubePieces();  // x outermost, then y, then z
    std::vector<PieceHome> homes = homesOf(pieces);      // home of piece i at index i

    // ---- Layer turns ----------------------------------------------------------------------
    bool turning = false;                        // a layer turn is running
    std::queue<RotationAnimation> waitingTurns;  // turns requested while one runs, oldest first

    // ---- Automatic cycle ------------------------------------------------------------------
    CycleStage stage = CycleStage::Idle;
    std::vector<CubeMove> shuffleMoves;  // turns of the current shuffle; the solve pops the back
    int32_t shuffleMovesLeft = 0;        // turns still to make in the current shuffle
    float solvePauseLeft = 0.0f;         // seconds of pause left before the solve; 0 when none

    // ---- Earthquake and restoration -------------------------------------------------------
    PieceMotion motion = PieceMotion::LayerTurnsOnly;
    float earthquakeStartTime = 0.0f;        // clock at the kick-off, seconds
    float lastEarthquakeReportTime = 0.0f;   // earthquake clock of the last progress line
    float restorationStartTime = 0.0f;       // clock at the start of the flight home, seconds
    float lastRestorationReportTime = 0.0f;  // restoration clock of the last progress line

    // ---- Pong -----------------------------------------------------------------------------
    PongGame pong;
    // A beat heard and not yet used by Pong: the next steering step throws the paddles apart
    // and clears it. Each tick sets it from its audio frame; the phase switch sets it from the
    // beats heard before the cube started.
    bool beatPending = false;

    // ---- Camera and keys ------------------------------------------------------------------
    glm::vec3 cameraPosition = kCameraHome;  // world units; rewritten every tick and by keys
    float cameraAngle = 0.0f;                // orbit angle, radians, only grows while the demo runs
    float lastOrbitTime = 0.0f;              // demo clock seconds at the previous camera step
    bool physicsDebugOutput = false;         // key B: whether it prints the state dump

    // ---- Treble pulse ---------------------------------------------------------------------
    float treblePulse = 0.0f;           // 0.1 x treble at the last tick: how far the pieces swell
    float reflectedTreblePulse = 0.0f;  // the tick before's: the reflection lags by one tick
};

// True while the earthquake or the restoration moves the pieces (layer turns then wait).
inline bool piecesInFlight(const CubeDemo& demo) {
    return demo.motion != PieceMotion::LayerTurnsOnly;
}
