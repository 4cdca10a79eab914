// SPDX-License-Identifier: GPL-3.0-or-later
// Layer turns: 32 ticks per quarter turn about the centroid, the lattice table, the queue.

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <set>
#include <tuple>

#include "cube/cube_math.h"
#include "tests/cube/scene_fixture.h"

namespace {

// Linear search by grid cell; returns nullptr when no piece holds that cell, as for the centre (0,
// 0, 0).
CubePiece* pieceAt(CubeDemo& demo, int x, int y, int z) {
    for (CubePiece& piece : demo.pieces)
        if (piece.gridX == x && piece.gridY == y && piece.gridZ == z) return &piece;
    return nullptr;
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
    // Checked one component at a time so a failure names the component that is off.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

TEST(LayerTurns, QuarterTurnTakes32TicksAndMovesThePieceAlongTheLattice) {
    CubeDemo demo;
    struct Case {
        int axis, layer;
        bool clockwise;
        glm::ivec3 from, to;
    };
    // Each case is a turn plus the cell one piece moves from and to; for instance, turning layer x
    // = 1 clockwise sends (1, 1, 1) to (1, -1, 1).
    const Case cases[] = {
        {0, 1, true, {1, 1, 1}, {1, -1, 1}},    {0, 1, false, {1, 1, 1}, {1, 1, -1}},
        {1, -1, true, {1, -1, 0}, {0, -1, -1}}, {1, 0, false, {1, 0, 1}, {-1, 0, 1}},
        {2, 1, true, {1, 0, 1}, {0, 1, 1}},     {2, -1, false, {-1, 1, -1}, {1, 1, -1}},
    };
    // Lattice spacing: a finished turn leaves each piece at its grid cell times 1.15.
    const float s = 1.15f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "axis " << c.axis << " layer " << c.layer << " cw " << c.clockwise);
        demo = CubeDemo{};
        CubePiece* piece = pieceAt(demo, c.from.x, c.from.y, c.from.z);
        ASSERT_NE(piece, nullptr);
        startLayerRotation(demo, c.axis, c.layer, c.clockwise);
        // Each tick adds 2.88 degrees, so after 31 ticks the angle is 89.28 and the turn is
        // unfinished; tick 32 reaches 92.16, crossing 90 and completing it.
        for (int tick = 0; tick < 31; ++tick) updateAnimation(demo, 0.016f);
        EXPECT_TRUE(demo.turning);
        EXPECT_EQ(glm::ivec3(piece->gridX, piece->gridY, piece->gridZ), c.from);
        updateAnimation(demo, 0.016f);
        EXPECT_FALSE(demo.turning);
        EXPECT_FALSE(piece->isRotating);
        EXPECT_EQ(piece->rotationAngle, 0.0f);
        EXPECT_EQ(glm::ivec3(piece->gridX, piece->gridY, piece->gridZ), c.to);
        expectNear(piece->position, glm::vec3(c.to) * s, 1e-5f);
    }
}

