// SPDX-License-Identifier: GPL-3.0-or-later
// The restoration: ramped pull, snap, orientation easing, completion, timeout and the final snap.

#include <gtest/gtest.h>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "tests/cube/motion_fixture.h"

namespace {

constexpr float kDt = 0.016f;
// The home of the corner piece at grid (1,1,1) with 1.15 spacing, matching the grid record set by
// placeSinglePiece.
const glm::vec3 kHome(1.15f, 1.15f, 1.15f);

class Restoration : public ::testing::Test {
  protected:
    // Every test starts in the Restoration motion; the clock is set per case.
    void SetUp() override { demo.motion = PieceMotion::Restoration; }
    bool restoring() const { return demo.motion == PieceMotion::Restoration; }
    CubeDemo demo;
};

// With the piece 6 away, the full pull gives 0.9 × 6 × 7.5 × 0.016 = 0.648. The ramp reaches full
// strength at clock 3 and stays there at 8, is half at 1.5 and zero at 0. The position then moves
// by the new velocity × kDt.
TEST_F(Restoration, PullRampsUpOverThreeSeconds) {
    struct Case {
        float clock, expectedSpeed;
    };
    // 0.9 * 6 * 7.5 * 0.016 at full ramp, half of it at 1.5 s.
    for (Case c : {Case{3.0f, 0.648f}, {8.0f, 0.648f}, {1.5f, 0.324f}, {0.0f, 0.0f}}) {
        CubePiece& piece = placeSinglePiece(demo, kHome + glm::vec3(6.0f, 0.0f, 0.0f), kHome);
        demo.clock = c.clock;
        updatePhysics(demo, kDt);
        EXPECT_NEAR(piece.velocity.x, -c.expectedSpeed, 1e-5f) << c.clock;
        EXPECT_EQ(piece.velocity.y, 0.0f);
        EXPECT_NEAR(piece.position.x, kHome.x + 6.0f - c.expectedSpeed * kDt, 1e-5f) << c.clock;
        EXPECT_TRUE(restoring());
    }
}

TEST_F(Restoration, PieceWithinAThousandthSnapsHomeAndKeepsItsOrientationThatTick) {
    const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(0, 1, 0));
    struct Case {
        float offset;
        bool snaps;
    };
    // A gap of 0.0009 is inside the 0.001 snap radius and 0.0011 is not. A snapped piece stops and
    // keeps its orientation that tick; an unsnapped one keeps moving and has its orientation
    // eased.
    for (Case c : {Case{0.0009f, true}, {0.0011f, false}}) {
        CubePiece& piece = placeSinglePiece(demo, kHome + glm::vec3(0.0f, 0.0f, c.offset), kHome);
        piece.velocity = {1.0f, 0.0f, 0.0f};  // too fast to count as complete
        piece.orientation = turned;
        demo.clock = 2.0f;
        updatePhysics(demo, kDt);
        EXPECT_EQ(piece.position == kHome, c.snaps) << c.offset;
        EXPECT_EQ(piece.velocity == glm::vec3(0.0f), c.snaps) << c.offset;
        EXPECT_EQ(piece.orientation == turned, c.snaps) << c.offset;
    }
}

// A 90° turn becomes 90 × 0.92 = 82.8° in one tick. The translation column is reset to (0,0,0,1),
// and the rotation part's w entries are 0.
TEST_F(Restoration, OrientationEasesEightPercentTowardsIdentityAndDropsTranslation) {
    CubePiece& piece = placeSinglePiece(demo, kHome + glm::vec3(5.0f, 0.0f, 0.0f), kHome);
    piece.orientation = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) *
                        glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0));
    demo.clock = 1.0f;
    updatePhysics(demo, kDt);
    EXPECT_NEAR(glm::degrees(glm::angle(glm::quat_cast(piece.orientation))), 82.8f, 1e-3f);
    EXPECT_EQ(piece.orientation[3], glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(piece.orientation[0].w, 0.0f);

    piece.orientation = glm::mat4(1.0f);
    // Twenty ticks starting from identity must not let rounding drift the matrix.
    for (int tick = 0; tick < 20; ++tick) updatePhysics(demo, kDt);
    EXPECT_EQ(piece.orientation, glm::mat4(1.0f)) << "identity is left exactly as it is";
}

TEST_F(Restoration, CompletesWhenCloseAndSlowOrAfterTheTimeout) {
    struct Case {
        float clock, offset, speed;
        bool completes;
    };
    // Forcing happens only once clock > 9: 9.0 does not time out, 9.016 does. Otherwise completion
    // needs both closeness and slowness. Offset 0.09 with speed 0.04 completes; 0.11 is too far;
    // speed 0.06 is too fast even at offset 0.05.
    for (Case c : {Case{9.0f, 5.0f, 0.0f, false},
                   {9.016f, 5.0f, 0.0f, true},
                   {1.0f, 0.09f, 0.04f, true},
                   {1.0f, 0.11f, 0.0f, false},
                   {1.0f, 0.05f, 0.06f, false}}) {
        CubePiece& piece = placeSinglePiece(demo, kHome + glm::vec3(c.offset, 0.0f, 0.0f), kHome);
        piece.velocity = {c.speed, 0.0f, 0.0f};
        demo.motion = PieceMotion::Restoration;
        demo.clock = c.clock;
        testing::internal::CaptureStdout();
        updatePhysics(demo, kDt);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(!restoring(), c.completes) << c.clock << " " << c.offset;
        EXPECT_EQ(piece.position == kHome, c.completes) << c.clock << " " << c.offset;
        const bool timedOut =
            output.find("Debug: Restoration timeout reached. Forcing completion.\n") !=
            std::string::npos;
        EXPECT_EQ(timedOut, c.clock > 9.0f) << output;
        if (c.completes) {
            EXPECT_NE(output.find("Debug: Completing restoration process!\nCube has been restored. "
                                  "You can shuffle it again!\n"),
                      std::string::npos)
                << output;
        }
    }
}

