// The audio output: the host device in queue mode, the WAV capture and the mixing step.
//
// Everything leaves as one mono stream of signed 16-bit samples at 22050 Hz. Sample number k
// (counted from audio_start_ms) is summed in mix_ring[k % 44100] by its producers: the OPL2
// synthesis, the video's sound ring and the sound channels when audio_step produces it, the Sound
// Blaster's DMA ahead of time (any k from mix_samples_done to mix_samples_done + 44099).
#pragma once

#include "machine.h"

#include <cstdint>

constexpr u32 AUDIO_RATE_HZ = 22050;
constexpr u32 MIX_RING_SIZE = 44100; // two seconds
// Samples produced ahead of the clock (about 83 ms).
constexpr u32 AUDIO_LEAD_SAMPLES = 1837;
constexpr u32 AUDIO_BLOCK_SAMPLES = 1024;
// Host queue limit: blocks are dropped while this much (two seconds) is queued.
constexpr u32 AUDIO_QUEUE_LIMIT_BYTES = 88200;

extern i32 mix_ring[MIX_RING_SIZE];
// Samples produced since audio_start_ms.
extern std::uint64_t mix_samples_done;
// The machine clock at boot, from which due samples are counted.
extern u32 audio_start_ms;

// Boot: opens the device unless KESTU_NO_AUDIO is set or an AI trial runs (KESTU_AI_TRIAL), and
// the KESTU_WAV capture; sets audio_start_ms and clears mix_samples_done. A later boot (a
// chained program) changes nothing until audio_shutdown.
void audio_boot();
// The same with the machine clock's value given (audio_boot reads machine_clock()).
void audio_boot_at(u32 now_ms);
// Synthesises and mixes every sample due up to now and queues it.
void audio_step(u32 now_ms);
// Whether one audio_step over a span shorter than a second leaves the same state as steps at
// every millisecond of it: nobody hears the output (no device, no capture) and no video's sound
// runs. Each sample is then worked out on its own whatever the blocks, a silent OPL's phase steps
// only wait, and the channels only count.
bool audio_steps_can_wait();
// Closes the capture (its header brought up to date) and the device. Also runs at process
// exit, so a capture is complete however the program ends.
void audio_shutdown();

// 1 when a device is open or a WAV capture runs: the DMA mixes its samples only then.
int audio_output_on();
// Adds value into the ring cell of sample number `sample`.
inline void mix_ring_add(std::uint64_t sample, i32 value) {
    mix_ring[sample % MIX_RING_SIZE] += value;
}

// Where finished blocks go while the audio output is on: the host's audio queue. audio_boot
// installs SDL's when a device opens (nullptr = none); tests put their own in place to count
// without a sound card.
struct audio_queue_ops {
    u32 (*queued_bytes)();
    void (*queue)(const i16 *samples, u32 bytes);
};
extern const audio_queue_ops *audio_queue;
