// SPDX-License-Identifier: GPL-3.0-or-later
// The earthquake: kick-off, first tick, shaking window, floor and walls, hand-over, self-start.

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/cube/motion_fixture.h"

// Counts heap allocations while enabled, to hold the physics step to none.
namespace {
// Set only around the measured ticks of StepsWithoutHeapAllocation, so gtest's own allocations in
// other tests and in setup are never counted.
bool countAllocations = false;
// Cleared to zero just before counting starts; the allocation test expects it to be zero after 700
// physics ticks.
long allocationCount = 0;
}  // namespace

// Kept out of line so the compiler does not pair the malloc and free across call sites.
[[gnu::noinline]] void* operator new(std::size_t size) {
    // Every global allocation in this test binary passes through here, so a physics step that
    // allocates anywhere is counted while the flag is up.
    if (countAllocations) ++allocationCount;
    // A zero-size request asks malloc for one byte, so a valid non-null pointer comes back; a null
    // result from malloc throws std::bad_alloc, as a replaced global operator new must.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
// Both deletes must free with std::free because the replaced new takes its memory from
// std::malloc; the sized form ignores the size.
[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// One tick of 16 ms; the tests advance the clock and the physics by this same step.
constexpr float kDt = 0.016f;

// Each test starts from a default CubeDemo; tests with several cases reassign it with CubeDemo{}
// per case.
class Earthquake : public ::testing::Test {
  protected:
    CubeDemo demo;  // the solved cube, no music
};

// Runs the earthquake on a solved cube from `seed` and returns every piece position per tick.
std::vector<glm::vec3> runEarthquake(unsigned seed, int ticks) {
    // The seed is set before startEarthquake because the launch spins are drawn from std::rand
    // there. Each tick the clock is advanced before updatePhysics, so the earthquake's elapsed
    // time grows. The result holds every piece's position per tick in tick order, so two runs can
    // be compared element by element.
    CubeDemo demo;
    std::srand(seed);
    startEarthquake(demo);
    std::vector<glm::vec3> trajectory;
    for (int tick = 0; tick < ticks; ++tick) {
        demo.clock += kDt;
        updatePhysics(demo, kDt);
        for (const CubePiece& piece : demo.pieces) trajectory.push_back(piece.position);
    }
    return trajectory;
}

TEST_F(Earthquake, KickOffLaunchesOutwardAndUpwardWithSpinDrawnZThenYThenX) {
    // This extra piece makes 27 pieces and 81 recorded draws. With d == 0 the expectation below is
    // a straight upward launch of 9, the 4 of outward speed plus the 5 of lift, all vertical.
    demo.pieces.push_back(CubePiece{});  // a piece at the origin has no outward direction
    demo.clock = 3.25f;
    // Another motion is set first, so the test shows startEarthquake replaces it and takes the
    // start time from the current clock.
    demo.motion = PieceMotion::Restoration;
    std::srand(5);
    std::vector<int> draws;
    while (draws.size() < demo.pieces.size() * 3) draws.push_back(std::rand());
    // Reseeding replays the recorded draws, so draws[3 * i] through draws[3 * i + 2] are exactly
    // what piece i's spin got.
    std::srand(5);
    startEarthquake(demo);

    EXPECT_EQ(demo.motion, PieceMotion::Earthquake);
    EXPECT_EQ(demo.earthquakeStartTime, 3.25f);
    // r % 200 - 100 lies in [-100, 99], giving spins from -10 to 9.9 rad/s; for example r = 250
    // gives 50 - 100 = -50, hence -5 rad/s.
    const auto spin = [](int r) { return (r % 200 - 100) / 100.0f * 10.0f; };
    for (size_t i = 0; i < demo.pieces.size(); ++i) {
        const CubePiece& piece = demo.pieces[i];
        const float d = glm::length(piece.position);
        // The outward speed is the piece's distance from the origin plus 4, with 5 added upward; a
        // corner at 1.15 per axis lies 1.15·√3 ≈ 1.992 out, so it leaves at 5.992.
        const glm::vec3 expected = d > 0.0f ? piece.position / d * (d + 4.0f) + glm::vec3(0, 5, 0)
                                            : glm::vec3(0.0f, 9.0f, 0.0f);
        EXPECT_NEAR(glm::length(piece.velocity - expected), 0.0f, 1e-5f) << i;
        EXPECT_NEAR(piece.angularVelocity.z, spin(draws[3 * i]), 1e-5f) << i;
        EXPECT_NEAR(piece.angularVelocity.y, spin(draws[3 * i + 1]), 1e-5f) << i;
        EXPECT_NEAR(piece.angularVelocity.x, spin(draws[3 * i + 2]), 1e-5f) << i;
        EXPECT_FALSE(piece.onGround);
    }
    // A corner leaves at about 5.992 outward, an edge at 5.626, a face centre at 5.15.
    EXPECT_NEAR(glm::length(demo.pieces[0].velocity - glm::vec3(0, 5, 0)), 5.992f, 1e-3f);
    EXPECT_NEAR(glm::length(demo.pieces[1].velocity - glm::vec3(0, 5, 0)), 5.626f, 1e-3f);
    EXPECT_NEAR(glm::length(demo.pieces[4].velocity - glm::vec3(0, 5, 0)), 5.15f, 1e-3f);
}

TEST_F(Earthquake, FirstTickLosesGravityThenGainsTheShakingTerm) {
    std::srand(1);
    startEarthquake(demo);
    std::vector<CubePiece> before = demo.pieces;
    // Copies are taken first so each expectation is computed from the position and velocity the
    // piece had before the step.
    updatePhysics(demo, kDt);  // earthquake clock 0, strength 1
    for (size_t i = 0; i < demo.pieces.size(); ++i) {
        const glm::vec3 p = before[i].position, v = before[i].velocity;
        const float shakeY =
            static_cast<float>(std::sin(3.0 * p.x + 4.0 * p.z) * 3.0 * 0.8) * kDt * 20;
        const float shakeX = static_cast<float>(std::sin(5.0 * p.x) * 3.0) * kDt * 20;
        const float shakeZ = static_cast<float>(std::cos(4.0 * p.z) * 3.0) * kDt * 20;
        // Gravity removes 0.2352 per tick (14.7 per second times kDt) before the shake is added,
        // then the whole velocity is damped by 0.99.
        const glm::vec3 expected((v.x + shakeX) * 0.99f, (v.y - 0.2352f + shakeY) * 0.99f,
                                 (v.z + shakeZ) * 0.99f);
        EXPECT_NEAR(glm::length(demo.pieces[i].velocity - expected), 0.0f, 2e-5f) << i;
        // The move uses the speed before this tick's damping.
        EXPECT_NEAR(glm::length(demo.pieces[i].position - (p + expected / 0.99f * kDt)), 0.0f,
                    1e-5f)
            << i;
    }
    // The top face centre sits where the vertical shaking term is zero: gravity alone.
    EXPECT_NEAR(demo.pieces[15].velocity.y, (before[15].velocity.y - 0.2352f) * 0.99f, 1e-5f);
}

// 4.9 still shakes, 4.96 and 7.5 do not, so the shaking window ends between 4.9 and 4.96. Outside
// it a grounded piece must not be relaunched either.
TEST_F(Earthquake, NoShakingOrRelaunchOnceTheStrengthIsSpent) {
    struct Case {
        float clock;
        bool shakes;
    };
    for (Case c : {Case{4.9f, true}, {4.96f, false}, {7.5f, false}}) {
        demo = CubeDemo{};
        // y = -3.5 is the floor height, as the floor test below shows.
        CubePiece& piece = placeSinglePiece(demo, {2.0f, -3.5f, 1.0f});
        piece.onGround = true;
        piece.velocity = {2.0f, 0.0f, 0.0f};
        demo.motion = PieceMotion::Earthquake;
        demo.clock = c.clock;
        std::srand(7);
        // The first draw is recorded, then the generator is reseeded: if the step shakes, it
        // consumes draws and the next std::rand no longer matches firstDraw.
        const int firstDraw = std::rand();
        std::srand(7);
        updatePhysics(demo, kDt);
        EXPECT_EQ(std::rand() != firstDraw, c.shakes) << c.clock;
        // Without shaking, the x speed of 2 only takes the 0.99 damping.
        EXPECT_EQ(piece.velocity.x != 2.0f * 0.99f, c.shakes) << c.clock;
        if (!c.shakes) {
            EXPECT_EQ(piece.velocity.y, 0.0f) << c.clock;
            EXPECT_EQ(piece.position.y, -3.5f) << c.clock;
            EXPECT_TRUE(piece.onGround) << c.clock;
        }
    }
}

TEST_F(Earthquake, FloorBouncesAtSixTenthsAndSettlesBelowOneTenth) {
    struct Case {
        float arrival, expectedVy;
        bool rests;
    };
    for (Case c :
         {Case{10.0f, 6.0f * 0.99f, false}, {0.15f, 0.0f, true}, {1.0f, 0.6f * 0.99f, false}}) {
        demo = CubeDemo{};
        CubePiece& piece = placeSinglePiece(demo, {0.0f, -3.4995f, 0.0f});
        piece.velocity = {1.0f, 0.2352f - c.arrival, 0.0f};  // gravity completes the arrival speed
        demo.motion = PieceMotion::Earthquake;
        demo.clock = 6.0f;  // no shaking
        updatePhysics(demo, kDt);
        // The position is clamped exactly onto the floor, not left just below it.
        EXPECT_EQ(piece.position.y, -3.5f) << c.arrival;
        EXPECT_NEAR(piece.velocity.y, c.expectedVy, 1e-4f) << c.arrival;
        // Floor contact also takes 5% off the horizontal speed before the usual 0.99 damping, in
        // every case.
        EXPECT_NEAR(piece.velocity.x, 0.95f * 0.99f, 1e-6f) << c.arrival;
        EXPECT_EQ(piece.onGround, c.rests) << c.arrival;
    }
}

TEST_F(Earthquake, WallsClampAtTenAndReverseTheNormalSpeed) {
    struct Case {
        glm::vec3 position, velocity, expectedPosition, expectedVelocity;
    };
    // A wall hit keeps 0.8 of the normal speed, reversed, then damps by 0.99: 3 becomes -2.376.
    const float back = -0.8f * 3.0f * 0.99f;
    for (Case c : {Case{{10.25f, 0, 0}, {3, 0, 0}, {10, 0, 0}, {back, 0, 0}},
                   Case{{-10.25f, 0, 0}, {-3, 0, 0}, {-10, 0, 0}, {-back, 0, 0}},
                   Case{{0, 0, 10.25f}, {0, 0, 3}, {0, 0, 10}, {0, 0, back}},
                   Case{{9.0f, 0, 0}, {3, 0, 0}, {9.048f, 0, 0}, {2.97f, 0, 0}}}) {
        demo = CubeDemo{};
        CubePiece& piece = placeSinglePiece(demo, c.position);
        piece.velocity = c.velocity;
        demo.motion = PieceMotion::Earthquake;
        demo.clock = 6.0f;
        updatePhysics(demo, kDt);
        EXPECT_NEAR(piece.position.x, c.expectedPosition.x, 1e-5f);
        EXPECT_NEAR(piece.position.z, c.expectedPosition.z, 1e-5f);
        EXPECT_NEAR(piece.velocity.x, c.expectedVelocity.x, 1e-5f);
        EXPECT_NEAR(piece.velocity.z, c.expectedVelocity.z, 1e-5f);
    }
}

TEST_F(Earthquake, SpinTurnsAboutThePiecesOwnAxesAndDampsOnTheGround) {
    struct Case {
        bool onGround;
        float expectedFactor;
    };
    for (Case c : {Case{false, 0.99f}, {true, 0.99f * 0.95f}}) {
        demo = CubeDemo{};
        CubePiece& piece = placeSinglePiece(demo, {0.0f, -3.5f, 0.0f});
        piece.onGround = c.onGround;
        // The airborne case starts at y = 0, away from the floor, so only the grounded case gets
        // the extra 0.95.
        piece.position.y = c.onGround ? -3.5f : 0.0f;
        // Already a quarter turn about z: a spin about the own x axis then turns about world y.
        piece.orientation = glm::mat4(glm::vec4(0, 1, 0, 0), glm::vec4(-1, 0, 0, 0),
                                      glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1));
        piece.angularVelocity = {10.0f, 0.0f, 0.0f};
        demo.motion = PieceMotion::Earthquake;
        demo.clock = 6.0f;
        updatePhysics(demo, kDt);
        // About the own x axis (world y here) the z axis tips towards world x, not world y.
        const glm::vec3 ownZ = glm::vec3(piece.orientation[2]);
        // 10 rad/s for one tick turns 0.16 rad, so own z goes to (sin 0.16, 0, cos 0.16).
        EXPECT_NEAR(ownZ.x, std::sin(10.0f * kDt), 1e-5f);
        EXPECT_NEAR(ownZ.y, 0.0f, 1e-5f);
        EXPECT_NEAR(ownZ.z, std::cos(10.0f * kDt), 1e-5f);
        EXPECT_NEAR(piece.angularVelocity.x, 10.0f * c.expectedFactor, 1e-5f);
    }
}

TEST_F(Earthquake, HandsOverToTheRestorationAfterEightSecondsWithoutMovingThatTick) {
    struct Case {
        float clock;
        bool handsOver;
    };
    // 7.9 and 8.0 stay in the earthquake; only 8.02, past eight seconds, hands over.
    for (Case c : {Case{7.9f, false}, {8.0f, false}, {8.02f, true}}) {
        demo = CubeDemo{};
        startEarthquake(demo);
        demo.clock = c.clock;
        const std::vector<CubePiece> before = demo.pieces;
        updatePhysics(demo, kDt);
        EXPECT_EQ(demo.motion, c.handsOver ? PieceMotion::Restoration : PieceMotion::Earthquake)
            << c.clock;
        // Pieces 0 and 25, the first and the last, must stand still exactly in the hand-over tick
        // and move in the others.
        EXPECT_EQ(demo.pieces[0].position == before[0].position, c.handsOver) << c.clock;
        EXPECT_EQ(demo.pieces[25].position == before[25].position, c.handsOver) << c.clock;
    }
}

// At 665.99 nothing starts: no output, no draw from std::rand, and the pieces stay at their homes
// with no velocity.
TEST_F(Earthquake, IdleBelowTheSelfStartTime) {
    demo.clock = 665.99f;
    std::srand(3);
    const int firstDraw = std::rand();
    std::srand(3);
    testing::internal::CaptureStdout();
    updatePhysics(demo, kDt);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(demo.motion, PieceMotion::LayerTurnsOnly);
    EXPECT_EQ(demo.pieces[0].position, demo.homes[0].position);
    EXPECT_EQ(demo.pieces[0].velocity, glm::vec3(0.0f));
    EXPECT_EQ(std::rand(), firstDraw);
}

TEST_F(Earthquake, SelfStartReportsEveryPieceAndFlushesTheTurnQueue) {
    demo.turning = true;
    // A turn in progress and three queued ones make the flush at self-start observable.
    for (int axis = 0; axis < 3; ++axis) demo.waitingTurns.push({1, axis, true});
    demo.clock = 666.0f;
    std::srand(11);
    // Skipping 104 draws finds the draw that should come next after the start consumed its share.
    for (int draw = 0; draw < 26 * 4; ++draw) std::rand();  // three spins and one spare each
    const int nextDraw = std::rand();
    std::srand(11);
    testing::internal::CaptureStdout();
    updatePhysics(demo, kDt);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("\n\n*** EARTHQUAKE STARTING NOW at time 666.00 ***\n\n"),
              std::string::npos);
    EXPECT_EQ(countOccurrences(output, ") initialized with velocity ("), 26);
    // The corner at -1.15 per axis lies 1.992 out; its outward unit vector times 5.992 gives -3.46
    // per axis, and the 5 of lift makes y 1.54.
    EXPECT_NE(output.find("Cube at position (-1.15, -1.15, -1.15) initialized with velocity "
                          "(-3.46, 1.54, -3.46)\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(demo.motion, PieceMotion::Earthquake);
    EXPECT_FALSE(demo.turning);
    EXPECT_TRUE(demo.waitingTurns.empty());
    EXPECT_EQ(std::rand(), nextDraw);
    // The piece has already left its home, so the first physics step runs in the self-start tick
    // itself.
    EXPECT_NE(demo.pieces[0].position, demo.homes[0].position) << "the first step runs at once";
}

TEST_F(Earthquake, OneSeedGivesOneTrajectory) {
    // Stdout is captured to keep the earthquake reports out of the test log.
    testing::internal::CaptureStdout();
    const std::vector<glm::vec3> first = runEarthquake(42, 400);
    const std::vector<glm::vec3> again = runEarthquake(42, 400);
    const std::vector<glm::vec3> other = runEarthquake(43, 400);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(first == again);
    EXPECT_FALSE(first == other);
}

TEST_F(Earthquake, StepsWithoutHeapAllocation) {
    std::srand(9);
    startEarthquake(demo);
    testing::internal::CaptureStdout();
    // This first tick stays uncounted: its report may allocate the output buffer once.
    updatePhysics(demo, kDt);  // the first report may set up the output buffer
    allocationCount = 0;
    countAllocations = true;
    // 700 ticks are about 11.2 seconds, past the eight-second hand-over and into the restoration.
    for (int tick = 0; tick < 700; ++tick) {  // earthquake, hand-over and restoration
        demo.clock += kDt;
        updatePhysics(demo, kDt);
    }
    countAllocations = false;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(allocationCount, 0);
}

}  // namespace
