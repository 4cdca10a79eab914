// SPDX-License-Identifier: GPL-3.0-or-later
// A tick leaves the same state whether a frame is drawn after it or not: the grid from the
// settle time on (snow, life, layers, effects, the maze walk) and the cube demo after the
// switch, each run in a child of its own and compared as text.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "app/bridge/audio_bridge.h"
#include "app/phase.h"
#include "common/globals.h"
#include "tests/support/gl_context.h"
#include "visualizer/effects/effects.h"
#include "visualizer/visualizer.h"

namespace {

constexpr int kWidth = 160, kHeight = 100;
constexpr int kUndrawnTicks = 1330;  // 21.28 s: from 12 s on everything but the maze steps
constexpr int kGridTicks = 150;      // to 23.68 s, the maze walking from 22 s
constexpr int kCubeTicks = 200;

std::string text;  // the state, appended to as it is described

void add(const char* name, double value) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %a\n", name, value);
    text += line;
}

// FNV-1a over values, for the large arrays.
struct Digest {
    unsigned long long hash = 1469598103934665603ull;
    void take(double value) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (size_t i = 0; i < sizeof value; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
};

void describeGrid() {
    const GridState& grid = *gridPhaseState();
    add("grid clock", grid.time);
    for (const SnowParticle& p : grid.snowParticles) {
        add("flake", p.x + 1e3 * p.y + 1e6 * p.z);
        add("flake spin", p.spin + 1e3 * p.size + 1e6 * p.speed);
        add("flake landed", p.landed + 10 * p.effectType + 100 * p.landTime);
    }
    for (const SnowflakeEffect& e : grid.snowflakeEffects) {
        add("effect", e.position.x + 1e3 * e.position.y + 1e6 * e.radius);
        add("effect blend", e.blend + 1e3 * e.startTime + 1e6 * e.effectType);
    }
    Digest life, layers, maze;
    for (bool alive : grid.gameOfLifeState) life.take(alive);
    for (const LayerPixel& p : grid.layerPixels) layers.take(p.height + 1e3 * p.updateTime);
    for (const MazeCell& c : grid.mazeGrid)
        maze.take(c.visited + 2 * c.active + 4 * c.walls[0] + 8 * c.walls[1] + 16 * c.walls[2] +
                  32 * c.walls[3]);
    add("life", static_cast<double>(life.hash % 1000000007ull));
    add("layers", static_cast<double>(layers.hash % 1000000007ull));
    add("maze", static_cast<double>(maze.hash % 1000000007ull));
    add("rand", std::rand());
    std::mt19937 rng = grid.rng;  // a copy: describing changes nothing
    add("grid rng", rng());
}

void describeCube() {
    const CubeDemo& demo = runningCubeDemo();
    add("clock", demo.clock);
    for (const CubePiece& p : demo.pieces) {
        add("piece", p.position.x + 1e3 * p.position.y + 1e6 * p.position.z);
        add("piece turn", p.rotationAngle + 1e3 * p.orientation[0][0] + 1e6 * p.orientation[1][2]);
    }
    add("stage", static_cast<double>(demo.stage));
    add("shuffleMovesLeft", demo.shuffleMovesLeft);
    const glm::vec3& camera = demo.cameraPosition;
    add("cameraPosition", camera.x + 1e3 * camera.y + 1e6 * camera.z);
    add("treblePulse", demo.treblePulse + 1e3 * demo.reflectedTreblePulse);
}

void tickPhase(bool drawn) {
    if (!currentPhase->tick()) std::_Exit(5);
    if (drawn && !currentPhase->draw(kWidth, kHeight)) std::_Exit(6);
}

// The child: the same seed and ticks, frames drawn after each tick or after none.
void runPhases(bool drawn, int out) {
    ensureGlContext(kWidth, kHeight);
    std::FILE* chatter = std::freopen("/dev/null", "w", stdout);
    if (!chatter) std::_Exit(3);
    static long ticks = 0;
    demoClock = [] { return ticks * TICK_SECONDS; };
    seedRandomSources(5);
    if (!initShaders()) std::_Exit(4);
    setUpGridPhase(kWidth, kHeight);
    for (; ticks < kUndrawnTicks; ++ticks) tickPhase(false);
    for (int tick = 0; tick < kGridTicks; ++tick, ++ticks) tickPhase(drawn);
    describeGrid();
    if (!switchToCubeDemo()) std::_Exit(7);
    for (int tick = 0; tick < kCubeTicks; ++tick, ++ticks) {
        AudioAnalysis::AudioFeatures features;  // the pulse changes every tick
        features.bands.treble = (tick % 7) / 7.0f;
        on_audio_event(features, 0.0);
        tickPhase(drawn);
    }
    describeCube();
    if (write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(8);
    std::_Exit(0);
}

std::string stateAfterTicks(bool drawn) {
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        runPhases(drawn, channel[1]);
    }
    close(channel[1]);
    std::string state;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) state.append(buffer, n);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return state;
}

TEST(TickWithoutDraw, LeavesTheSameStateAsATickWithADraw) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const std::string drawn = stateAfterTicks(true);
    const std::string undrawn = stateAfterTicks(false);
    ASSERT_NE(drawn.find("treblePulse"), std::string::npos) << drawn;
    EXPECT_EQ(drawn, undrawn);
}

}  // namespace
