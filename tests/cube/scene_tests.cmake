# SPDX-License-Identifier: GPL-3.0-or-later
# Cube scene: model, turns, cycle and twins without a window; shaders and frames under X;
# the real program across the phase switch.
tavorine_add_test(cube_scene_tests
  SOURCES layer_turns_test.cpp cycle_test.cpp cube_model_test.cpp cube_math_test.cpp
    demo_state_test.cpp
  LIBS tavorine_cube
  LABELS cube)

tavorine_add_test(cube_render_tests
  SOURCES cube_render_test.cpp scene_gl.cpp
  LIBS tavorine_cube
  LABELS cube gl)

tavorine_add_test(cube_phase_test
  SOURCES cube_phase_test.cpp
  LABELS cube program)
add_dependencies(cube_phase_test tavorine velquor_track)

# Not a test: prints the median frame time of the cube scene (run under X by hand).
add_executable(cube_frame_bench cube_frame_bench.cpp scene_gl.cpp)
target_link_libraries(cube_frame_bench PRIVATE tavorine_cube tavorine_test_support)
target_compile_definitions(cube_frame_bench PRIVATE TAVORINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
