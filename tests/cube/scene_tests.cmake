# Cube scene: model, turns, cycle and twins without a window; shaders and frames under X;
# the real program across the phase switch.
tavorine_add_test(cube_scene_tests
  SOURCES layer_turns_test.cpp cycle_test.cpp cube_model_test.cpp cube_math_test.cpp
  LIBS tavorine_cube
  LABELS cube)

tavorine_add_test(cube_render_tests
  SOURCES cube_render_test.cpp scene_gl.cpp
  LIBS tavorine_cube
  LABELS cube gl)
