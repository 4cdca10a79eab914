# Grid effects: simulations without a window, then their GL objects under Xvfb.
tavorine_add_test(effects_tests
  SOURCES game_of_life_test.cpp layers_test.cpp snow_test.cpp maze_test.cpp
  LIBS tavorine_visualizer
  LABELS visualizer)
tavorine_add_test(effects_gl_tests
  SOURCES effects_gl_test.cpp
  LIBS tavorine_visualizer
  LABELS visualizer)
