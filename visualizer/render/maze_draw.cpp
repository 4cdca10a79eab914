// SPDX-License-Identifier: GPL-3.0-or-later
// The maze's program, buffers and per-frame line list, drawn behind the grid.

#include <string>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "common/gl_program.h"
#include "common/log.h"
#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/shaders/shaders.h"
#include "visualizer/twin/grid_math.h"

// ---- Constants --------------------------------------------------------------
namespace {
constexpr int kMazeBufferVertices = 10000;  // the full lattice needs at most 8000
// The lattice fills normalised [-1, 1] both ways: 0.05 by 0.08.
constexpr float kCellWidth = 2.0f / MAZE_COLUMNS;
constexpr float kCellHeight = 2.0f / MAZE_ROWS;
// Each cell adds at most four walls of two vertices, so even a lattice in which every cell draws
// every wall fits the stream buffer.
static_assert(MAZE_COLUMNS * MAZE_ROWS * 4 * 2 <= kMazeBufferVertices,
              "every wall of every cell fits the buffer, so uploads never overrun it");

// ---- State ------------------------------------------------------------------
struct MazeRenderer {
    // This list is rebuilt on every call to buildMazeLines. It is reserved to the buffer's size in
    // initMazeBuffers.
    std::vector<VertexData> lines;  // this frame's line vertices, two per standing wall
    GLuint vao = 0;                 // maze vertex array, attributes 0..2
    GLuint vbo = 0;                 // maze stream buffer, 320000 bytes
    GLuint program = 0;
};
MazeRenderer maze;
}  // namespace

// ---- Functions --------------------------------------------------------------
void initMazeBuffers() {
    // The stream buffer is allocated once at full size, so each frame only overwrites its start
    // with glBufferSubData.
    glGenVertexArrays(1, &maze.vao);
    glGenBuffers(1, &maze.vbo);
    glBindVertexArray(maze.vao);
    glBindBuffer(GL_ARRAY_BUFFER, maze.vbo);
    glBufferData(GL_ARRAY_BUFFER, kMazeBufferVertices * sizeof(VertexData), nullptr,
                 GL_DYNAMIC_DRAW);
    // This is called while the maze's vertex array is bound, so that array records attributes 0 to
    // 2 from this buffer. Attribute 3 stays disabled.
    setVertexDataAttributes(false);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    // With the capacity reserved, a frame's push_backs up to the buffer's size never reallocate.
    maze.lines.reserve(kMazeBufferVertices);
    logSetupDetail("Maze VAO: %u, VBO: %u\n", maze.vao, maze.vbo);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        logErrorTo(stdout, "OpenGL error after maze buffer init: %d\n", error);
}

bool buildMazeProgram(const char* vertexSource, const char* fragmentSource) {
    std::string log;
    return buildProgram(
        {{GL_VERTEX_SHADER, vertexSource, "Maze vertex shader compilation failed: %s\n"},
         {GL_FRAGMENT_SHADER, fragmentSource, "Maze fragment shader compilation failed: %s\n"}},
        {"Maze shader program linking failed: %s\n"}, maze.program, log);
}

bool initMazeShader() {
    return buildMazeProgram(mazeVertexShaderSource, mazeFragmentShaderSource);
}

// A segment is two vertices, both white with brightness 1 and index 1, at z = 0.
static void appendMazeSegment(float x0, float y0, float x1, float y1) {
    maze.lines.push_back({{x0, y0, 0.0f}, {1.0f, 1.0f, 1.0f}, 1.0f, 1.0f});
    maze.lines.push_back({{x1, y1, 0.0f}, {1.0f, 1.0f, 1.0f}, 1.0f, 1.0f});
}

void buildMazeLines(const std::vector<MazeCell>& mazeGrid) {
    // The list is cleared first, so a maze grid with fewer cells than the lattice leaves it empty
    // and drawMazeBackground draws nothing.
    maze.lines.clear();
    if (mazeGrid.size() < static_cast<size_t>(MAZE_COLUMNS * MAZE_ROWS)) return;
    for (int y = 0; y < MAZE_ROWS; ++y) {
        for (int x = 0; x < MAZE_COLUMNS; ++x) {
            const MazeCell& cell = mazeGrid[y * MAZE_COLUMNS + x];
            // Cells that are neither visited nor active add no walls.
            if (!cell.visited && !cell.active) continue;
            // Row 0 lies at the bottom of the screen.
            const float left = -1.0f + kCellWidth * x, right = left + kCellWidth;
            const float bottom = -1.0f + kCellHeight * y, top = bottom + kCellHeight;
            if (cell.walls[NORTH]) appendMazeSegment(left, bottom, right, bottom);
            if (cell.walls[EAST]) appendMazeSegment(right, top, right, bottom);
            if (cell.walls[SOUTH]) appendMazeSegment(left, top, right, top);
            if (cell.walls[WEST]) appendMazeSegment(left, bottom, left, top);
        }
    }
}

// The uniforms go to the current program, so the caller must make the maze program current first.
// Locations are looked up by name on each call.
static void uploadMazeUniforms() {
    const glm::mat4 identity(1.0f);
    // The identity model and view with this box map the lattice's [-1, 1] coordinates straight to
    // clip space; z = 0 stays 0.
    const glm::mat4 box = glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);  // diag(1, 1, -1, 1)
    glUniformMatrix4fv(glGetUniformLocation(maze.program, "model"), 1, GL_FALSE,
                       glm::value_ptr(identity));
    glUniformMatrix4fv(glGetUniformLocation(maze.program, "view"), 1, GL_FALSE,
                       glm::value_ptr(identity));
    glUniformMatrix4fv(glGetUniformLocation(maze.program, "projection"), 1, GL_FALSE,
                       glm::value_ptr(box));
}

void drawMazeBackground(const GridState& grid) {
    // From the morph's start on; the frame calls it only after that instant.
    if (grid.time < MORPH_START_TIME) return;
    // With the depth test off the lines write no depth, so the grid drawn after them is not hidden
    // by them.
    glDisable(GL_DEPTH_TEST);
    buildMazeLines(grid.mazeGrid);
    logInfo("Generated %zu maze lines\n", maze.lines.size());
    // An empty list skips the upload and the draw, and leaves the current program unchanged.
    if (!maze.lines.empty()) {
        glUseProgram(maze.program);
        uploadMazeUniforms();
        glBindVertexArray(maze.vao);
        glBindBuffer(GL_ARRAY_BUFFER, maze.vbo);
        glBufferSubData(GL_ARRAY_BUFFER, 0, maze.lines.size() * sizeof(VertexData),
                        maze.lines.data());
        glLineWidth(1.0f);
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(maze.lines.size()));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindVertexArray(0);
        // The rain-in program is made current again for the rest of the frame.
        glUseProgram(gridRainInProgram());
    }
    // The depth test is turned back on whether or not it was on before the call.
    glEnable(GL_DEPTH_TEST);
}

const std::vector<VertexData>& mazeLineVertices() {
    return maze.lines;
}

GLuint mazeVertexArray() {
    return maze.vao;
}

GLuint mazeVertexBuffer() {
    return maze.vbo;
}

GLuint mazeProgram() {
    return maze.program;
}

GLuint replaceMazeProgram(GLuint program) {
    return std::exchange(maze.program, program);
}

// GL ignores zero names, and all three names are zeroed afterwards, so a second call deletes
// nothing and the accessors return 0.
void releaseMazeObjects() {
    glDeleteProgram(maze.program);
    glDeleteVertexArrays(1, &maze.vao);
    glDeleteBuffers(1, &maze.vbo);
    maze.program = maze.vao = maze.vbo = 0;
}
