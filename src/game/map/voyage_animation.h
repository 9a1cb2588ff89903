// The picture of a ship's crossing shown frame by frame while a new world is built: the map
// builders call voyage_step between their steps; a key or a click ends the picture, and Alt+X or
// Alt+Q (or any key or click in demo mode) ends the program.
//
// Data segment:
//   DS:008Ah  i16  voyage_done: 1 once every frame was shown or a key or a click came
//   DS:008Ch  i16  voyage_frames: the frames shown (at most 10)
//   DS:0090h  i32  voyage_last_tick: the clock tick of the last frame (-1: none yet)
//   DS:0828h  u8   the quit request, the game flow's demo_mode byte: set, the program ends
#pragma once

#include "machine.h"

constexpr u16 VOYAGE_DONE = 0x008A;
constexpr u16 VOYAGE_FRAMES = 0x008C;
constexpr u16 VOYAGE_LAST_TICK = 0x0090;
constexpr u16 VOYAGE_QUIT_REQUEST = 0x0828;

constexpr u16 VOYAGE_FRAME_COUNT = 10;
constexpr u32 VOYAGE_FRAME_TICKS = 570;
constexpr u16 KEY_ALT_X = 0x100 + 0x2D;
constexpr u16 KEY_ALT_Q = 0x100 + 0x10;

u16 voyage_step();
// Voyage picture n (1 to 10) with its texts, dissolved onto the screen.
void voyage_show_frame(u16 n);
void voyage_check_quit();
