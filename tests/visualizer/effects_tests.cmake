# SPDX-License-Identifier: GPL-3.0-or-later
# Grid effects: simulations without a window, then their GL objects under Xvfb.
tavorine_add_test(effects_tests
  SOURCES game_of_life_test.cpp layers_test.cpp snow_test.cpp maze_test.cpp
  LIBS tavorine_visualizer
  LABELS visualizer)
tavorine_add_test(effects_gl_tests
  SOURCES effects_gl_test.cpp
  LIBS tavorine_visualizer
  LABELS visualizer)
# Not a test: prints per-frame costs of the effects (run under Xvfb).
add_executable(effects_benchmark effects_benchmark.cpp)
target_link_libraries(effects_benchmark PRIVATE tavorine_visualizer tavorine_test_support)