TEST(LayerTurns, MidTurnThePieceIsDrawnOnTheArcAboutTheCentroid) {
    CubeDemo demo;
    for (CubePiece& piece : demo.pieces)
        piece.position += glm::vec3(3.0f, -1.0f, 2.0f);  // Pong moved it
    const glm::vec3 centroid = cubeCentroid(demo.pieces);
    CubePiece& piece = *pieceAt(demo, 1, 1, 1);
    const glm::vec3 before = piece.position;
    startLayerRotation(demo, 0, 1, true);
    for (int tick = 0; tick < 16; ++tick) updateAnimation(demo, 0.016f);
    // 16 ticks of 2.88 degrees give 46.08.
    EXPECT_NEAR(piece.rotationAngle, 46.08f, 1e-3f);
    EXPECT_EQ(piece.position, before);  // stays put until the turn completes
    const glm::mat4 arc =
        glm::rotate(glm::mat4(1.0f), glm::radians(46.08f), glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::vec3 expected = centroid + glm::vec3(arc * glm::vec4(before - centroid, 1.0f));
    // The drawn centre comes from the position and the orientation matrix, so mid-turn the arc
    // about the centroid must be carried by the orientation while the position stays put.
    const glm::vec3 drawn = glm::vec3(glm::translate(glm::mat4(1.0f), piece.position) *
                                      piece.orientation * glm::vec4(0, 0, 0, 1));
    expectNear(drawn, expected, 1e-4f);
}

TEST(LayerTurns, FourEqualTurnsRestoreGridPositionAndOrientation) {
    CubeDemo demo;
    // All 18 turns are covered: every axis, every layer and both directions.
    for (int axis = 0; axis < 3; ++axis) {
        for (int layer = -1; layer <= 1; ++layer) {
            for (bool clockwise : {true, false}) {
                demo = CubeDemo{};
                const std::vector<CubePiece> start = demo.pieces;
                for (int turn = 0; turn < 4; ++turn)
                    startLayerRotation(demo, axis, layer, clockwise);
                // Four queued quarter turns take 4 × 32 = 128 ticks back to back.
                EXPECT_EQ(runTurnsToEnd(demo), 128);
                for (size_t i = 0; i < demo.pieces.size(); ++i) {
                    EXPECT_EQ(demo.pieces[i].gridX, start[i].gridX);
                    EXPECT_EQ(demo.pieces[i].gridY, start[i].gridY);
                    EXPECT_EQ(demo.pieces[i].gridZ, start[i].gridZ);
                    expectNear(demo.pieces[i].position, start[i].position, 1e-5f);
                    for (int col = 0; col < 4; ++col)
                        for (int row = 0; row < 4; ++row)
                            EXPECT_NEAR(demo.pieces[i].orientation[col][row],
                                        start[i].orientation[col][row], 1e-5f);
                }
            }
        }
    }
}

TEST(LayerTurns, ATurnAndItsInverseRestoreTheGridExactly) {
    CubeDemo demo;
    for (int axis = 0; axis < 3; ++axis) {
        for (int layer = -1; layer <= 1; ++layer) {
            for (bool clockwise : {true, false}) {
                demo = CubeDemo{};
                const std::vector<CubePiece> start = demo.pieces;
                startLayerRotation(demo, axis, layer, clockwise);
                // The inverse is queued behind the turn, so it runs only after the first one
                // completes.
                startLayerRotation(demo, axis, layer, !clockwise);
                runTurnsToEnd(demo);
                for (size_t i = 0; i < demo.pieces.size(); ++i) {
                    EXPECT_EQ(glm::ivec3(demo.pieces[i].gridX, demo.pieces[i].gridY,
                                         demo.pieces[i].gridZ),
                              glm::ivec3(start[i].gridX, start[i].gridY, start[i].gridZ));
                    expectNear(demo.pieces[i].position, start[i].position, 1e-5f);
                }
            }
        }
    }
}

TEST(LayerTurns, EveryTurnKeepsThe26PiecesOnDistinctNonCentrePoints) {
    CubeDemo demo;
    const int turns[][3] = {{0, 1, 1}, {1, 0, 0}, {2, -1, 1}, {1, 1, 1}, {0, 0, 0}, {2, 1, 0}};
    // A nonzero third entry means clockwise.
    for (const auto& turn : turns) startLayerRotation(demo, turn[0], turn[1], turn[2] != 0);
    runTurnsToEnd(demo);
    std::set<std::tuple<int, int, int>> occupied;
    for (const CubePiece& piece : demo.pieces) {
        EXPECT_FALSE(piece.gridX == 0 && piece.gridY == 0 && piece.gridZ == 0);
        occupied.insert({piece.gridX, piece.gridY, piece.gridZ});
        // After mixed turns every position is back on the lattice, within 1e-4.
        expectNear(piece.position, glm::vec3(piece.gridX, piece.gridY, piece.gridZ) * 1.15f, 1e-4f);
    }
    EXPECT_EQ(occupied.size(), 26u);
}

TEST(LayerTurns, QueuedTurnsRunBackToBackStartingInTheCompletingTick) {
    CubeDemo demo;
    testing::internal::CaptureStdout();
    startLayerRotation(demo, 0, 1, true);
    startLayerRotation(demo, 1, -1, false);
    startLayerRotation(demo, 2, 0, true);
    // The first turn starts at once; the other two wait in the queue.
    EXPECT_EQ(demo.waitingTurns.size(), 2u);
    for (int tick = 0; tick < 32; ++tick) updateAnimation(demo, 0.016f);
    // The second turn has started in tick 32 but not yet stepped.
    EXPECT_TRUE(demo.turning);
    EXPECT_EQ(demo.waitingTurns.size(), 1u);
    int turning = 0;
    for (const CubePiece& piece : demo.pieces) {
        if (!piece.isRotating) continue;
        ++turning;
        EXPECT_EQ(piece.gridY, -1);
        EXPECT_EQ(piece.rotationAngle, 0.0f);
        EXPECT_EQ(piece.rotationAxis, glm::vec3(0.0f, 1.0f, 0.0f));
    }
    // The second turn is axis 1, layer -1: the nine pieces with gridY == -1 are marked rotating,
    // at angle 0, about world y.
    EXPECT_EQ(turning, 9);
    // The two remaining turns take 64 ticks.
    EXPECT_EQ(runTurnsToEnd(demo), 64);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(countOccurrences(output, "Debug: Already animating, queueing rotation\n"), 2);
    const size_t first =
        output.find("Debug: Starting layer rotation: axis=0, layer=1, clockwise=1\n");
    const size_t second =
        output.find("Debug: Starting layer rotation: axis=1, layer=-1, clockwise=0\n");
    const size_t third =
        output.find("Debug: Starting layer rotation: axis=2, layer=0, clockwise=1\n");
    ASSERT_NE(third, std::string::npos) << output;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
}

TEST(LayerTurns, NoStepWhileThePhysicsOrTheRestorationRuns) {
    CubeDemo demo;
    for (PieceMotion motion : {PieceMotion::Earthquake, PieceMotion::Restoration}) {
        demo = CubeDemo{};
        // Two ticks at 2.88 degrees give 5.76 on the top layer.
        startLayerRotation(demo, 1, 1, true);
        tickSilently(demo);
        tickSilently(demo);
        const float angle = demo.pieces[8].rotationAngle;  // (-1, +1, +1) is in the top layer
        ASSERT_NEAR(angle, 5.76f, 1e-4f);
        for (int tick = 0; tick < 10; ++tick) {
            // Set every tick: the other steps may end it once their work is done.
            demo.motion = motion;
            tickSilently(demo);
        }
        EXPECT_EQ(demo.pieces[8].rotationAngle, angle);
        EXPECT_TRUE(demo.turning);
        demo.motion = PieceMotion::LayerTurnsOnly;
        tickSilently(demo);
        // One more tick after LayerTurnsOnly is restored adds another 2.88.
        EXPECT_NEAR(demo.pieces[8].rotationAngle, 8.64f, 1e-4f);  // resumes where it stopped
    }
}

}  // namespace
