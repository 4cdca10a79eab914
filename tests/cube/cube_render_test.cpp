// SPDX-License-Identifier: GPL-3.0-or-later
// The cube and floor programs under X: they link with every uniform active, the mesh is the
// agreed box, the GLSL agrees with the C++ twins pixel by pixel, and a frame shows the cube.

#include <gtest/gtest.h>
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <sys/stat.h>
#include <cstdio>

#include "cube/cube.h"
#include "cube/cube_math.h"
#include "cube/cube_model.h"
#include "cube/scene_objects.h"
#include "tests/cube/scene_gl.h"

namespace {

// Program handles come from the shared scene objects that buildCubeSceneOnce fills; after cleanup
// they read 0.
GLuint cubeProgram() {
    return cubeSceneObjects().cubeProgram.id;
}

GLuint floorProgram() {
    return cubeSceneObjects().floorProgram.id;
}

// glGetUniformLocation gives -1 for a name that is not an active uniform, which is what the link
// test checks with EXPECT_GE(..., 0).
GLint at(GLuint program, const std::string& name) {
    return glGetUniformLocation(program, name.c_str());
}

void setMat4(GLuint program, const char* name, const glm::mat4& m) {
    glUniformMatrix4fv(at(program, name), 1, GL_FALSE, glm::value_ptr(m));
}

// Always sets four lights, with names built as lights[i].position, .color and .intensity to match
// the shaders' array of structs.
void setLights(GLuint program, const SceneLights& lights) {
    glUniform1i(at(program, "numLights"), 4);
    for (int i = 0; i < 4; ++i) {
        const std::string prefix = "lights[" + std::to_string(i) + "].";
        glUniform3fv(at(program, prefix + "position"), 1, glm::value_ptr(lights[i].position));
        glUniform3fv(at(program, prefix + "color"), 1, glm::value_ptr(lights[i].color));
        glUniform1f(at(program, prefix + "intensity"), lights[i].intensity);
    }
}

// Face 0 of the mesh under the cube program, with identity view and projection.
void drawCubeFace(const glm::mat4& model, const glm::vec3& faceColor, float time,
                  const glm::vec3& viewPos, float audioIntensity, const glm::vec3& rubikCenter,
                  float morph) {
    // Depth, culling and blending are off, so the face's own shading alone decides each pixel it
    // covers.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Clears to transparent black, so uncovered pixels keep alpha 0; coveredColumns and the morph
    // pixel count rely on that.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const GLuint program = cubeProgram();
    glUseProgram(program);
    setMat4(program, "model", model);
    setMat4(program, "view", glm::mat4(1.0f));
    // With identity view and projection, model-space positions come out as NDC, which lets tests
    // predict pixel coordinates directly.
    setMat4(program, "projection", glm::mat4(1.0f));
    glUniform3fv(at(program, "faceColor"), 1, glm::value_ptr(faceColor));
    glUniform1f(at(program, "time"), time);
    glUniform3fv(at(program, "viewPos"), 1, glm::value_ptr(viewPos));
    glUniform1f(at(program, "audioIntensity"), audioIntensity);
    glUniform3fv(at(program, "rubikCenter"), 1, glm::value_ptr(rubikCenter));
    glUniform1f(at(program, "morphFactor"), morph);
    setLights(program, buildSceneLights(1.0f));
    glBindVertexArray(cubeSceneObjects().pieceMesh.vertexArray);
    // The first six indices are the two triangles of face 0, the +z face.
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

// Keeps the picture for a human look: <repo>/test-artifacts/<name>.
void savePpm(const RgbImage& image, const std::string& name) {
    const std::string dir = std::string(TAVORINE_SOURCE_DIR) + "/test-artifacts";
    mkdir(dir.c_str(), 0755);
    FILE* file = std::fopen((dir + "/" + name).c_str(), "wb");
    // If the file cannot be opened, nothing is saved and the test goes on.
    if (!file) return;
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    // Writes rows from the last to the first, flipping the image vertically, because PPM stores
    // its top row first.
    for (int y = image.height - 1; y >= 0; --y) std::fwrite(image.at(0, y), 3, image.width, file);
    std::fclose(file);
}

// Reads channel c of pixel (x, y) from tightly packed RGBA bytes, scaled to 0..1.
float channel(const std::vector<unsigned char>& rgba, int width, int x, int y, int c) {
    return rgba[(size_t(y) * width + x) * 4 + c] / 255.0f;
}

TEST(CubeShaders, BothProgramsLinkWithEveryUniformActive) {
    ASSERT_TRUE(buildCubeSceneOnce());
    ASSERT_NE(cubeProgram(), 0u);
    ASSERT_NE(floorProgram(), 0u);
    // Uniforms both programs must keep; the linker drops any uniform the shader code does not use,
    // and then its location would be -1.
    std::vector<std::string> shared = {"model", "view",      "projection",
                                       "time",  "numLights", "viewPos"};
    for (int i = 0; i < 4; ++i)
        for (const char* field : {"position", "color", "intensity"})
            shared.push_back("lights[" + std::to_string(i) + "]." + field);
    for (const std::string& name : shared) {
        EXPECT_GE(at(cubeProgram(), name), 0) << "cube " << name;
        EXPECT_GE(at(floorProgram(), name), 0) << "floor " << name;
    }
    for (const char* name : {"faceColor", "rubikCenter", "audioIntensity", "morphFactor"})
        EXPECT_GE(at(cubeProgram(), name), 0) << name;
    // Attribute locations are fixed at 0, 1 and 2, so the mesh vertex arrays can bind their
    // attributes by number.
    EXPECT_EQ(glGetAttribLocation(cubeProgram(), "aPos"), 0);
    EXPECT_EQ(glGetAttribLocation(cubeProgram(), "aNormal"), 1);
    EXPECT_EQ(glGetAttribLocation(floorProgram(), "aTexCoord"), 2);
}

TEST(CubeMesh, EachFaceLiesOnItsPlaneAndWindsOutwards) {
    ASSERT_TRUE(buildCubeSceneOnce());
    // 72 floats are 8 corners of 9 floats each; 36 indices are 6 faces × 2 triangles × 3.
    float vertices[72];
    uint32_t indices[36];
    glBindBuffer(GL_ARRAY_BUFFER, cubeSceneObjects().pieceMesh.vertexBuffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof vertices, vertices);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(
        cubeSceneObjects()
            .pieceMesh.vertexArray);  // the element buffer binding lives in the vertex array
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof indices, indices);
    glBindVertexArray(0);
    const glm::vec3 outward[6] = {{0, 0, 1},  {1, 0, 0}, {0, 0, -1},
                                  {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    // The first three of each corner's 9 floats are its position.
    auto corner = [&](uint32_t i) { return glm::make_vec3(vertices + i * 9); };
    for (int face = 0; face < 6; ++face) {
        for (int tri = 0; tri < 2; ++tri) {
            const uint32_t* t = indices + face * 6 + tri * 3;
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(glm::dot(corner(t[k]), outward[face]), 0.5f) << "face " << face;
            const glm::vec3 normal =
                glm::cross(corner(t[1]) - corner(t[0]), corner(t[2]) - corner(t[0]));
            // The cross product of the two edges points outward only if the triangle winds
            // counter-clockwise seen from outside, OpenGL's default front face.
            EXPECT_GT(glm::dot(normal, outward[face]), 0.0f) << "face " << face << " winding";
        }
    }
}

TEST(CubeShaders, FaceColoursMatchTheTwinPixelByPixel) {
    ASSERT_TRUE(buildCubeSceneOnce());
    struct Case {
        glm::vec3 faceColor;
        float time;
    };
    const Case cases[] = {{{1, 1, 1}, 0.0f},    {{1, 1, 1}, 1.0f},  {{0.2f, 0.2f, 0.2f}, 2.5f},
                          {{1, 0.5f, 0}, 3.7f}, {{0, 0, 1}, 4.25f}, {{0, 1, 0}, 10.9f}};
    // Scaling x and y by 2.2 stretches the ±0.5 face to ±1.1, past the NDC edges, so every sampled
    // pixel is covered.
    const glm::mat4 model = glm::scale(glm::mat4(1.0f), glm::vec3(2.2f, 2.2f, 1.0f));
    const glm::vec3 viewPos(0.3f, 0.4f, 4.0f);
    const SceneLights lights = buildSceneLights(1.0f);
    OffscreenTarget target(64, 64);
    for (const Case& c : cases) {
        // Audio intensity 0 and morph 0 leave the vertices undisplaced, so the twin can shade the
        // flat face.
        drawCubeFace(model, c.faceColor, c.time, viewPos, 0.0f, glm::vec3(0.0f), 0.0f);
        const std::vector<unsigned char> rgba = target.read();
        int mismatches = 0;
        // Samples every 6th pixel from 2 to 62 in both directions, 11 × 11 = 121 points per case.
        for (int py = 2; py < 64; py += 6) {
            for (int px = 2; px < 64; px += 6) {
                // Pixel centre to NDC, which here is also the world position: px = 2 gives 2.5/32
                // − 1 = −0.921875. z stays 0.5 because the model does not scale z, and the +z
                // normal is unchanged.
                const glm::vec3 p((px + 0.5f) / 32.0f - 1.0f, (py + 0.5f) / 32.0f - 1.0f, 0.5f);
                const glm::vec3 twin = glm::clamp(
                    shadeCubeFace(c.faceColor, p, {0, 0, 1}, viewPos, lights, c.time), 0.0f, 1.0f);
                for (int ch = 0; ch < 3; ++ch) {
                    // Allows 3/255 per channel for rounding between GPU and CPU arithmetic.
                    if (std::abs(channel(rgba, 64, px, py, ch) - twin[ch]) > 3.0f / 255.0f) {
                        ++mismatches;
                        ADD_FAILURE()
                            << "time " << c.time << " pixel " << px << "," << py << " channel "
                            << ch << ": " << channel(rgba, 64, px, py, ch) << " vs " << twin[ch];
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// Columns [first, last] where row y is drawn (alpha 1).
std::pair<int, int> coveredColumns(const std::vector<unsigned char>& rgba, int width, int y) {
    // Both stay -1 when no pixel of the row reaches alpha 128.
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x) {
        if (rgba[(size_t(y) * width + x) * 4 + 3] < 128) continue;
        if (first < 0) first = x;
        last = x;
    }
    return {first, last};
}

TEST(CubeShaders, TreblePushesVerticesAwayFromTheCubeCentre) {
    ASSERT_TRUE(buildCubeSceneOnce());
    struct Case {
        float audioIntensity;
        float left, right;  // expected face edges in NDC x
    };
    // rubikCenter 3 units left of the face's right edge: 0.1 * 0.8 * 3 = 0.24 further out.
    const glm::vec3 centre(-2.5f, 0.0f, 0.5f);
    // 400 pixels across map NDC x to pixel (x + 1) · 200; row 20 is the middle of the 40 rows.
    OffscreenTarget target(400, 40);
    // With 0.1, the right edge, 3 units from the centre, moves out to 0.74; the left edge, 2 units
    // away on the centre's side, is pushed 0.1 · 0.8 · 2 = 0.16 away from it, to −0.34.
    for (Case c : {Case{0.0f, -0.5f, 0.5f}, Case{0.1f, -0.34f, 0.74f}}) {
        drawCubeFace(glm::mat4(1.0f), {1, 1, 1}, 0.0f, {0, 0, 4}, c.audioIntensity, centre, 0.0f);
        const auto columns = coveredColumns(target.read(), 400, 20);
        EXPECT_NEAR(columns.first, (c.left + 1.0f) * 200.0f, 1.0f) << c.audioIntensity;
        // The last covered column plus one is the right edge: (0.74 + 1) · 200 = 348 pixels.
        EXPECT_NEAR(columns.second + 1, (c.right + 1.0f) * 200.0f, 1.0f) << c.audioIntensity;
    }
}

TEST(CubeShaders, MorphPathsSubdivideTowardsASphere) {
    ASSERT_TRUE(buildCubeSceneOnce());
    // Scaling by 1.6 makes the face span ±0.8 in NDC, 51.2 pixels per side on the 64-pixel target.
    const glm::mat4 model = glm::scale(glm::mat4(1.0f), glm::vec3(1.6f, 1.6f, 1.0f));
    OffscreenTarget target(64, 64);
    int covered[3] = {0, 0, 0};
    const float morphs[3] = {0.0f, 0.3f, 0.8f};
    for (int i = 0; i < 3; ++i) {
        drawCubeFace(model, {1, 1, 1}, 0.0f, {0, 0, 4}, 0.0f, glm::vec3(0.0f), morphs[i]);
        const std::vector<unsigned char> rgba = target.read();
        // Counts pixels with alpha above 128, i.e. those the face covers.
        for (size_t p = 3; p < rgba.size(); p += 4) covered[i] += rgba[p] > 128;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // 0.8 · 0.8 · 4096 ≈ 2621 pixels, give or take a rounded row or column along each of the
    // edges.
    EXPECT_NEAR(
        covered[0], 0.8 * 0.8 * 64 * 64,
        2 * 52 + 4);  // pixel rounding at the edges  // the pass-through draws the whole quad
    EXPECT_GT(covered[1], 0);
    EXPECT_LT(covered[1], covered[0]);  // pulled towards the radius-0.5 sphere
    EXPECT_GT(covered[2], 0);
    EXPECT_LT(covered[2], covered[0]);
}

TEST(MirrorFloor, AlphaAndColourMatchTheTwinSeenFromAbove) {
    ASSERT_TRUE(buildCubeSceneOnce());
    OffscreenTarget target(96, 96);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // Back-face culling is on, so the floor is drawn only if it winds towards the camera above it.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const glm::vec3 eye(0.0f, 10.0f, 0.0f);
    // The eye is 10 units above the origin looking straight down; up (0, 0, -1) makes window y run
    // along world -z.
    const glm::mat4 view = glm::lookAtRH(eye, glm::vec3(0.0f), glm::vec3(0, 0, -1));
    const float time = 3.3f;
    const GLuint program = floorProgram();
    glUseProgram(program);
    setMat4(program, "model", glm::mat4(1.0f));
    setMat4(program, "view", view);
    // The ±12 orthographic box matches the floor's span of 24 world units, so each of the 96
    // pixels covers 0.25 units.
    setMat4(program, "projection", glm::ortho(-12.0f, 12.0f, -12.0f, 12.0f, 1.0f, 20.0f));
    glUniform3fv(at(program, "viewPos"), 1, glm::value_ptr(eye));
    glUniform1f(at(program, "time"), time);
    const SceneLights lights = buildSceneLights(1.0f);
    setLights(program, lights);
    glBindVertexArray(cubeSceneObjects().floorMesh.vertexArray);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    const std::vector<unsigned char> rgba = target.read();
    // Window x runs along world x, window y along world -z, i.e. along the texture's v.
    EXPECT_NEAR(channel(rgba, 96, 48, 48, 3), 0.7f, 2.0f / 255.0f);
    // Byte 3 is the alpha of pixel (0, 0), a corner, which stays fully transparent.
    EXPECT_EQ(rgba[3], 0);  // corner
    for (int py = 3; py < 96; py += 9) {
        for (int px = 3; px < 96; px += 9) {
            const glm::vec2 uv((px + 0.5f) / 96.0f, (py + 0.5f) / 96.0f);
            // Pixel centre to world: px = 3 gives u = 3.5/96 and x = u · 24 − 12 ≈ −11.125; z runs
            // the other way, 12 − v · 24.
            const glm::vec3 world(uv.x * 24.0f - 12.0f, 0.0f, 12.0f - uv.y * 24.0f);
            const glm::vec4 twin =
                glm::clamp(shadeFloorFragment(uv, world, eye, lights, time), 0.0f, 1.0f);
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_NEAR(channel(rgba, 96, px, py, ch), twin[ch], 3.0f / 255.0f)
                    << px << "," << py << " channel " << ch;
        }
    }
}

TEST(CubeScene, AFrameShowsTheLitCubeAboveTheFloorOnTheClearColour) {
    ASSERT_TRUE(buildCubeSceneOnce());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const int width = glutGet(GLUT_WINDOW_WIDTH), height = glutGet(GLUT_WINDOW_HEIGHT);
    glViewport(0, 0, width, height);
    // 0.1, 0.1, 0.15 come back as bytes near 25, 25 and 38, the values the counts below look for.
    glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
    CubeDemo demo;
    demo.clock = 0.5f;
    demo.cameraPosition = orbitCameraPosition(0.7f, 2.0f);
    const glm::vec3& cameraPos = demo.cameraPosition;
    renderCubeScene(demo, width, height);
    float time = 0.0f;
    // Reads back the time uniform the frame left in the cube program; it must equal the demo's
    // clock of 0.5.
    glGetUniformfv(cubeProgram(), at(cubeProgram(), "time"), &time);
    EXPECT_EQ(time, 0.5f) << "the cube's own clock drives the shaders";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const RgbImage image = readFramebuffer(width, height);
    savePpm(image, "cube_frame.ppm");
    glm::mat4 projection;  // the frame's own, as the cube program got it
    glGetUniformfv(cubeProgram(), at(cubeProgram(), "projection"), glm::value_ptr(projection));
    // Rebuilt from the camera position, looking at the origin with the orbit's up vector.
    const glm::mat4 view = glm::lookAtRH(cameraPos, glm::vec3(0.0f), orbitUpVector(cameraPos));
    // World to clip, divided by w for NDC, then scaled to pixels: NDC (0, 0) lands at (width/2,
    // height/2).
    auto pixelOf = [&](const glm::vec3& world) {
        const glm::vec4 clip = projection * view * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return glm::ivec2((ndc + 1.0f) * 0.5f * glm::vec2(width, height));
    };
    // The cube is centred at (0, 2, 0); the loop scans the 61 × 61 pixels around its image.
    const glm::ivec2 cube = pixelOf({0.0f, 2.0f, 0.0f});
    int lit = 0, background = 0;
    for (int y = cube.y - 30; y <= cube.y + 30; ++y) {
        for (int x = cube.x - 30; x <= cube.x + 30; ++x) {
            const unsigned char* p = image.at(x, y);
            lit += std::max({p[0], p[1], p[2]}) > 60;
            background += p[0] == 25 && p[1] == 25 && p[2] == 38;
        }
    }
    // More than a quarter of the 3721 pixels must be bright (a channel above 60), and none may
    // show the clear colour.
    EXPECT_GT(lit, 61 * 61 / 4) << "no lit faces around the cube centre";
    EXPECT_EQ(background, 0);
    // Two rows below the top edge, above the cube, only the clear colour shows.
    const unsigned char* sky = image.at(width / 2, height - 2);
    EXPECT_NEAR(sky[0], 25, 1);
    EXPECT_NEAR(sky[2], 38, 1);
    const glm::ivec2 floorPoint = pixelOf({-5.0f, 0.0f, 5.0f});  // beside the cube's reflection
    const unsigned char* floor = image.at(floorPoint.x, floorPoint.y);
    // Blue above red at a floor point away from the cube's reflection.
    EXPECT_GT(floor[2], floor[0]) << "the floor is bluish";
}

TEST(CubeScene, PongModeFixesTheCameraAndCentresThePulseOnThePieces) {
    ASSERT_TRUE(buildCubeSceneOnce());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    CubeDemo demo;
    demo.pong.on = true;
    // Shifts every piece by (1.5, −0.5, 2) so the pulse centre can be told apart from the origin.
    for (CubePiece& piece : demo.pieces) piece.position += glm::vec3(1.5f, -0.5f, 2.0f);  // moved
    glm::mat4 firstView(0.0f);
    // Two different orbit positions must give the same eye and view, so in Pong mode the camera
    // ignores cameraPosition.
    for (float angle : {0.3f, 2.9f}) {
        demo.cameraPosition = orbitCameraPosition(angle, 2.0f);  // whatever the orbit computed
        renderCubeScene(demo, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
        glm::vec3 eye;
        glGetUniformfv(cubeProgram(), at(cubeProgram(), "viewPos"), glm::value_ptr(eye));
        EXPECT_EQ(eye, pongCameraPosition);
        glm::mat4 view;
        glGetUniformfv(cubeProgram(), at(cubeProgram(), "view"), glm::value_ptr(view));
        if (angle == 0.3f) firstView = view;
        EXPECT_EQ(view, firstView);
    }
    glm::vec3 centre;
    glGetUniformfv(cubeProgram(), at(cubeProgram(), "rubikCenter"), glm::value_ptr(centre));
    // rubikCenter is the centroid of the moved pieces; the solved layout's centroid is at the
    // origin, so x comes out at the 1.5 shift.
    const glm::vec3 expected = cubeCentroid(demo.pieces);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(centre[i], expected[i], 1e-5f);
    EXPECT_NEAR(centre.x, 1.5f, 1e-5f);
}

// Taller than wide, the camera stands back along its line of sight until the cube fits the
// width as it fits the height of a landscape frame; landscape frames keep their camera.
TEST(CubeScene, APortraitFrameFitsTheWholeCubeAcross) {
    ASSERT_TRUE(buildCubeSceneOnce());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    CubeDemo demo;
    const glm::vec3& cameraPos = demo.cameraPosition;
    for (float angle : {0.0f, 0.7f, 1.9f, 3.3f, 4.6f}) {
        demo.cameraPosition = orbitCameraPosition(angle, 2.0f);
        // Each angle is drawn in a portrait 90 × 160 and a landscape 160 × 90 frame.
        for (const glm::ivec2 size : {glm::ivec2(90, 160), glm::ivec2(160, 90)}) {
            glViewport(0, 0, size.x, size.y);
            renderCubeScene(demo, size.x, size.y);
            glm::mat4 view, projected;
            glm::vec3 eye;
            glGetUniformfv(cubeProgram(), at(cubeProgram(), "viewPos"), glm::value_ptr(eye));
            glGetUniformfv(cubeProgram(), at(cubeProgram(), "view"), glm::value_ptr(view));
            glGetUniformfv(cubeProgram(), at(cubeProgram(), "projection"),
                           glm::value_ptr(projected));
            if (size.x > size.y) {
                EXPECT_EQ(eye, cameraPos);
                EXPECT_EQ(view,
                          glm::lookAtRH(cameraPos, glm::vec3(0.0f), orbitUpVector(cameraPos)));
                continue;
            }
            // What 160 pixels of height showed now spans 90 of width.
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(eye[i], cameraPos[i] * 160.0f / 90.0f, 1e-4f);
            float widest = 0.0f;  // largest |x| of a corner of the cube, in clip units
            for (int corner = 0; corner < 8; ++corner) {
                // Corner bits 0, 1 and 2 pick the sign on x, y and z of a box with half-size 1.55
                // around the cube centre (0, 2, 0).
                const glm::vec3 offset(corner & 1 ? 1.55f : -1.55f, corner & 2 ? 1.55f : -1.55f,
                                       corner & 4 ? 1.55f : -1.55f);
                const glm::vec4 clip =
                    projected * view * glm::vec4(glm::vec3(0.0f, 2.0f, 0.0f) + offset, 1.0f);
                widest = std::max(widest, std::abs(clip.x / clip.w));
            }
            // Every corner stays inside the frame across, and the widest one still reaches past
            // 0.25, so the cube does not shrink to a speck.
            EXPECT_LT(widest, 1.0f) << "angle " << angle;
            EXPECT_GT(widest, 0.25f) << "angle " << angle << ": the cube is in the picture";
        }
    }
    // Restores the window viewport, since the loop left it at the last test size.
    glViewport(0, 0, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
}

TEST(CubeScene, CleanupReleasesEveryObject) {
    ASSERT_TRUE(buildCubeSceneOnce());
    testing::internal::CaptureStdout();
    cleanup();
    // Cleanup prints one line and sets every program, vertex array and buffer handle back to 0.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Debug: Cleaning up resources...\n");
    const CubeSceneObjects& s = cubeSceneObjects();
    for (GLuint handle :
         {s.pieceMesh.vertexArray, s.pieceMesh.vertexBuffer, s.pieceMesh.elementBuffer,
          s.cubeProgram.id, s.floorProgram.id, s.floorMesh.vertexArray, s.floorMesh.vertexBuffer,
          s.floorMesh.elementBuffer})
        EXPECT_EQ(handle, 0u);
    cleanup();  // a second call finds nothing to delete
    // Deleting handle 0 raises no GL error, so the repeated call is harmless.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
