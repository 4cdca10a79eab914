# SPDX-License-Identifier: GPL-3.0-or-later
# Earthquake, restoration, Pong and the cube keys; the window-free ones first.
tavorine_add_test(cube_motion_tests
  SOURCES earthquake_test.cpp restoration_test.cpp pong_test.cpp motion_cycle_test.cpp
  LIBS tavorine_cube
  LABELS cube)
tavorine_add_test(cube_controls_tests
  SOURCES controls_test.cpp pong_draw_test.cpp
  LIBS tavorine_cube
  LABELS cube gl)
tavorine_add_test(cube_motion_program_tests
  SOURCES motion_program_test.cpp
  LIBS tavorine_cube
  LABELS cube program)
add_dependencies(cube_motion_program_tests tavorine velquor_track)
