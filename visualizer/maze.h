// The maze that grows behind the grid from 22 s on, drawn as white lines.
#pragma once

#include <GL/glew.h>
#include <random>
#include <utility>
#include <vector>

#include "visualizer/grid_buffers.h"

constexpr int MAZE_COLUMNS = 40;
constexpr int MAZE_ROWS = 25;

enum Direction { NORTH = 0, EAST = 1, SOUTH = 2, WEST = 3 };  // y - 1, x + 1, y + 1, x - 1

struct MazeCell {
    bool visited = false;
    bool active = false;  // drawn: visited, or one of the five seed boxes
    float visitTime = 0.0f;
    bool walls[4] = {true, true, true, true};  // wall k faces the neighbour in direction k
};

extern std::vector<MazeCell> mazeGrid;  // index = y * 40 + x
extern std::vector<std::pair<int, int>> growthPoints;
extern std::vector<VertexData> mazeLines;
extern GLuint mazeVAO;
extern GLuint mazeVBO;
extern GLuint mazeShaderProgram;

using MazePath = std::vector<std::pair<int, int>>;  // the walk from (20, 12) to its head

bool initMazeShader();  // buildMazeProgram with the maze sources
// Compiles, links and stores mazeShaderProgram; prints the failing step's message and log.
bool buildMazeProgram(const char* vertexSource, const char* fragmentSource);
void initMazeBackground();    // plantMazeSeeds, then createMazeBuffers
void plantMazeSeeds();        // 1000 cells; five seed boxes drawn with rand()
void createMazeBuffers();     // mazeVAO and its 320000-byte mazeVBO
void updateMazeBackground();  // five walk steps with the walk's own path and engine
// Up to `steps` steps of the growth walk; (re)starts at (20, 12) when `path` is empty.
void advanceMazeWalk(MazePath& path, std::mt19937& rng, int steps);
void buildMazeLines();  // mazeLines from the lattice: two vertices per standing wall
void drawMazeBackground();
Direction getDirection(std::pair<int, int> from, std::pair<int, int> to);
bool isTurn(Direction a, Direction b);
