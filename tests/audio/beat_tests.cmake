# SPDX-License-Identifier: GPL-3.0-or-later
# The beat map, its cursor and the live tracker; drum patterns for these and the program tests.
add_library(drum_pattern_fixtures STATIC drum_patterns.cpp)
target_link_libraries(drum_pattern_fixtures PUBLIC audio_test_fixtures)

tavorine_add_test(beat_map_tests
  SOURCES beat_map_test.cpp
  LIBS tavorine_audio drum_pattern_fixtures
  LABELS audio threads)
