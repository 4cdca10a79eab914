# SPDX-License-Identifier: GPL-3.0-or-later
# The audio engine's tests; fixtures are made at test time with sox and lame.
add_library(audio_test_fixtures STATIC mp3_fixtures.cpp)
target_link_libraries(audio_test_fixtures PUBLIC tavorine_test_support GTest::gtest)

tavorine_add_test(audio_decoding_tests
  SOURCES decoding_test.cpp formats_test.cpp edge_files_test.cpp
  LIBS tavorine_audio audio_test_fixtures
  LABELS audio)

tavorine_add_test(audio_analysis_tests
  SOURCES fft_test.cpp features_test.cpp beat_tempo_test.cpp events_test.cpp gain_stage_test.cpp
  LIBS tavorine_audio
  LABELS audio)

# Its own program: it answers the decoder library's length query in place of the library.
tavorine_add_test(audio_unknown_length_tests
  SOURCES unknown_length_test.cpp
  LIBS tavorine_audio audio_test_fixtures ${CMAKE_DL_LIBS}
  LABELS audio)

# Real playback threads; these also run under ThreadSanitizer.
tavorine_add_test(audio_playback_tests
  SOURCES playback_test.cpp analysis_loop_test.cpp
  LIBS tavorine_audio audio_test_fixtures
  LABELS audio threads)

# Benchmarks and measurements (not a test): see the comment at the top of audio_bench.cpp.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(audio_bench audio_bench.cpp)
  target_link_libraries(audio_bench PRIVATE tavorine_audio benchmark::benchmark)
endif()

# Live capture: the ring and the engine on SDL's disk driver, the delay the sound server
# reports; threads, so also under TSan.
tavorine_add_test(audio_capture_tests
  SOURCES sample_ring_test.cpp capture_test.cpp capture_latency_test.cpp
  LIBS tavorine_audio audio_test_fixtures
  LABELS audio threads)

# Live capture's latency and CPU (not a test): see the comment at the top of capture_bench.cpp.
add_executable(capture_bench capture_bench.cpp)
target_link_libraries(capture_bench PRIVATE tavorine_audio)
