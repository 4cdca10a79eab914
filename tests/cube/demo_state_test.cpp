// SPDX-License-Identifier: GPL-3.0-or-later
// The cube demo's one reset: after a run through shuffle, solve, earthquake, restoration and
// Pong every variable of cube/demo_state.h is back where the phase switch starts it.

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/audio_levels.h"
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

void addPieces(StateText& text) {
    text.add("pieces", int(cubes.size()));
    for (const CubeFace& p : cubes) {
        text.add("piece position", p.position).add("piece rotationAngle", p.rotationAngle);
        text.add("piece rotationAxis", p.rotationAxis);
        text.add("piece grid", glm::vec3(p.gridX, p.gridY, p.gridZ));
        text.add("piece isRotating", p.isRotating).add("piece clockwise", p.clockwise);
        text.add("piece orientation", p.orientation);
        text.add("piece startOrientation", p.startOrientation);
        text.add("piece velocity", p.velocity).add("piece angularVelocity", p.angularVelocity);
        text.add("piece onGround", p.onGround);
    }
    text.add("homes", int(originalPositions.size()));
    for (const OriginalPosition& home : originalPositions)
        text.add("home", home.position)
            .add("home grid", glm::vec3(home.gridX, home.gridY, home.gridZ));
}

// Everything but the pieces and their homes.
std::vector<std::string> describeFlagsAndClocks() {
    StateText text;
    text.add("isAnimating", isAnimating).add("queued turns", int(animationQueue.size()));
    text.add("cubeState", cubeState).add("shuffleMoves", int(shuffleMoves.size()));
    text.add("shuffleMovesLeft", shuffleMovesLeft).add("stateMachineDelay", stateMachineDelay);
    text.add("physicsActive", physicsActive).add("physicsStartTime", physicsStartTime);
    text.add("lastEarthquakeReportTime", lastEarthquakeReportTime);
    text.add("restorationPhase", restorationPhase)
        .add("restorationStartTime", restorationStartTime);
    text.add("lastRestorationReportTime", lastRestorationReportTime);
    text.add("pongMode", pongMode).add("pongStarted", pongStarted);
    text.add("showStartScreen", showStartScreen).add("pongBallVelocity", pongBallVelocity);
    text.add("leftScore", leftScore).add("rightScore", rightScore);
    text.add("leftPaddle", leftPaddle).add("rightPaddle", rightPaddle);
    text.add("cameraPos", cameraPos).add("cameraAngle", cameraAngle);
    text.add("lastOrbitTime", lastOrbitTime).add("debugPhysics", debugPhysics);
    text.add("treblePulse", treblePulse).add("reflectedTreblePulse", reflectedTreblePulse);
    text.add("globalTime", globalTime);
    return text.lines();
}

std::vector<std::string> describeCubeDemoState() {
    StateText text;
    addPieces(text);
    std::vector<std::string> lines = text.lines();
    for (const std::string& line : describeFlagsAndClocks()) lines.push_back(line);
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
    void look() {
        const std::vector<std::string> now = describeFlagsAndClocks();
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

void setMusic(float bass, float treble) {
    std::lock_guard<std::mutex> lock(audio_features_mutex);
    audio_bass_intensity = bass;
    audio_treble_intensity = treble;
}

void tick(int count, MovedVariables& moved) {
    for (int i = 0; i < count; ++i) {
        ++ticksRun;
        advanceCubeDemo();
        moved.look();
    }
}

// Through a whole cycle into a served game of Pong with music, then a key turn, a queued one,
// a forced earthquake and restoration, and key B's flag.
void runTheDemo(MovedVariables& moved) {
    std::srand(7);
    startAutomaticShuffle();
    for (int i = 0; i < 6000 && !pongStarted; ++i) tick(1, moved);
    ASSERT_TRUE(pongMode);
    resetPongBall();                   // what SPACE does
    for (float bass : {0.7f, 0.2f}) {  // the low paddle lets the ball through on its side
        setMusic(bass, 0.9f - bass);
        tick(1000, moved);
    }
    setMusic(0.0f, 0.0f);
    startLayerRotation(0, 1, true);
    startLayerRotation(1, 0, false);
    moved.look();
    startEarthquake();
    tick(1, moved);
    startRestorationPhase();
    tick(70, moved);
    debugPhysics = true;
    moved.look();
}

TEST(CubeDemoState, ResetReturnsEveryVariableToItsStartAfterARunOfTheDemo) {
    double (*savedClock)() = demoClock;
    demoClock = tickClock;
    resetCubeDemoState();
    const std::vector<std::string> start = describeCubeDemoState();
    MovedVariables moved(describeFlagsAndClocks());
    testing::internal::CaptureStdout();
    runTheDemo(moved);
    resetCubeDemoState();
    testing::internal::GetCapturedStdout();
    demoClock = savedClock;
    {
        std::lock_guard<std::mutex> lock(audio_features_mutex);
        audio_bass_intensity = audio_treble_intensity = 0.5f;
    }

    EXPECT_EQ(moved.unmoved(), std::set<std::string>{}) << "the run should move every variable";
    EXPECT_EQ(differences(start, describeCubeDemoState()), "");
}

// In a fresh process the variables hold their initialisers: what the phase switch finds.
TEST(CubeDemoStateDeathTest, ResetGivesWhatThePhaseSwitchStartsFrom) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh
    EXPECT_EXIT(
        {
            globalTime = 0.0f;  // the switch's own steps: the clock, then the pieces
            initCubes();
            const std::vector<std::string> start = describeCubeDemoState();
            resetCubeDemoState();
            const std::string changed = differences(start, describeCubeDemoState());
            std::fprintf(stderr, "%s", changed.c_str());
            std::exit(changed.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
