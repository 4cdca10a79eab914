// The bridge between the audio engine and the pictures, and the first phase's keys.
#pragma once

#include <string>

// Creates, configures and loads the one player; true when a player exists and the file
// (if any) loaded. Prints its own messages.
bool initAudio(const std::string& path);

// Prints "Starting audio playback..." and starts the player when a file is loaded.
void startAudioPlayback();

// True while a player exists and its is_playing flag is set (paused counts as playing).
bool audioIsPlaying();

// Main thread, once per tick: applies the beats the analysis thread handed over.
void deliverPendingBeats();

// Exit handler and second-path shutdown: stops and destroys the player if one is alive.
void cleanupAudio();

// First-phase keyboard callback: Escape, space, h, i, r, s.
void keyboard(unsigned char key, int x, int y);
