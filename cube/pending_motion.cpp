// Placeholder for the earthquake, restoration, Pong and the cube keys until they are built.

#include "cube/cube.h"
#include "cube/physics.h"
#include "cube/pong.h"
#include "cube/restoration.h"

// These globals keep only their start values, since nothing in this file reads or writes them.
bool physicsActive = false;
float physicsStartTime = 0.0f;
std::vector<OriginalPosition> originalPositions;
bool restorationPhase = false;
float restorationStartTime = 0.0f;
float restorationTimeout = 9.0f;
bool pongMode = false;
bool pongStarted = false;
bool showStartScreen = true;
glm::vec3 pongBallVelocity(0.0f);
int32_t leftScore = 0, rightScore = 0;
PongPaddle leftPaddle{}, rightPaddle{};

// Every function does nothing. isRestorationComplete reports true, so a caller waiting on the
// restoration sees it finished at once.
void startEarthquake() {}
void updatePhysics(float) {}
void initOriginalPositions() {}
void startRestorationPhase() {}
bool isRestorationComplete() { return true; }
void completeRestoration() {}
void restorationStep(float) {}
void initPongGame() {}
void resetPongBall() {}
void updatePongGame(float) {}
void checkPongCollisions() {}
void drawPongPaddle(const PongPaddle&) {}
void drawPongPaddles() {}
void keyboardRubik(unsigned char, int, int) {}
void specialKeyboard(int, int, int) {}
