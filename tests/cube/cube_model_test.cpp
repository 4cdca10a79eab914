// SPDX-License-Identifier: GPL-3.0-or-later
// The 26 pieces on their lattice, their face colours, and a re-layout during a turn.

#include <gtest/gtest.h>

#include "cube/cube_math.h"
#include "tests/cube/scene_fixture.h"

namespace {

// Expected face colours as pieceFaceColor returns them; kGrey, 0.2 on every channel, is what a
// face gets when it is not on the outer side that owns a colour.
const glm::vec3 kWhite(1, 1, 1), kOrange(1, 0.5f, 0), kYellow(1, 1, 0), kRed(1, 0, 0),
    kGreen(0, 1, 0), kBlue(0, 0, 1), kGrey(0.2f);

TEST(CubeModel, LaysOut26PiecesXOutermostWithoutTheCentre) {
    CubeDemo demo;
    // Empties what the constructor already laid out, so the call below must build both lists from
    // nothing; the captured stdout then shows it counting 26 of each.
    demo.pieces.clear();
    demo.homes.clear();
    testing::internal::CaptureStdout();
    layOutSolvedCube(demo);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output,
              "Debug: Initializing cubes...\nDebug: Stored 26 original cube positions\n"
              "Debug: Created 26 cubes\n");
    ASSERT_EQ(demo.homes.size(), 26u);
    EXPECT_EQ(demo.homes[25].position, glm::vec3(1.15f));
    // Order runs x outermost, then y, then z, with the centre skipped: (0,0,-1) is 9·1 + 3·1 + 0 =
    // 12, before the centre at 13; (0,0,1) would be 14 and moves down to 13 once the centre is
    // gone.
    EXPECT_EQ(glm::ivec3(demo.homes[12].gridX, demo.homes[12].gridY, demo.homes[12].gridZ),
              glm::ivec3(0, 0, -1));
    ASSERT_EQ(demo.pieces.size(), 26u);
    struct Case {
        size_t index;
        glm::ivec3 grid;
    };
    for (Case c : {Case{0, {-1, -1, -1}}, {12, {0, 0, -1}}, {13, {0, 0, 1}}, {25, {1, 1, 1}}}) {
        const CubePiece& piece = demo.pieces[c.index];
        EXPECT_EQ(glm::ivec3(piece.gridX, piece.gridY, piece.gridZ), c.grid) << c.index;
    }
    for (const CubePiece& piece : demo.pieces) {
        // No piece sits at the centre, and each starts unturned: identity orientation, axis +y,
        // clockwise, not rotating.
        EXPECT_FALSE(piece.gridX == 0 && piece.gridY == 0 && piece.gridZ == 0);
        EXPECT_EQ(piece.orientation, glm::mat4(1.0f));
        EXPECT_EQ(piece.rotationAxis, glm::vec3(0, 1, 0));
        EXPECT_TRUE(piece.clockwise);
        EXPECT_FALSE(piece.isRotating);
    }
    EXPECT_EQ(demo.pieces[25].position, glm::vec3(1.1f + 0.05f));
    // The 26 positions are symmetric about the origin, so their centroid lies within 1e-6 of it.
    EXPECT_LT(glm::length(cubeCentroid(demo.pieces)), 1e-6f);
}

TEST(CubeModel, RelayingOutDuringATurnEndsItOnTheNextStepAndStartsTheQueuedOne) {
    CubeDemo demo;
    startLayerRotation(demo, 0, 1, true);
    startLayerRotation(demo, 2, -1, false);
    // Ten 16 ms ticks leave the first turn (axis 0, layer 1) part way through, with the second
    // still queued.
    for (int tick = 0; tick < 10; ++tick) updateAnimation(demo, 0.016f);
    testing::internal::CaptureStdout();
    layOutSolvedCube(demo);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(demo.turning);
    EXPECT_EQ(demo.waitingTurns.size(), 1u);
    // The running turn ends on this step because the re-layout left no piece turning; the queued
    // turn then starts.
    updateAnimation(demo, 0.016f);  // no piece turning: the running turn ends, the queued starts
    EXPECT_TRUE(demo.turning);
    EXPECT_TRUE(demo.waitingTurns.empty());
    // Exactly the pieces of the z = -1 layer turn, as the queued turn on axis 2, layer -1 asks.
    for (const CubePiece& piece : demo.pieces) EXPECT_EQ(piece.isRotating, piece.gridZ == -1);
}

