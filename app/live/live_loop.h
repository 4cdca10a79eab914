// SPDX-License-Identifier: GPL-3.0-or-later
// The live window's event loop: the toolkit's clock and callbacks onto the current phase.
#pragma once

// The demo clock becomes the toolkit's elapsed time (from glutInit).
void useToolkitClock();

// Registers the adapters for the current phase and runs the toolkit's event loop until the
// window closes. With `keepTime` the ticks that fell due while the last frame was drawn,
// otherwise one tick per frame (app/live/tick_pacer.h).
void runLiveLoop(bool keepTime);
