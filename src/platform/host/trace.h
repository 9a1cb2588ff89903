// The frame log and the sound-call log: regression logs that two runs (x86 against C, or two
// builds) can compare line by line.
//
// Frame log (KESTU_FRAMES): "%u %08x" per frame, the game's animation clock and a 32-bit
// FNV-1a hash of the 768 DAC values and the 64000 pixels. Raw frames (KESTU_FRAMES_RAW): per
// frame a u32 clock (little-endian), the 768 DAC values (0 to 63) and the 64000 pixels, 64772
// bytes. Sound log (KESTU_SOUND_LOG): "%u %s %04x %04x %04x" per watched call, the clock of the
// last logged frame, the call's name and its first three argument words.
#pragma once

#include "machine.h"

// The segment the DOS program is loaded at; KESTU_FRAME_CALL, KESTU_FRAME_CLOCK and
// KESTU_SOUND_CALLS give segments relative to it.
constexpr u16 TRACE_LOAD_SEGMENT = 0x0110;
// Bytes of one raw frame record.
constexpr u32 TRACE_RAW_FRAME_BYTES = 4 + 768 + 64000;

// 32-bit FNV-1a: from FNV1A_BASIS, each byte XORed in and multiplied by FNV1A_PRIME (mod 2^32).
// The frame log hashes its frames with it, the sound-driver binding its driver images.
constexpr u32 FNV1A_BASIS = 0x811C9DC5u;
constexpr u32 FNV1A_PRIME = 0x01000193u;
inline u32 fnv1a_update(u32 hash, const u8 *bytes, u32 count) {
    for (u32 i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * FNV1A_PRIME;
    return hash;
}

// Open the logs once (at boot; later calls do nothing).
void trace_frames_init();
void trace_sound_init();
// Logs a frame with the caller's animation clock (-1 for a last frame).
void trace_frame(i32 clock);
// The interpreter's call hook: logs a frame at KESTU_FRAME_CALL and the KESTU_SOUND_CALLS
// lines for a call to segment:offset.
void trace_call_hook(u16 segment, u16 offset);
// A sound-log line for a driver call made by C code (the opening's and ending's "init",
// "command" and "shutdown").
void trace_sound_line(const char *name, u16 word1, u16 word2, u16 word3);
// Closes both logs and forgets their settings, so that the next init reads the environment
// again (tests).
void trace_reset();
