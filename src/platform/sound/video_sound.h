// The video's sound ring: mono samples that the video player's sound callback stores and the
// machine poll's audio step mixes into the 22050 Hz output, averaging a faster source and
// interpolating a slower one. One thread: the callback alone moves the write index, the mixer
// alone the read index. The ring is in both builds; only the standalone build's player enables
// it.
#pragma once

#include "machine.h"

constexpr u32 MPEG_SOUND_RING_SIZE = 65536; // samples; indices are masked with FFFFh
constexpr int MPEG_SOUND_RATE_MIN = 1000;
constexpr int MPEG_SOUND_RATE_MAX = 192000;

struct mpeg_sound_ring_record {
    int enabled;     // 1 while a video's sound plays; 0: the mixer leaves the ring alone
    int sample_rate; // the video's sound rate in Hz
    int volume;      // gain in 256ths
    float samples[MPEG_SOUND_RING_SIZE]; // sample number i at i mod 65536, -1 to 1
    u32 read_index;                      // running count of samples the mixer took
    u32 write_index; // running count of samples stored; write - read never above 65536
    u32 phase;       // the mixer's resampling phase in 22050ths of a source sample
    float previous;  // the interpolation's earlier and later source samples
    float next;
    int primed; // nonzero while previous and next hold samples
};
extern mpeg_sound_ring_record mpeg_sound_ring;

// Clears the whole ring, which also disables it.
void mpeg_sound_ring_clear();
// Samples stored and not yet mixed.
u32 mpeg_sound_ring_fill();
// Stores up to count samples (what fits); returns how many were stored. Stores nothing while
// the ring is disabled.
u32 mpeg_sound_ring_store(const float *samples, u32 count);
// Adds the ring's sound to n output cells while it is enabled (the audio step's mix).
void mpeg_sound_ring_mix(i32 *cells, u32 n);
