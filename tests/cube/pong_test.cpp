// SPDX-License-Identifier: GPL-3.0-or-later
// Pong: music-steered paddles, bounces, paddle deflection, minimum speed, scoring and serves.

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>

#include "tests/cube/motion_fixture.h"

namespace {

// One 16 ms tick.
constexpr float kDt = 0.016f;
// The ball reach from the centroid that these tests use: 1.15 × √3 ≈ 1.99, plus 1.0, ≈ 2.99.
const float kBallRadius = 1.15f * std::sqrt(3.0f) + 1.0f;

class Pong : public ::testing::Test {
  protected:
    // Each test starts with the ball in play at y = 2.5, moving right at 6.
    void SetUp() override {
        pong.on = true;
        pong.waitingForServe = false;
        placeBall({0.0f, 2.5f, 0.0f});  // clear of floor, ceiling and paddles
        pong.ballVelocity = {6.0f, 0.0f, 0.0f};
    }
    // The solved cube with its centroid at `centre`.
    void placeBall(const glm::vec3& centre) {
        // The solved cube is rebuilt, then every piece is shifted by the same offset, so the
        // centroid moves to `centre`.
        demo.pieces = solvedCubePieces();
        for (CubePiece& piece : demo.pieces) piece.position += centre;
    }
    // One Pong tick with the fixture's current music.
    void update() { updatePongGame(demo, kDt, music); }
    glm::vec3 centroid() const { return cubeCentroid(demo.pieces); }

