# SPDX-License-Identifier: GPL-3.0-or-later
# Render mode: the real program writing videos with no display, probed with ffprobe/ffmpeg,
# and an offscreen frame held against the window's frame for the same tick.
tavorine_add_test(render_tests
  SOURCES render_test.cpp render_matches_live_test.cpp render_safety_test.cpp
  LIBS tavorine_app audio_test_fixtures
  LABELS app render)
add_dependencies(render_tests tavorine)
# Over 4 000 frames: on a shared machine this takes longer than the suite's usual bound.
add_executable(render_switch_tests render_switch_test.cpp)
target_link_libraries(render_switch_tests PRIVATE audio_test_fixtures tavorine_test_support
  GTest::gtest_main)
target_compile_definitions(render_switch_tests PRIVATE TAVORINE_BINARY="$<TARGET_FILE:tavorine>")
add_dependencies(render_switch_tests tavorine)
add_test(NAME render_switch_tests COMMAND render_switch_tests)
set_tests_properties(render_switch_tests PROPERTIES LABELS "app,render" TIMEOUT 1200)
# The engine's analysis and samples in step with the render's ticks: no GL, no threads.
tavorine_add_test(offline_audio_tests
  SOURCES offline_audio_test.cpp
  LIBS tavorine_app audio_test_fixtures
  LABELS app)
# Not a test: render-mode frames per second with and without encoding (needs no display).
add_executable(render_bench render_bench.cpp)
target_link_libraries(render_bench PRIVATE tavorine_app)
target_compile_definitions(render_bench PRIVATE TAVORINE_BUILD_DIR="${CMAKE_BINARY_DIR}")
# Not a test: how much the rendered picture changes just after the music's beats.
add_executable(beat_visibility_bench beat_visibility_bench.cpp)
target_link_libraries(beat_visibility_bench PRIVATE drum_pattern_fixtures)
target_compile_definitions(beat_visibility_bench PRIVATE TAVORINE_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(beat_visibility_bench tavorine velquor_synth)
# Frame rates, later starts and portrait framing: frame instants and the tick pacer without
# GL, then the real program's videos.
tavorine_add_test(frame_pacing_tests
  SOURCES frame_pacing_test.cpp
  LIBS tavorine_app
  LABELS app)
tavorine_add_test(render_timing_tests
  SOURCES render_timing_test.cpp
  LIBS tavorine_app audio_test_fixtures
  LABELS app render)
add_dependencies(render_timing_tests tavorine)
# Render farms: segments run by GNU parallel and joined, refusals, Ctrl+C in a join; the
# segment ranges and records without GL.
tavorine_add_test(render_farm_tests
  SOURCES render_farm_test.cpp
  LIBS tavorine_app audio_test_fixtures
  LABELS app render
  PROPERTIES TIMEOUT 1800)
add_dependencies(render_farm_tests tavorine)
tavorine_add_test(segment_plan_tests
  SOURCES segment_plan_test.cpp
  LIBS tavorine_app
  LABELS app)
# docs/render-farm.md: the Kubernetes Jobs' shape and the recipes' command lines.
tavorine_add_test(render_farm_page_tests
  SOURCES render_farm_doc_test.cpp
  LABELS app)