TEST(FaceColours, SolvedCubeShowsOneColourPerSideAndGreyInside) {
    struct Case {
        glm::ivec3 grid;
        glm::vec3 faces[6];  // mesh faces +z, +x, -z, -x, +y, -y
    };
    // The (1,1,1) corner gives the mapping: +z white, +x orange, +y green; the opposite corner
    // gives -z yellow, -x red, -y blue. Edge and centre pieces show colour only on their outer
    // faces.
    const Case cases[] = {
        {{1, 1, 1}, {kWhite, kOrange, kGrey, kGrey, kGreen, kGrey}},
        {{-1, -1, -1}, {kGrey, kGrey, kYellow, kRed, kGrey, kBlue}},
        {{0, 0, 1}, {kWhite, kGrey, kGrey, kGrey, kGrey, kGrey}},
        {{0, -1, 0}, {kGrey, kGrey, kGrey, kGrey, kGrey, kBlue}},
    };
    for (const Case& c : cases) {
        for (int face = 0; face < 6; ++face) {
            EXPECT_EQ(pieceFaceColor(face, c.grid.x, c.grid.y, c.grid.z, false), c.faces[face]);
            // With the last argument true, every channel is the plain colour scaled by 0.7.
            const glm::vec3 darker = pieceFaceColor(face, c.grid.x, c.grid.y, c.grid.z, true);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(darker[i], c.faces[face][i] * 0.7f, 1e-6f);
        }
    }
}

TEST(FaceColours, FollowTheGridCoordinatesAfterATurn) {
    CubeDemo demo;
    CubePiece& piece = demo.pieces[9];  // (0, -1, -1)
    ASSERT_EQ(glm::ivec3(piece.gridX, piece.gridY, piece.gridZ), glm::ivec3(0, -1, -1));
    startLayerRotation(demo, 0, 0, false);  // (y, z) <- (z, -y): (-1, -1) -> (-1, 1)
    runTurnsToEnd(demo);
    EXPECT_EQ(glm::ivec3(piece.gridX, piece.gridY, piece.gridZ), glm::ivec3(0, -1, 1));
    // The colours follow the new grid cell, not the piece: at z = 1 face 0 (+z) is now white and
    // face 2 (-z) grey, and y is still -1, so face 5 stays blue.
    EXPECT_EQ(pieceFaceColor(0, piece.gridX, piece.gridY, piece.gridZ, false), kWhite);
    EXPECT_EQ(pieceFaceColor(2, piece.gridX, piece.gridY, piece.gridZ, false), kGrey);
    EXPECT_EQ(pieceFaceColor(5, piece.gridX, piece.gridY, piece.gridZ, false), kBlue);

    // Index 20 is (1,0,-1): 9·2 + 3·1 + 0 = 21, minus 1 for the skipped centre.
    CubePiece& rising = demo.pieces[20];  // (1, 0, -1) rises into the top layer
    ASSERT_EQ(glm::ivec3(rising.gridX, rising.gridY, rising.gridZ), glm::ivec3(1, 0, -1));
    // The clockwise turn of the x = 1 layer lifts this piece to y = 1, so its +y face (face 4) now
    // shows green.
    startLayerRotation(demo, 0, 1, true);
    runTurnsToEnd(demo);
    EXPECT_EQ(rising.gridY, 1);
    EXPECT_EQ(pieceFaceColor(4, rising.gridX, rising.gridY, rising.gridZ, false), kGreen);
}

}  // namespace