    CubeDemo demo;
    PongGame& pong = demo.pong;
    AudioFrame music;  // silence unless a test sets it
};

// Without a beat the target is 12 × level − 0.5: bass 0.25 gives 2.5, bass 0.5 gives 5.5. A beat
// overrides the music, sending the left paddle to 5.5 and the right to −0.5 (bass 0.3 alone would
// give 3.1). A paddle starting at 0 covers a fifth of the gap in one tick, hence 0.2 × target.
TEST_F(Pong, PaddlesHeadForTheMusicTargetsAndABeatThrowsThemApart) {
    struct Case {
        float bass, treble;
        bool beat;
        float leftTarget, rightTarget;
    };
    for (Case c : {Case{0.0f, 0.0f, false, -0.5f, -0.5f},
                   {0.5f, 0.5f, false, 5.5f, 5.5f},
                   {1.0f, 1.0f, false, 11.5f, 11.5f},
                   {0.25f, 0.0f, false, 2.5f, -0.5f},
                   {0.3f, 0.9f, true, 5.5f, -0.5f}}) {
        pong.leftPaddle.position.y = pong.rightPaddle.position.y = 0.0f;
        music.bass = c.bass;
        music.treble = c.treble;
        demo.beatPending = c.beat;
        update();
        EXPECT_NEAR(pong.leftPaddle.position.y, 0.2f * c.leftTarget, 1e-5f) << c.bass;
        EXPECT_NEAR(pong.rightPaddle.position.y, 0.2f * c.rightTarget, 1e-5f) << c.treble;
        EXPECT_FALSE(demo.beatPending) << "a consumed beat is cleared";
    }
}

// Bass 0.5 gives a target of 5.5. Tick one: 0 + 0.2 × 5.5 = 1.1. Tick two: 1.1 + 0.2 × (5.5 − 1.1)
// = 1.98.
TEST_F(Pong, PaddleEasesAFifthOfTheGapPerTick) {
    music.bass = 0.5f;
    update();
    EXPECT_NEAR(pong.leftPaddle.position.y, 1.1f, 1e-5f);
    update();
    EXPECT_NEAR(pong.leftPaddle.position.y, 1.98f, 1e-5f);
}

// The tick latches a beat heard in any stage; only Pong's steering uses it up.
TEST_F(Pong, ABeatHeardWhilePongWaitsThrowsThePaddlesOnceItPlays) {
    AudioFrame beat;
    beat.beatHeard = true;
    demo.motion = PieceMotion::Restoration;  // Pong suspended while the pieces fly home
    // In Restoration, advanceCubeDemo latches the beat but does not consume it.
    advanceCubeDemo(demo, beat);
    EXPECT_TRUE(demo.beatPending);
    demo.motion = PieceMotion::LayerTurnsOnly;
    pong.leftPaddle.position.y = 0.0f;
    advanceCubeDemo(demo, AudioFrame{});
    EXPECT_FALSE(demo.beatPending);
    EXPECT_NEAR(pong.leftPaddle.position.y, 0.2f * 5.5f, 1e-5f) << "thrown to the top";
    advanceCubeDemo(demo, AudioFrame{});
    // Silence gives a target of −0.5, so the paddle moves from 1.1 by 0.2 × (1.1 + 0.5) down to
    // 0.78.
    EXPECT_NEAR(pong.leftPaddle.position.y, 1.1f - 0.2f * (1.1f + 0.5f), 1e-5f)
        << "back towards the music's target: the beat was used once";
}

// Away from the walls, a horizontal speed below 5 is raised to 5 with its sign kept, and zero
// becomes +5. At y = 0 and y = 4.5 only a vertical velocity heading into that wall is flipped; one
// already moving away is kept.
TEST_F(Pong, FloorCeilingAndMinimumHorizontalSpeed) {
    struct Case {
        float centreY;
        glm::vec3 velocity, expected;
    };
    for (Case c : {Case{2.5f, {-3, 1, 0}, {-5, 1, 0}},
                   {2.5f, {2, 0, 0}, {5, 0, 0}},
                   {2.5f, {0, -1, 0}, {5, -1, 0}},
                   {2.5f, {-6, 0.5f, 0}, {-6, 0.5f, 0}},
                   {0.0f, {6, -2, 0}, {6, 2, 0}},
                   {0.0f, {6, 2, 0}, {6, 2, 0}},
                   {4.5f, {-6, 2, 0}, {-6, -2, 0}},
                   {4.5f, {-6, -2, 0}, {-6, -2, 0}}}) {
        placeBall({0.0f, c.centreY, 0.0f});
        pong.ballVelocity = c.velocity;
        checkPongCollisions(demo);
        EXPECT_EQ(pong.ballVelocity, c.expected)
            << c.centreY << " " << c.velocity.x << " " << c.velocity.y;
    }
}

// The incoming speed |(12, 4)| = √160 ≈ 12.65 is kept and x is reversed. A ball 1.5 below the
// paddle centre leaves at 60° downward, 1.5 above at 60° upward, and level at 0°. A paddle at y =
// 9 misses, so the velocity stays as it was.
TEST_F(Pong, PaddleHitKeepsTheSpeedAndDeflectsUpToSixtyDegrees) {
    struct Case {
        float side, paddleY, angleDegrees;
        bool hits;
    };
    for (Case c : {Case{-1, 2.5f, 0, true},
                   {-1, 4.0f, 60, true},
                   {-1, 1.0f, -60, true},
                   {-1, 9.0f, 0, false},
                   {1, 2.5f, 0, true},
                   {1, 4.0f, 60, true},
                   {1, 1.0f, -60, true}}) {
        // The ball's edge facing the paddle lies inside the paddle's thickness.
        placeBall({c.side * (14.0f - kBallRadius + 0.01f), 2.5f, 0.0f});
        // The ball is placed so its edge sits 0.01 past x = ±14, the paddle centre plane.
        PongPaddle& paddle = c.side < 0 ? pong.leftPaddle : pong.rightPaddle;
        paddle.position.y = c.paddleY;
        const glm::vec3 incoming(c.side * 12.0f, 4.0f, 0.0f);
        pong.ballVelocity = incoming;
        checkPongCollisions(demo);
        const float speed = glm::length(incoming), angle = glm::radians(c.angleDegrees);
        const glm::vec3 expected =
            c.hits ? glm::vec3(-c.side * speed * std::cos(angle), -speed * std::sin(angle), 0.0f)
                   : incoming;
        EXPECT_NEAR(pong.ballVelocity.x, expected.x, 1e-4f) << c.side << " " << c.paddleY;
        EXPECT_NEAR(pong.ballVelocity.y, expected.y, 1e-4f) << c.side << " " << c.paddleY;
        // Resetting the paddle keeps one case's height from affecting the next.
        paddle.position.y = 0.0f;
    }
}

TEST_F(Pong, BallMovingAwayFromAPaddlePassesThroughIt) {
    placeBall({-(14.0f - kBallRadius + 0.01f), 2.5f, 0.0f});
    pong.leftPaddle.position.y = 2.5f;
    pong.ballVelocity = {7.0f, 1.0f, 0.0f};
    // The ball's velocity x is +7, pointing away from the left paddle, so overlap alone does not
    // deflect it.
    checkPongCollisions(demo);
    EXPECT_EQ(pong.ballVelocity, glm::vec3(7.0f, 1.0f, 0.0f));
}

// A ball past x = +18.1 scores for the left player and one past −18.1 for the right. The scoring
// tick serves from the centre. The next tick announces the win, zeroes both scores and pauses, and
// a third tick moves nothing while paused.
TEST_F(Pong, FifthPointIsAnnouncedOnTheNextTickAndThenNothingMoves) {
    struct Case {
        float side;
        int32_t* score;
        const char* scoredLine;
        const char* overLine;
    };
    for (Case c : {Case{1, &pong.leftScore, "Left player scores! Score: 5-0\n",
                        "Game over! Left player wins with 5 points!\n"},
                   Case{-1, &pong.rightScore, "Right player scores! Score: 0-5\n",
                        "Game over! Right player wins with 5 points!\n"}}) {
        pong.leftScore = pong.rightScore = 0;
        *c.score = 4;
        pong.waitingForServe = false;
        // At ±18.1 the ball is placed already past that side's scoring limit.
        placeBall({c.side * 18.1f, 2.5f, 0.0f});
        pong.ballVelocity = {c.side * 6.0f, 0.0f, 0.0f};
        testing::internal::CaptureStdout();
        update();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.scoredLine);
        EXPECT_EQ(*c.score, 5);
        EXPECT_NEAR(glm::length(centroid()), 0.0f, 1e-5f) << "served from the centre";
        EXPECT_FALSE(pong.waitingForServe);

        const glm::vec3 servedFrom = centroid();
        testing::internal::CaptureStdout();
        update();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.overLine);
        EXPECT_EQ(centroid(), servedFrom) << "the game-over tick moves nothing";
        EXPECT_EQ(pong.leftScore, 0);
        EXPECT_EQ(pong.rightScore, 0);
        EXPECT_TRUE(pong.waitingForServe);

