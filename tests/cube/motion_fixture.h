// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the motion tests: loose pieces on a fresh demo.
#pragma once

#include <glm/glm.hpp>

#include "tests/cube/scene_fixture.h"

// One loose piece with its home at `home`, in place of the demo's 26.
inline CubePiece& placeSinglePiece(CubeDemo& demo, const glm::vec3& position,
                                  const glm::vec3& home = glm::vec3(0.0f)) {
    demo.pieces.assign(1, CubePiece{});
    demo.pieces[0].position = position;
    demo.homes = {{home, 1, 1, 1}};
    return demo.pieces[0];
}
