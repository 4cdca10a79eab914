// SPDX-License-Identifier: GPL-3.0-or-later
// The bridge between the audio engine and the pictures, and the first phase's keys.
#pragma once

#include <memory>
#include <string>

#include "app/options/command_line.h"
#include "common/audio_frame.h"
#include "audio/mp3_player.h"

// ---- State ------------------------------------------------------------------
extern std::unique_ptr<AudioAnalysis::MP3Player> audio_player;  // the one player, or null
extern std::string current_mp3_file;  // path of the successfully loaded file, or empty

// The gain before the analysis for the players created from now on: --gain fixes it,
// --auto-gain (or --capture) makes it automatic, else there is none.
void setAnalysisGain(const CommandLine& commandLine);

// "off", "fixed" or "automatic".
const char* gainModeName(AudioAnalysis::GainMode mode);

// The beat source --beats chose.
AudioAnalysis::BeatSource beatSourceOf(const CommandLine& commandLine);

// Beat source and A/V offset for the players created from now on (--beats, --av-offset).
void setBeatOptions(AudioAnalysis::BeatSource source, double avOffsetMs);

// Keys [ and ] in either phase: the A/V offset 10 ms earlier or later, printed; false for any
// other key.
bool nudgeAvOffsetByKey(unsigned char key);

// Creates, configures and loads the one player; true when a player exists and the file
// (if any) loaded. Prints its own messages.
bool initAudio(const std::string& path);

// Creates and configures the one player and starts it on a live capture device (empty: the
// system's default input). False, after the engine's message, when no device can be opened.
bool initCapture(const std::string& device);

// True while the player analyses a capture device (lost or not) instead of a file.
bool audioIsCapturing();

// --list-devices: prints the playback and capture devices; returns the exit code.
int printAudioDevices();

// Prints "Starting audio playback..." and starts the player when a file is loaded.
void startAudioPlayback();

// True while a player exists and its is_playing flag is set (paused counts as playing).
bool audioIsPlaying();

// Main thread, once per tick: the newest levels, the beats handed over since the last call
// and whether any beat was heard since then, taken together under the bridge's lock. The
// pending beats and the heard latch start empty again.
AudioFrame takeAudioFrame();

// The newest levels, as the I key shows them; any thread.
struct AudioLevels {
    float tempo = 120.0f;                          // BPM
    float energy = 0.0f;                           // RMS of the newest analysis frame
    float bass = 0.0f, mid = 0.0f, treble = 0.0f;  // shares of the three bands, 0..1
};
AudioLevels readAudioLevels();

// Exit handler and second-path shutdown: stops and destroys the player if one is alive.
void cleanupAudio();

// Engine callbacks: continuous features (monitoring thread) and events (analysis or playback
// thread). Both only store under the bridge's lock; takeAudioFrame hands it over.
// on_audio_event receives the continuous features, not events: the name is the one the
// engine's callback list and the tests know it by.
void on_audio_event(const AudioAnalysis::AudioFeatures& features, double position);
void on_beat_detected(const AudioAnalysis::AudioEvent& event);

// The first phase's keys (app/bridge/transport_keys.cpp): Escape, space, h, i, r, s.
void transportKey(unsigned char key);