        const glm::vec3 centre = centroid();
        const float paddleY = pong.leftPaddle.position.y;
        update();
        EXPECT_EQ(centroid(), centre);
        EXPECT_EQ(pong.leftPaddle.position.y, paddleY);
    }
}

// The seed is replayed so the test can predict resetPongBall's three rand draws in order. An odd
// first draw serves left, the second gives an angle of r2 % 60 − 30 (from −30° to 29°), and the
// third gives a speed of 4 + 4 × (r3 % 100) / 100, at most 7.96.
TEST_F(Pong, ServeFromTheCentreAtFourToEightWithinThirtyDegrees) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        placeBall({5.0f, 1.0f, 0.0f});
        // A stray piece velocity checks that the serve zeroes every piece's velocity.
        demo.pieces[3].velocity = {1.0f, 2.0f, 3.0f};
        pong.waitingForServe = true;
        std::srand(seed);
        const int r1 = std::rand(), r2 = std::rand(), r3 = std::rand();
        std::srand(seed);
        resetPongBall(demo);
        const glm::vec3 v = pong.ballVelocity;
        const float speed = glm::length(v);
        EXPECT_EQ(v.x < 0.0f, r1 % 2 == 1) << seed;
        EXPECT_NEAR(speed, (r3 % 100) / 100.0f * 4.0f + 4.0f, 1e-5f) << seed;
        EXPECT_GE(speed, 4.0f);
        EXPECT_LE(speed, 7.96f + 1e-5f);
        EXPECT_NEAR(glm::degrees(std::atan2(v.y, std::fabs(v.x))), r2 % 60 - 30.0f, 1e-3f) << seed;
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_NEAR(glm::length(centroid()), 0.0f, 1e-5f);
        EXPECT_EQ(demo.pieces[3].velocity, glm::vec3(0.0f));
        EXPECT_FALSE(pong.waitingForServe);
    }
}

