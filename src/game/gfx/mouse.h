// The game's mouse module: set-up of the int 33h driver, the pointer position and buttons, hide
// and show counting, holding the pointer while the screen is updated, and the driver's event
// routine, which erases and redraws the game-drawn pointer in mode 13h on every move.
//
// pointer_state (data segment):
//   0586h u16 segment of the pointer's screen area (A000h) and of its buffers
//   0588h u16 VGA offset of the visible rectangle's top left pixel
//   058Ah u8  hold flag: FFh while held (moves are recorded, not drawn)
//   058Bh u8  move pending: FFh when a move arrived during a hold
//   058Ch u16 left x of the visible rectangle (written, read by nothing)
//   0590h u16 hot spot x (0-15)          0592h u16 hot spot y (0-15)
//   0594h u16 left x on the screen       0596h u16 top y on the screen
//   0598h u8  x shift                    0599h u8  y shift (driver coordinate >> shift = pixel)
//   059Ah u16 zero: mode 13h halves x (nothing writes it)
//   059Ch u16 pending driver x           059Eh u16 pending driver y (unshifted)
//   05A0h u16 rows of the visible rectangle     05A2h u16 its columns
//   05A4h u16 columns cut at the left           05A6h u16 rows cut at the top
//   05A8h u16 first visible pixel in a 16 x 16 buffer (16 x rows cut + columns cut)
//   05ABh u8  1 after set-up (read by nothing)
// The event routine's own stack lies at 05CCh-06D3h: busy byte 06D2h, interrupted SP 06D0h and
// SS 06CEh, the stack pointer starting at 06CCh.
#pragma once

#include "machine.h"

constexpr u16 MOUSE_CODE_SEGMENT = 0x0B68; // where the module's routines lie at run time

constexpr u16 POINTER_SCREEN_SEGMENT = 0x0586;
constexpr u16 POINTER_SCREEN_OFFSET = 0x0588;
constexpr u16 POINTER_HOLD = 0x058A;
constexpr u16 POINTER_MOVE_PENDING = 0x058B;
constexpr u16 POINTER_DRAWN_LEFT = 0x058C;
constexpr u16 POINTER_HOT_X = 0x0590;
constexpr u16 POINTER_HOT_Y = 0x0592;
constexpr u16 POINTER_LEFT = 0x0594;
constexpr u16 POINTER_TOP = 0x0596;
constexpr u16 POINTER_X_SHIFT = 0x0598;
constexpr u16 POINTER_Y_SHIFT = 0x0599;
constexpr u16 POINTER_NO_X_HALVING = 0x059A;
constexpr u16 POINTER_PENDING_X = 0x059C;
constexpr u16 POINTER_PENDING_Y = 0x059E;
constexpr u16 POINTER_ROWS = 0x05A0;
constexpr u16 POINTER_COLUMNS = 0x05A2;
constexpr u16 POINTER_COLUMNS_CUT = 0x05A4;
constexpr u16 POINTER_ROWS_CUT = 0x05A6;
constexpr u16 POINTER_FIRST = 0x05A8;
constexpr u16 MOUSE_SET_UP = 0x05AB;

constexpr u16 MOUSE_HANDLER_STACK_TOP = 0x06CC;
constexpr u16 MOUSE_HANDLER_SAVED_SS = 0x06CE;
constexpr u16 MOUSE_HANDLER_SAVED_SP = 0x06D0;
constexpr u16 MOUSE_HANDLER_BUSY = 0x06D2;

// 16 rows of 16 colour bytes, 255 transparent.
constexpr u16 POINTER_IMAGE = 0x06D4;
// Offsets in segment 0B68h of the current mode's pointer routines.
constexpr u16 POINTER_VECTOR_ERASE = 0x07DA;
constexpr u16 POINTER_VECTOR_DRAW = 0x07DC;
constexpr u16 POINTER_VECTOR_MERGE = 0x07DE;
constexpr u16 POINTER_VECTOR_COPY_ROWS = 0x07E0;
constexpr u16 POINTER_VECTOR_REDRAW = 0x07E2;
// The mode-13h routines the vectors name.
constexpr u16 MODE13_ERASE = 0x043A;
constexpr u16 MODE13_DRAW = 0x04CC;
constexpr u16 MODE13_MERGE = 0x0682;
constexpr u16 MODE13_COPY_ROWS = 0x070F;
constexpr u16 MODE13_REDRAW = 0x03FA;
constexpr u16 MOUSE_DRIVER_CALLBACK_OFFSET = 0x0207;

// The input code's copy of the position (filled from mouse_state).
constexpr u16 INPUT_MOUSE_X = 0x07E8;
constexpr u16 INPUT_MOUSE_Y = 0x07EA;

constexpr u16 MOUSE_DRIVER_PRESENT = 0x83AC; // FFFFh or 0
constexpr u16 GAME_DRAWS_POINTER = 0x92F8;   // FFFFh in mode 13h with the mouse in use
constexpr u16 MOUSE_EXTRA_BUTTONS = 0x92FA;  // ORed into mouse_state's result
constexpr u16 MOUSE_X = 0x92FC;              // position in pixels as the module keeps it
constexpr u16 MOUSE_Y = 0x92FE;
constexpr u16 POINTER_SURFACE = 0x9300; // dos_surface {16, 16, 06D4h, DS}
constexpr u16 MOUSE_VIDEO_MODE = 0x9308;
constexpr u16 POINTER_HIDE_COUNT = 0xA899; // i8: 0 shown, negative hidden, 80h replaying
constexpr u8 POINTER_REPLAYING = 0x80;

inline bool mouse_game_draws_pointer() {
    return ds_read16(GAME_DRAWS_POINTER) != 0;
}
inline u8 mouse_hide_count() {
    return ds_read8(POINTER_HIDE_COUNT);
}

// Game functions of segment 0B68h.
void mouse_pointer_unhide();
void mouse_pointer_hide();
// Sets up the driver and the module; AX = word DS:83ACh.
u16 mouse_initialize(u16 use, u16 mode);
// AX = x AND 15, BX = y AND 15.
u16 mouse_pointer_set_hot_spot(u16 x, u16 y);
// The driver's event routine (CX, DX = driver position); every register kept.
void mouse_driver_callback(u16 x, u16 y);
// The shown case of the event routine without the hold and hide tests.
void mouse_event_handler(u16 x, u16 y);
void mouse_pointer_hold();
// Replays a move recorded during the hold; CX, DX = the pending position, BL = the count.
void mouse_pointer_release();
// Near: CX, DX shifted; they become the position when the driver draws the pointer.
void mouse_store_position(u16 x, u16 y);
// Writes the position to DS:px and DS:py; AX = buttons OR word DS:92FAh.
u16 mouse_state(u16 px, u16 py);
void mouse_pointer_hold_if_drawn();

// Position tests of the input code against its copy at DS:07E8h/07EAh (signed).
u16 mouse_in_rectangle(u16 x, u16 y, u16 width, u16 height);
u16 mouse_within_bounds(u16 x1, u16 y1, u16 x2, u16 y2);
