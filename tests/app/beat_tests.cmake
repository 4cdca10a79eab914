# SPDX-License-Identifier: GPL-3.0-or-later
# --analyze through the real program: no window, no sound device.
tavorine_add_test(beat_export_tests
  SOURCES beat_export_test.cpp analyze_output_test.cpp
  LIBS drum_pattern_fixtures
  LABELS app)
add_dependencies(beat_export_tests tavorine)
# Not a test: when the beats of each source are heard (see the top of live_beat_bench.cpp).
add_executable(live_beat_bench live_beat_bench.cpp)
target_link_libraries(live_beat_bench PRIVATE tavorine_audio drum_pattern_fixtures
  tavorine_test_support)
target_include_directories(live_beat_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(live_beat_bench PRIVATE TAVORINE_BINARY="$<TARGET_FILE:tavorine>")
add_dependencies(live_beat_bench tavorine)
