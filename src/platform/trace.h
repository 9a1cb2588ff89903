// The frame log and the sound-call log.
#pragma once

#include "machine.h"

void trace_frames_init();
void trace_sound_init();
// Logs a frame with the caller's animation clock (-1 for a last frame).
void trace_frame(i32 clock);
// The interpreter's call hook: logs a frame at KESTU_FRAME_CALL and the KESTU_SOUND_CALLS
// lines for a call to segment:offset.
void trace_call_hook(u16 segment, u16 offset);
