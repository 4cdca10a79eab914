// SPDX-License-Identifier: GPL-3.0-or-later
// Not a test: how much the picture answers the beats. The real program renders 20 s of the
// first phase (from 14 s, 320 x 200, 60 fps, a fixed seed) of music with known beats; each
// frame's change is the mean of its three most-changed 20 x 20 tiles against the frame
// before. The ratio is the change on the frames just after a beat (the best of lags 0..+3,
// averaged over the beats) over the change away from beats (the median at lags -10..-5 and
// +5..+10). Nothing locked to the beats gives about 1.
//
// Pieces: two drum patterns, a groove with loud open hats between its kicks and the bundled
// track's score.
// usage: beat_visibility_bench [program = the build's tavorine] [beat source ...]
//        (sources default to auto and energy)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/audio/drum_patterns.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"

namespace {

constexpr int kWidth = 320, kHeight = 200, kTile = 20;
constexpr double kStart = 14.0, kSeconds = 20.0, kFps = 60.0;
constexpr int kBestLagAfter = 3, kQuietLagFrom = 5, kQuietLagTo = 10;
constexpr int kChangedTiles = 3;

struct Piece {
    std::string name;
    std::string path;
    std::vector<double> beats;  // seconds into the track, where a listener taps
    double length = 0.0;        // seconds: the music loops after it
};

// The bundled track's own score, written as a WAV so no encoder delay moves its beats:
// four beats a bar at 125 BPM from 0 s, none in bars 24..27 (the breakdown).
Piece composedPiece() {
    Piece piece;
    piece.name = "velquor (125 BPM)";
    piece.path =
        makeFixture("velquor.wav", "'" TAVORINE_BUILD_DIR "/tools/velquor_synth' \"$OUT\"");
    const double beat = 60.0 / 125.0;
    for (int bar = 0; bar < 39; ++bar) {
        if (bar >= 24 && bar < 28) continue;
        for (int b = 0; b < 4; ++b) piece.beats.push_back((bar * 4 + b) * beat);
    }
    piece.length = 39 * 4 * beat + 1.0;
    return piece;
}

Piece drumPiece(const std::string& name) {
    const DrumPattern pattern = drumPattern(name);
    Piece piece{name + " (" + std::to_string(static_cast<int>(pattern.bpm)) + " BPM)", pattern.path,
                pattern.beats, 0.0};
    int code = 0;
    piece.length = std::strtod(
        shellOutput("soxi -D '" + pattern.path + "' 2>/dev/null", &code).c_str(), nullptr);
    return piece;
}

// A groove from the drum table whose loud open hats sit between the kicks: the beats' phase
// shows whether the map puts them on the drums.
Piece takePiece(const std::string& groove, double bpm, uint32_t seed) {
    const DrumTake take = drumTake(groove, bpm, seed);
    const std::string name = groove + "_" + std::to_string(static_cast<int>(bpm));
    const std::string raw =
        writeFixture(name + ".f32", std::string(reinterpret_cast<const char*>(take.samples.data()),
                                                take.samples.size() * sizeof(float)));
    Piece piece;
    piece.name = groove + " (" + std::to_string(static_cast<int>(bpm)) + " BPM)";
    piece.path =
        makeFixture(name + ".wav", "sox -t f32 -r 44100 -c 1 '" + raw + "' -b 16 \"$OUT\"");
    piece.beats = take.beats;
    piece.length = static_cast<double>(take.samples.size()) / 44100.0;
    return piece;
}

// Each frame's change against the one before (0 for the first): the mean absolute RGB
// difference of its most-changed tiles.
std::vector<double> frameChanges(const std::string& video) {
    const std::string command =
        "ffmpeg -v error -i '" + video + "' -map 0:v -f rawvideo -pix_fmt rgb24 -";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::vector<double> changes;
    if (!pipe) return changes;
    const size_t frameBytes = static_cast<size_t>(kWidth) * kHeight * 3;
    std::vector<uint8_t> previous(frameBytes), frame(frameBytes);
    const int across = kWidth / kTile, down = kHeight / kTile;
    bool first = true;
    while (std::fread(frame.data(), 1, frameBytes, pipe) == frameBytes) {
        std::vector<double> tiles(static_cast<size_t>(across * down), 0.0);
        if (!first) {
            for (size_t i = 0; i < frameBytes; ++i) {
                const size_t pixel = i / 3;
                const size_t tile = (pixel / kWidth / kTile) * across + (pixel % kWidth) / kTile;
                tiles[tile] += std::abs(int(frame[i]) - int(previous[i]));
            }
        }
        std::partial_sort(tiles.begin(), tiles.begin() + kChangedTiles, tiles.end(),
                          [](double a, double b) { return a > b; });
        double sum = 0.0;
        for (int t = 0; t < kChangedTiles; ++t) sum += tiles[t];
        changes.push_back(sum / (kChangedTiles * kTile * kTile * 3));
        previous.swap(frame);
        first = false;
    }
    pclose(pipe);
    return changes;
}

struct Visibility {
    double ratio = 0.0, onBeat = 0.0, away = 0.0;
    int bestLag = 0, beats = 0;
};

Visibility visibility(const std::vector<double>& changes, const Piece& piece) {
    // The beats the render covers, the music looping at its length.
    std::vector<long> frames;
    for (int loop = 0; loop * piece.length < kStart + kSeconds; ++loop) {
        for (double t : piece.beats) {
            const double at = t + loop * piece.length;
            const long frame = static_cast<long>(std::ceil((at - kStart) * kFps - 1e-6));
            if (frame - kQuietLagTo >= 1 &&
                frame + kQuietLagTo < static_cast<long>(changes.size())) {
                frames.push_back(frame);
            }
        }
    }
    Visibility v;
    v.beats = static_cast<int>(frames.size());
    if (frames.empty()) return v;
    for (int lag = 0; lag <= kBestLagAfter; ++lag) {
        double sum = 0.0;
        for (long f : frames) sum += changes[f + lag];
        if (sum / frames.size() > v.onBeat) {
            v.onBeat = sum / frames.size();
            v.bestLag = lag;
        }
    }
    std::vector<double> away;
    for (long f : frames) {
        for (int lag = kQuietLagFrom; lag <= kQuietLagTo; ++lag) {
            away.push_back(changes[f - lag]);
            away.push_back(changes[f + lag]);
        }
    }
    std::nth_element(away.begin(), away.begin() + away.size() / 2, away.end());
    v.away = away[away.size() / 2];
    v.ratio = v.away > 0.0 ? v.onBeat / v.away : 0.0;
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : TAVORINE_BUILD_DIR "/tavorine";
    std::vector<std::string> sources;
    for (int i = 2; i < argc; ++i) sources.push_back(argv[i]);
    if (sources.empty()) sources = {"auto", "energy"};

    const std::vector<Piece> pieces = {drumPiece("four_on_the_floor"), drumPiece("backbeat_rock"),
                                       takePiece("offbeat_open_hats", 100.0, 7), composedPiece()};
    std::printf("%s: %g s from %g s at %dx%d, %g fps\n", program.c_str(), kSeconds, kStart, kWidth,
                kHeight, kFps);
    std::printf("%-26s %-7s %6s %7s %8s %8s %4s\n", "piece", "beats", "count", "ratio", "on beat",
                "away", "lag");
    const std::string video = fixtureDirectory() + "/visibility.mkv";
    for (const Piece& piece : pieces) {
        for (const std::string& source : sources) {
            const ProcessResult render =
                runProcess({program, "--render", video, "-y", "--size", "320x200", "--start", "14",
                            "--seconds", "20", "--crf", "0", "--seed", "7", "--beats", source, "-q",
                            piece.path},
                           600.0, {{}, {"DISPLAY"}, ""});
            if (render.exitCode != 0) {
                std::printf("%-26s %-7s render failed (%d): %s\n", piece.name.c_str(),
                            source.c_str(), render.exitCode, render.output.c_str());
                continue;
            }
            const Visibility v = visibility(frameChanges(video), piece);
            std::printf("%-26s %-7s %6d %7.2f %8.2f %8.2f %4d\n", piece.name.c_str(),
                        source.c_str(), v.beats, v.ratio, v.onBeat, v.away, v.bestLag);
            std::fflush(stdout);
        }
    }
    return 0;
}
