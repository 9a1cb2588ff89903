// Presenting the frame in the host window, and the platform's shutdown.
#pragma once

#include "machine.h"

// Presents one frame with the pointer at (x, y) in game pixels.
void video_present(int x, int y);
// The profile report, then the texture, renderer and window destroyed and SDL shut down.
void platform_shutdown();
