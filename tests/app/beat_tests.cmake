# SPDX-License-Identifier: GPL-3.0-or-later
# --analyze through the real program: no window, no sound device.
tavorine_add_test(beat_export_tests
  SOURCES beat_export_test.cpp analyze_output_test.cpp
  LIBS drum_pattern_fixtures
  LABELS app)
add_dependencies(beat_export_tests tavorine)