// Below 8 the speed grows by a factor of 1.0008 per tick; at 8.5 it stays the same. The centroid
// moves by the old speed × kDt, so movement comes before the speed-up.
TEST_F(Pong, SpeedsUpOnlyBelowEight) {
    struct Case {
        float speed, expected;
    };
    for (Case c : {Case{6.0f, 6.0f * 1.0008f}, {7.99f, 7.99f * 1.0008f}, {8.5f, 8.5f}}) {
        placeBall({0.0f, 2.5f, 0.0f});
        pong.ballVelocity = {c.speed, 0.0f, 0.0f};
        update();
        EXPECT_NEAR(glm::length(pong.ballVelocity), c.expected, 1e-5f) << c.speed;
        EXPECT_NEAR(centroid().x, c.speed * kDt, 1e-5f) << "the ball moved before speeding up";
    }
}

TEST_F(Pong, NothingMovesWhileSuspendedOrPaused) {
    struct Case {
        PieceMotion motion;
        bool paused;
    };
    // Full music would pull both paddles if they were live, so an unmoved paddle shows the tick
    // was skipped.
    music.bass = music.treble = 1.0f;
    // Earthquake and Restoration suspend Pong, and waitingForServe pauses it even under
    // LayerTurnsOnly.
    for (Case c : {Case{PieceMotion::Earthquake, false},
                   {PieceMotion::Restoration, false},
                   {PieceMotion::LayerTurnsOnly, true}}) {
        demo.motion = c.motion;
        pong.waitingForServe = c.paused;
        const glm::vec3 centre = centroid();
        update();
        EXPECT_EQ(centroid(), centre);
        EXPECT_EQ(pong.leftPaddle.position.y, 0.0f);
        EXPECT_EQ(pong.ballVelocity, glm::vec3(6.0f, 0.0f, 0.0f));
    }
}

// Init centres the cube, sets every orientation to identity, zeroes both scores, puts the paddles
// at x = ±14 with speed 5, and serves at once despite the SPACE prompt it prints.
TEST_F(Pong, InitCentresTheCubeResetsTheGameAndServes) {
    for (CubePiece& piece : demo.pieces) {
        piece.position += glm::vec3(3, 4, 5);
        piece.orientation = glm::rotate(glm::mat4(1.0f), 1.0f, glm::vec3(0, 0, 1));
        piece.startOrientation = piece.orientation;
    }
    pong.on = false;
    pong.leftScore = 3;
    pong.rightScore = 2;
    pong.leftPaddle.position = {0, 9, 9};
    pong.rightPaddle.speed = 1.0f;
    testing::internal::CaptureStdout();
    initPongGame(demo);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output,
              "Initializing Pong game with Rubik's cube as ball\n"
              "Pong game initialized - Press SPACE to start\n");
    EXPECT_TRUE(pong.on);
    EXPECT_FALSE(pong.waitingForServe) << "the ball is in play at once";
    EXPECT_EQ(pong.leftScore + pong.rightScore, 0);
    EXPECT_EQ(pong.leftPaddle.position, glm::vec3(-14, 0, 0));
    EXPECT_EQ(pong.rightPaddle.speed, 5.0f);
    EXPECT_EQ(pong.rightPaddle.color, glm::vec3(0.2f, 0.2f, 1.0f));
    EXPECT_NEAR(glm::length(centroid()), 0.0f, 1e-5f);
    EXPECT_EQ(demo.pieces[7].orientation, glm::mat4(1.0f));
    EXPECT_EQ(demo.pieces[7].startOrientation, glm::mat4(1.0f));
    EXPECT_GE(glm::length(pong.ballVelocity), 4.0f);
}

// With no pieces, both init and collision checking print a warning, and the game is left waiting
// for a serve.
TEST_F(Pong, WithoutPiecesItWarnsAndStaysPaused) {
    demo.pieces.clear();
    testing::internal::CaptureStdout();
    initPongGame(demo);
    checkPongCollisions(demo);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Warning: No cube pieces available for Pong ball!\n"), std::string::npos);
    EXPECT_NE(output.find("Warning: No cube pieces available for Pong collision detection!\n"),
              std::string::npos);
    EXPECT_TRUE(pong.waitingForServe);
}

}  // namespace
