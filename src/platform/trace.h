// The frame log and the sound-call log.
#pragma once

#include "machine.h"

void trace_frames_init();
void trace_sound_init();
// Logs a frame with the caller's animation clock (-1 for a last frame).
void trace_frame(i32 clock);
