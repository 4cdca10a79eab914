# SPDX-License-Identifier: GPL-3.0-or-later
# The audio bridge and the first phase's keys, with a real player on SDL's disk driver.
tavorine_add_test(bridge_tests
  SOURCES bridge_test.cpp transport_keys_test.cpp
  LIBS tavorine_app audio_test_fixtures
  LABELS app threads program)
add_dependencies(bridge_tests tavorine)
