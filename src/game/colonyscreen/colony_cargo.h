// Goods moved between the selected colony's storehouse and the carriers standing in it, and
// from one carrier to another, with an optional amount prompt; each move, or the reason why
// none was made, goes on the status line. The loads and unloads also serve trade routes with
// the screen closed: then unloading never asks and may fill the store past its room.
#pragma once

#include "machine.h"

// ---- commands ----
u16 colony_load_cargo(i16 unit, i16 goods, i16 do_load, i16 ask);
u16 colony_unload_cargo(i16 unit, i16 goods, i16 ask);
u16 colony_screen_transfer_goods_amount(i16 source, i16 target, i16 slot, i16 ask);
void colony_screen_status_transfer(u32 goods, u16 loading);
i16 colony_screen_ask_amount(u16 section, i16 largest);
void colony_screen_status_amount(i16 goods);

// Section names in the data segment (the prompts and the storage warning) and the "!".
constexpr u16 CS_SECTION_HOWMUCH1 = 0x0CC4;
constexpr u16 CS_SECTION_HOWMUCH2 = 0x0CCD;
constexpr u16 CS_SECTION_WAREHOUSEFULL = 0x0CD6;
constexpr u16 CS_SECTION_HOWMUCH3 = 0x0CE4;
constexpr u16 CS_TEXT_EXCLAMATION = 0x0CC0;
constexpr u16 CS_AMOUNT_MOVED = 0x8DC4; // i16, shared with the unit cargo routines
constexpr u16 CS_NUMBER_TYPED = 0x9CC8; // i16, the last number prompt's answer
