// SPDX-License-Identifier: GPL-3.0-or-later
// The cube demo's start: after a run through shuffle, solve, earthquake, restoration and Pong,
// startCubeDemo gives back every field of CubeDemo as a fresh value holds it.

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/globals.h"
#include "tests/cube/scene_fixture.h"

namespace {

// ---- Every variable of the state as text, floats exact (%a) ------------------------------
class StateText {
  public:
    StateText& add(const char* name, float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%a", value);
        return line(name, text);
    }
    StateText& add(const char* name, int value) { return line(name, std::to_string(value)); }
    StateText& add(const char* name, const glm::vec3& v) {
        return add(name, v.x).add(name, v.y).add(name, v.z);
    }
    StateText& add(const char* name, const glm::mat4& m) {
        for (int column = 0; column < 4; ++column)
            add(name, glm::vec3(m[column])).add(name, m[column].w);
        return *this;
    }
    StateText& add(const char* name, const PongPaddle& paddle) {
        return add(name, paddle.position)
            .add(name, paddle.size)
            .add(name, paddle.color)
            .add(name, paddle.speed);
    }
    std::vector<std::string> lines() const { return lines_; }

  private:
    StateText& line(const char* name, const std::string& value) {
        lines_.push_back(std::string(name) + " = " + value);
        return *this;
    }
    std::vector<std::string> lines_;
};

void addPieces(StateText& text, const CubeDemo& demo) {
    text.add("pieces", int(demo.pieces.size()));
    for (const CubePiece& p : demo.pieces) {
        text.add("piece position", p.position).add("piece rotationAngle", p.rotationAngle);
        text.add("piece rotationAxis", p.rotationAxis);
        text.add("piece grid", glm::vec3(p.gridX, p.gridY, p.gridZ));
        text.add("piece isRotating", p.isRotating).add("piece clockwise", p.clockwise);
        text.add("piece orientation", p.orientation);
        text.add("piece startOrientation", p.startOrientation);
        text.add("piece velocity", p.velocity).add("piece angularVelocity", p.angularVelocity);
        text.add("piece onGround", p.onGround);
    }
    text.add("homes", int(demo.homes.size()));
    for (const PieceHome& home : demo.homes)
        text.add("home", home.position)
            .add("home grid", glm::vec3(home.gridX, home.gridY, home.gridZ));
}

// Everything but the pieces and their homes.
std::vector<std::string> describeFlagsAndClocks(const CubeDemo& demo) {
    StateText text;
    text.add("clock", demo.clock);
    text.add("turning", demo.turning).add("waiting turns", int(demo.waitingTurns.size()));
    text.add("stage", int(demo.stage)).add("shuffleMoves", int(demo.shuffleMoves.size()));
    text.add("shuffleMovesLeft", demo.shuffleMovesLeft);
    text.add("solvePauseLeft", demo.solvePauseLeft);
    text.add("motion", int(demo.motion)).add("earthquakeStartTime", demo.earthquakeStartTime);
    text.add("lastEarthquakeReportTime", demo.lastEarthquakeReportTime);
    text.add("restorationStartTime", demo.restorationStartTime);
    text.add("lastRestorationReportTime", demo.lastRestorationReportTime);
    const PongGame& pong = demo.pong;
    text.add("pong on", pong.on).add("pong startedByCycle", pong.startedByCycle);
    text.add("pong waitingForServe", pong.waitingForServe);
    text.add("pong ballVelocity", pong.ballVelocity);
    text.add("pong leftScore", pong.leftScore).add("pong rightScore", pong.rightScore);
    text.add("pong leftPaddle", pong.leftPaddle).add("pong rightPaddle", pong.rightPaddle);
    text.add("beatPending", demo.beatPending);
    text.add("cameraPosition", demo.cameraPosition).add("cameraAngle", demo.cameraAngle);
    text.add("lastOrbitTime", demo.lastOrbitTime);
    text.add("physicsDebugOutput", demo.physicsDebugOutput);
    text.add("treblePulse", demo.treblePulse);
    text.add("reflectedTreblePulse", demo.reflectedTreblePulse);
    return text.lines();
}

std::vector<std::string> describeCubeDemo(const CubeDemo& demo) {
    StateText text;
    addPieces(text, demo);
    std::vector<std::string> lines = text.lines();
    for (const std::string& line : describeFlagsAndClocks(demo)) lines.push_back(line);
    return lines;
}

// The lines of `after` that differ from `before`, for the failure message.
std::string differences(const std::vector<std::string>& before,
                        const std::vector<std::string>& after) {
    std::ostringstream out;
    if (before.size() != after.size())
        out << before.size() << " lines became " << after.size() << "\n";
    for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        if (before[i] != after[i]) out << before[i] << "  ->  " << after[i] << "\n";
    return out.str();
}

// ---- A run of the demo ------------------------------------------------------------------
long ticksRun = 0;
double tickClock() {
    return ticksRun * 0.016;
}

// Names in describeFlagsAndClocks() whose value has differed from `start` at some tick.
class MovedVariables {
  public:
    explicit MovedVariables(std::vector<std::string> start) : start_(std::move(start)) {}
    void look(const CubeDemo& demo) {
        const std::vector<std::string> now = describeFlagsAndClocks(demo);
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] != start_[i]) moved_.insert(nameOf(start_[i]));
    }
    std::set<std::string> unmoved() const {
        std::set<std::string> names;
        for (const std::string& line : start_)
            if (moved_.count(nameOf(line)) == 0) names.insert(nameOf(line));
        return names;
    }

  private:
    static std::string nameOf(const std::string& line) { return line.substr(0, line.find(" = ")); }
    std::vector<std::string> start_;
    std::set<std::string> moved_;
};