TEST_F(Restoration, FinalSnapZeroesMotionAndRestoresGridOnTheCommonPrefix) {
    // The extra piece has no home record, so it ends at (7,7,7) + (3,−2,1) = (10,5,8), still
    // moving at 0.5.
    CubePiece extra;  // a piece without a home record is left alone
    extra.position = {7, 7, 7};
    extra.velocity = {1, 1, 1};
    demo.pieces.push_back(extra);
    for (CubePiece& piece : demo.pieces) {
        piece.position += glm::vec3(3.0f, -2.0f, 1.0f);
        piece.gridX = -piece.gridX;
        piece.orientation = glm::rotate(glm::mat4(1.0f), 1.0f, glm::vec3(1, 0, 0));
        piece.startOrientation = piece.orientation;
        piece.velocity = {0.5f, 0.5f, 0.5f};
        piece.angularVelocity = {4, 5, 6};
        piece.onGround = true;
    }
    // Only indices shared by pieces and homes are reset.
    completeRestoration(demo);
    EXPECT_FALSE(restoring());
    for (size_t i = 0; i < demo.homes.size(); ++i) {
        const CubePiece& piece = demo.pieces[i];
        EXPECT_EQ(piece.position, demo.homes[i].position) << i;
        EXPECT_EQ(piece.gridX, demo.homes[i].gridX) << i;
        EXPECT_EQ(piece.orientation, glm::mat4(1.0f)) << i;
        EXPECT_EQ(piece.startOrientation, glm::mat4(1.0f)) << i;
        EXPECT_EQ(piece.velocity, glm::vec3(0.0f)) << i;
        EXPECT_EQ(piece.angularVelocity, glm::vec3(0.0f)) << i;
        EXPECT_TRUE(piece.onGround) << "other fields stay as they are";
    }
    EXPECT_EQ(demo.pieces.back().position, glm::vec3(10, 5, 8));
    EXPECT_EQ(demo.pieces.back().velocity, glm::vec3(0.5f));
}

// Starting a restoration records the clock and halves every velocity. A second call while already
// restoring changes neither.
TEST_F(Restoration, StartHalvesVelocitiesEndsTheEarthquakeAndIsNotRestarted) {
    CubePiece& piece = placeSinglePiece(demo, {0, 0, 0}, kHome);
    piece.velocity = {4.0f, -2.0f, 1.0f};
    demo.motion = PieceMotion::Earthquake;
    demo.clock = 7.5f;
    startRestorationPhase(demo);
    EXPECT_TRUE(restoring());
    EXPECT_EQ(demo.restorationStartTime, 7.5f);
    EXPECT_EQ(piece.velocity, glm::vec3(2.0f, -1.0f, 0.5f));

    demo.clock = 8.0f;
    startRestorationPhase(demo);
    EXPECT_EQ(demo.restorationStartTime, 7.5f);
    EXPECT_EQ(piece.velocity, glm::vec3(2.0f, -1.0f, 0.5f));
}

TEST_F(Restoration, EarthquakeForcedMidShuffleEndsWithEveryPieceHomeInGridCoordinates) {
    demo.motion = PieceMotion::LayerTurnsOnly;
    // Thirty-two ticks complete this turn; the second turn is then interrupted after ten.
    startLayerRotation(demo, 0, 1, true);
    for (int tick = 0; tick < 32; ++tick) updateAnimation(demo, kDt);
    startLayerRotation(demo, 1, -1, false);
    for (int tick = 0; tick < 10; ++tick) updateAnimation(demo, kDt);  // caught mid-turn
    // This confirms a piece's grid coordinates are off home before the earthquake, so the check at
    // the end means something.
    ASSERT_NE(demo.pieces[25].gridY, demo.homes[25].gridY);

    startEarthquake(demo);
    int ticks = 0;
    // The flight ends when piecesInFlight turns false; the 2000-tick cap only bounds the loop if
    // it never does.
    for (; ticks < 2000 && piecesInFlight(demo); ++ticks) {
        demo.clock += kDt;
        updatePhysics(demo, kDt);
    }
    EXPECT_LT(ticks, 1200) << "the fallback and the timeout bound the whole flight";
    for (size_t i = 0; i < demo.pieces.size(); ++i) {
        const CubePiece& piece = demo.pieces[i];
        const PieceHome& home = demo.homes[i];
        EXPECT_EQ(glm::ivec3(piece.gridX, piece.gridY, piece.gridZ),
                  glm::ivec3(home.gridX, home.gridY, home.gridZ))
            << i;
        EXPECT_EQ(piece.position, home.position) << i;
        EXPECT_EQ(piece.orientation, glm::mat4(1.0f)) << i;
    }
}

}  // namespace
