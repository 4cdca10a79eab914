# The grid's shader formulas, frame, audio modulation and beat reaction.
tavorine_add_test(grid_math_tests
  SOURCES grid_math_test.cpp audio_modulation_test.cpp
  LIBS tavorine_visualizer
  LABELS visualizer)
tavorine_add_test(grid_frame_tests
  SOURCES grid_shader_test.cpp grid_frame_test.cpp grid_screenshot_test.cpp
  LIBS tavorine_visualizer
  LABELS visualizer)
add_dependencies(grid_frame_tests tavorine velquor_track)
