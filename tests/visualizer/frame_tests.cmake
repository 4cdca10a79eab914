# SPDX-License-Identifier: GPL-3.0-or-later
# The grid's shader formulas, frame, audio modulation and beat reaction.
tavorine_add_test(grid_math_tests
  SOURCES grid_math_test.cpp audio_modulation_test.cpp frame_timing_test.cpp
  LIBS tavorine_visualizer
  LABELS visualizer)
tavorine_add_test(grid_frame_tests
  SOURCES grid_shader_test.cpp grid_frame_test.cpp grid_screenshot_test.cpp
  LIBS tavorine_visualizer
  LABELS visualizer program)
add_dependencies(grid_frame_tests tavorine velquor_track)
# The batched frame against the literal per-pixel frame.
tavorine_add_test(grid_guard_tests
  SOURCES grid_guard_test.cpp literal_grid_frame.cpp
  LIBS tavorine_visualizer
  LABELS visualizer)
# Not a test: literal and batched frames alternating, per-frame costs (run under Xvfb).
add_executable(grid_frame_bench grid_frame_bench.cpp literal_grid_frame.cpp)
target_link_libraries(grid_frame_bench PRIVATE tavorine_visualizer tavorine_test_support)
# Releases the whole grid: a process of its own.
tavorine_add_test(grid_release_tests
  SOURCES grid_release_test.cpp
  LIBS tavorine_visualizer
  LABELS visualizer)
