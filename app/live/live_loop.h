// The live window's event loop.
#pragma once

// The demo clock becomes the toolkit's elapsed time (from glutInit).
void useToolkitClock();

// Registers the adapters for the current phase and runs the toolkit's event loop until the
// window closes.
void runLiveLoop();