void tick(CubeDemo& demo, int count, const AudioFrame& music, MovedVariables& moved) {
    for (int i = 0; i < count; ++i) {
        ++ticksRun;
        advanceCubeDemo(demo, music);
        moved.look(demo);
    }
}

AudioFrame musicOf(float bass, float treble, bool beat = false) {
    AudioFrame frame;
    frame.bass = bass;
    frame.treble = treble;
    frame.beatHeard = beat;
    return frame;
}

// Through a whole cycle into a served game of Pong with music, then a key turn, a queued one,
// a forced earthquake and restoration, a beat Pong has not used yet, and key B's flag.
void runTheDemo(CubeDemo& demo, MovedVariables& moved) {
    std::srand(7);
    startAutomaticShuffle(demo);
    for (int i = 0; i < 6000 && !demo.pong.startedByCycle; ++i) tick(demo, 1, {}, moved);
    ASSERT_TRUE(demo.pong.on);
    resetPongBall(demo);               // what SPACE does
    for (float bass : {0.7f, 0.2f}) {  // the low paddle lets the ball through on its side
        tick(demo, 1000, musicOf(bass, 0.9f - bass), moved);
    }
    startLayerRotation(demo, 0, 1, true);
    startLayerRotation(demo, 1, 0, false);
    moved.look(demo);
    startEarthquake(demo);
    tick(demo, 1, {}, moved);
    startRestorationPhase(demo);
    tick(demo, 70, {}, moved);
    tick(demo, 1, musicOf(0.0f, 0.0f, true), moved);  // heard while Pong waits for the flight
    demo.physicsDebugOutput = true;
    moved.look(demo);
}

// The phase switch's start after a run that moved every field: what a fresh CubeDemo holds.
TEST(CubeDemoState, StartAfterARunOfTheDemoIsAFreshCubeDemo) {
    double (*savedClock)() = demoClock;
    demoClock = tickClock;
    CubeDemo demo;
    MovedVariables moved(describeFlagsAndClocks(demo));
    testing::internal::CaptureStdout();
    runTheDemo(demo, moved);
    startCubeDemo(demo);
    const std::string output = testing::internal::GetCapturedStdout();
    demoClock = savedClock;

    EXPECT_EQ(moved.unmoved(), std::set<std::string>{}) << "the run should move every field";
    EXPECT_EQ(differences(describeCubeDemo(CubeDemo{}), describeCubeDemo(demo)), "");
    EXPECT_NE(output.find("Debug: Created 26 cubes\n"), std::string::npos);
    ASSERT_EQ(demo.pieces.size(), 26u);
}

}  // namespace
