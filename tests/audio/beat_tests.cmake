# SPDX-License-Identifier: GPL-3.0-or-later
# The beat map, its cursor and the live tracker; drum patterns for these and the program tests.
add_library(drum_pattern_fixtures STATIC drum_patterns.cpp)
target_link_libraries(drum_pattern_fixtures PUBLIC audio_test_fixtures)

tavorine_add_test(beat_map_tests
  SOURCES beat_map_test.cpp
  LIBS tavorine_audio drum_pattern_fixtures
  LABELS audio threads)

# Beat figures (not a test): see the comment at the top of beat_bench.cpp.
add_executable(beat_bench beat_bench.cpp)
target_link_libraries(beat_bench PRIVATE tavorine_audio drum_pattern_fixtures GTest::gtest)
target_compile_definitions(beat_bench PRIVATE TAVORINE_BUILD_DIR="${CMAKE_BINARY_DIR}")
# Its costs and music table read the bundled track.
add_dependencies(beat_bench velquor_track)

# The beat predictor on made-up detections: no audio.
tavorine_add_test(beat_predictor_tests
  SOURCES beat_predictor_test.cpp
  LIBS tavorine_audio
  LABELS audio)

# The tracker's beats on a played file: the analysis and playback threads, so also under TSan.
tavorine_add_test(live_beats_tests
  SOURCES live_beats_test.cpp
  LIBS tavorine_audio drum_pattern_fixtures
  LABELS audio threads)
