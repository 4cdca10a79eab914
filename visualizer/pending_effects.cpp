// Placeholder for the Game of Life, layers, snow and maze until they are built.

#include "visualizer/visualizer.h"

// Defines the storage that the Game of Life, layer, snow and maze code declares extern, all
// starting empty or zero, and gives each of those entry points a body that does nothing, so the
// rest of the program links and runs with these effects inert.
std::vector<bool> gameOfLifeState, nextGameOfLifeState;
float lastGameOfLifeUpdate = 0.0f;
std::vector<int32_t> golBlockIndices;
std::vector<LayerPixel> layerPixels, nextLayerPixels;
float lastLayerUpdate = 0.0f;
std::vector<SnowParticle> snowParticles;
std::vector<SnowflakeEffect> snowflakeEffects;
std::vector<VertexData> snowflakeVertexData;
GLuint snowVAO = 0, snowVBO = 0;
std::vector<MazeCell> mazeGrid;
std::vector<std::pair<int, int>> growthPoints;
std::vector<VertexData> mazeLines;
GLuint mazeVAO = 0, mazeVBO = 0, mazeShaderProgram = 0;

void initGameOfLife() {}
void initGolBlockIndices() {}
void updateGameOfLife() {}
void stepGameOfLife() {}
void initLayers() {}
void updateLayers() {}
void initSnowParticles() {}
void initSnowBuffers() {}
void updateSnowParticles() {}
void updateSnowflakeEffects() {}
// Returns success so start-up carries on as if the maze shader had built.
bool initMazeShader() { return true; }
void initMazeBackground() {}
void updateMazeBackground() {}
void drawMazeBackground() {}
// Gives NORTH and no turn for any pair of cells or directions.
Direction getDirection(std::pair<int, int>, std::pair<int, int>) { return NORTH; }
bool isTurn(Direction, Direction) { return false; }
