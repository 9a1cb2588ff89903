// Placeholders until the module behind audio.h is built; delete this file with that change.
#include "audio.h"

#include "placeholder.h"

void audio_boot() {
    placeholder_stop("audio_boot"); // has no C function yet
}

void audio_step(u32 now_ms) {
    (void)now_ms;
    placeholder_stop("audio_step"); // has no C function yet
}

// Runs on the exit path: nothing to close until the audio output exists.
void audio_shutdown() {}
