// First events and their woodcuts. The first time certain events happen in a game (landfall, the
// first colony, a native people met, ...) the game plays a tune for it and shows a full-screen
// woodcut: the event's picture in a wooden frame with a name plate below it, until a key or a
// click. Each event is shown once a game: 32 flags in the game header (DS:540Ah, bit (t - 1) % 8
// of byte (t - 1) / 8 for event t) that a new game clears and a saved game keeps.
//
// Files: the picture "WDCUT" + two digits + ".SS" (sprite 1, with its own palette), the frame
// sheet "WOODFRAM" (sprite 1), the plate sheet "NAMEPLAT" (sprites 1 left end, 2 middle piece, 3
// right end), the font "FONT-NP", and the plates' texts in WOODCUT.TXT section WOODCUT (line n
// for event n). A sheet loaded while the far pointer DS:23F2h is set also delivers its palette
// there.
//
// woodcut_show's frame (offsets below its BP): -768 the palette buffer (768 bytes), -848 the
// plate's text (80 bytes), -864 a file or section name (16 bytes), -868 the font (far pointer),
// -872 the picture's sheet (far pointer).
#pragma once

#include "machine.h"

constexpr u16 FIRST_EVENT_BITS = 0x540A;          // u8[4]
constexpr u16 FIRST_EVENT_SHEET_PALETTE = 0x23F2; // far pointer, 0 none
constexpr i16 WOODCUT_PLATE_Y = 162;
constexpr i16 WOODCUT_TEXT_Y = 165;
constexpr i16 WOODCUT_PICTURE_X = 63, WOODCUT_PICTURE_Y = 40;
constexpr i16 WOODCUT_PICTURE_WIDTH = 192, WOODCUT_PICTURE_HEIGHT = 112;
constexpr u16 WOODCUT_FRAME_SIZE = 872;

// The flag bit of event t (nonzero when it was seen).
u16 first_event_seen(u16 event);
// Sets (on nonzero) or clears the flag of event t.
void first_event_set(u16 event, u16 on);
// The event hook: the flag bit when the event was seen before (nothing shown), else what
// woodcut_show returns.
u16 first_event_show(u16 event);
// Shows the woodcut of event n: 0 when shown, 1 when not (a file missing or not loadable). A
// negative n shows woodcut -n without waiting and leaves it on the screen.
u16 woodcut_show(i16 event);
// Draws sprite 1 of the sheet with its stored position as its bottom-centre point.
void woodcut_draw_centred(far_pointer sheet);
