// The game's sound-driver loader: the driver file "#SOUND.NVT" with the card's letter for "#",
// loaded by DOS "load overlay" into a memory block of its own, its five entries linked into the
// far pointers of sound_music.h, started with the sound configuration, ticked by the timer and
// taken down again.
//
// sound configuration (DS offsets; the game program's life writes their initial values):
//   2604h u16 driver segment (0 = none)   2606h u16 take the file from the current folder
//   2608h u8 driver letter   260Ah-2617h u16 x 7 configuration words 1-7
//   23BAh the file-name pattern "#SOUND.NVT"
// 26A3h u16 x 2 SS, SP across the load   26A7h u16 x 2 load-overlay parameter block
// 26ABh "$sound$ " the owner name of the driver's memory block
// sound_card_table at 26F0h: 16 entries of 8 bytes {card code, code byte, port (u16), IRQ,
//   DMA channel, driver letter, 0}; only bytes 0 and 6 are read.
// sound_driver_header (offsets in the loaded image): 28h u16 entry segment, 2Ah u16 segment
//   the memory need is counted from, 2Ch u16 bytes needed from there, 32h-3Ah u16 the offsets
//   of init, command, shutdown, tick and service.
#pragma once

#include "machine.h"

constexpr u16 SOUND_DRIVER_SEGMENT = 0x2604;
constexpr u16 SOUND_DRIVER_FROM_CURRENT = 0x2606;
constexpr u16 SOUND_DRIVER_LETTER = 0x2608;
constexpr u16 SOUND_CONFIG_WORDS = 0x260A;
constexpr u16 SOUND_DRIVER_PATTERN = 0x23BA;
constexpr u16 SOUND_SAVED_STACK = 0x26A3;
constexpr u16 SOUND_LOAD_BLOCK = 0x26A7;
constexpr u16 SOUND_BLOCK_NAME = 0x26AB;
constexpr u16 SOUND_CARD_TABLE = 0x26F0;
constexpr u16 SOUND_CARD_ENTRIES = 16;
constexpr u16 SOUND_CARD_ENTRY_SIZE = 8;
constexpr u16 SOUND_CARD_LETTER = 6;

constexpr u16 SOUND_HEADER_ENTRY_SEGMENT = 0x28;
constexpr u16 SOUND_HEADER_NEED_SEGMENT = 0x2A;
constexpr u16 SOUND_HEADER_NEED_BYTES = 0x2C;
constexpr u16 SOUND_HEADER_ENTRIES = 0x32;

// Where an unlinked far pointer leads: sound_driver_no_entry in the game's code.
constexpr u16 SOUND_NO_ENTRY_SEGMENT = 0x1157;
constexpr u16 SOUND_NO_ENTRY_OFFSET = 0x0103;
// How often init is tried before the driver is given up (the game tried without end).
constexpr int SOUND_INIT_TRIES = 3;

// Loads, links and starts the driver; AX = its segment, 0 when none.
u16 sound_initialize(u8 letter, u16 w1, u16 pattern, u16 w7, u16 w6, u16 w5, u16 w4, u16 w3,
                     u16 w2);
// Stops and removes the driver; DS:2604h is 0 afterwards.
void sound_shutdown();
// The file into a DOS block of its own; its segment, or 0.
u16 sound_driver_load(far_pointer name);
// Sets the linked byte and, for a nonzero segment, the five pointers from the image's header.
void sound_driver_link(u16 segment);
// Points the five pointers at sound_driver_no_entry (AX = 1157h, BX = 0103h, CX = 0).
void sound_driver_unlink();
// Frees the block and unlinks; nothing for segment 0.
void sound_driver_unload(u16 segment);
// AX = 0: every entry of an unlinked driver.
u16 sound_driver_no_entry();
// AL = the card table's letter for the code, else 'N'; DX = FFFFh when found, 0 when not.
u8 sound_card_driver_letter(u16 code);
// AX = the code's entry index, BX = the address past it, CX = FFFFh, DX = index + 1; when not
// found AX = FFFFh, BX = 2770h, CX = 0, DX = 16.
u16 sound_card_index(u16 code);
