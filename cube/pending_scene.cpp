// Placeholder for the cube model, turns, cycle and rendering until they are built: set-up
// reports failure, so the phase switch stops the window animating.

#include "cube/cube.h"
#include "cube/cube_model.h"
#include "cube/cycle.h"
#include "cube/layer_turns.h"
#include "cube/rendering.h"

std::vector<CubeFace> cubes;
GLuint vao = 0, vbo = 0, ebo = 0;
bool isAnimating = false;
std::queue<RotationAnimation> animationQueue;
int32_t cubeState = Idle;
std::vector<CubeMove> shuffleMoves;
int32_t shuffleMovesLeft = 0;
float stateMachineDelay = 0.0f;
glm::vec3 cameraPos(4.0f, 3.0f, 3.0f);
GLuint mirrorShaderProgram = 0;
GLuint floorVAO = 0, floorVBO = 0, floorEBO = 0;

bool initShadersRubik() { return false; }
bool initBuffersRubik() { return false; }
bool initMirrorFloor() { return false; }
bool initMirrorShader() { return false; }
void displayRubik() {}
void updateRubik(int) {}
void updateStateMachine(float) {}
void startAutomaticShuffle() {}
void continueAutomaticShuffle() {}
void startAutomaticSolve() {}
void continueAutomaticSolve() {}
void cleanup() {}
void initCubes() {}
glm::vec3 cubeCentroid() { return glm::vec3(0.0f); }
void startLayerRotation(int, int, bool) {}
void updateAnimation(float) {}
void advanceCameraOrbit() {}
