// The audio output: the host device in queue mode, the WAV capture and the mixing step.
#pragma once

#include "machine.h"

// Boot: opens the device unless KESTU_NO_AUDIO is set, and the KESTU_WAV capture.
void audio_boot();
// Synthesises and mixes every sample due up to now and queues it.
void audio_step(u32 now_ms);
// Closes the capture (its header brought up to date) and the device.
void audio_shutdown();
