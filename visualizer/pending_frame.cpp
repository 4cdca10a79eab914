// Placeholder for the grid shaders and frame until they are built: the frame only clears
// and swaps.

#include <GL/glew.h>
#include <GL/freeglut.h>

#include "common/globals.h"
#include "visualizer/visualizer.h"

bool initShaders() { return true; }
void applyAudioModulation() {}
void addBeatReaction(float) {}

void display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

void releaseGridObjects() {
    glDeleteVertexArrays(1, &VAO);
    glDeleteBuffers(1, &VBO);
    VAO = VBO = 0;
}
