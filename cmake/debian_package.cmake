# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` in a build folder makes tavorine_<version>_<arch>.deb: what `cmake --install`
# lays down, under /usr. The dependencies come from the program's shared libraries
# (dpkg-shlibdeps), so they follow whatever versions the build machine links against.
set(TAVORINE_PACKAGE_MAINTAINER "Tavorine developers <maintainers@tavorine.invalid>"
  CACHE STRING "Name and address in the Debian package's Maintainer field and changelog")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavorine)
set(CPACK_PACKAGE_VENDOR "Tavorine developers")
set(CPACK_PACKAGE_CONTACT "${TAVORINE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music-reactive OpenGL demo with a pixel grid and a cube")
# Lines as they appear in the package: Debian tools show them unwrapped.
set(CPACK_PACKAGE_DESCRIPTION "\
Tavorine decodes a music file (MP3, WAV, FLAC, Ogg Vorbis or Opus), plays it
in an endless loop and listens to it while it plays: spectrum, five frequency
bands, energy, beats and tempo. A grid of 320 x 200 coloured squares follows
the music, then a self-solving cube over a mirror floor that turns into a game
of Pong.

It can also follow live sound from a capture device, run in a window, and
render the whole demo to a video file without a display.")
# Stripped, as Debian ships programs; the build folder keeps the debugging symbols.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
