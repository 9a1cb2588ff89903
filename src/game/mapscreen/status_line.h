// The status line: one message, built by appending words to one 80-byte text and shown for a
// number of clock ticks in a kind (its colour) over a strip of the screen: the top line of the
// map screen, a strip of their own on the colony and Europe screens. A new message replaces
// the shown one after a short wait; nothing is queued.
#pragma once

#include "machine.h"

constexpr u16 STATUS_SHOWN = 0x004A;         // u8: a text is shown
constexpr u16 STATUS_SHOWN_IN_DRAG = 0x004B; // u8: low byte of the drag word when shown
constexpr u16 STATUS_KIND = 0x004C;          // u8
constexpr u16 STATUS_TEXT = 0x2D54;          // char[80]
constexpr u16 STATUS_TEXT_SIZE = 80;
constexpr u16 STATUS_EXPIRY = 0x2DA4; // i32: the clock tick at which the text expires
constexpr u16 STATUS_AREA_WIDTH = 0x2CC6;
constexpr u16 STATUS_AREA_HEIGHT = 0x2CC8;
constexpr u16 STATUS_AREA_X = 0x2CCA;
constexpr u16 STATUS_AREA_Y = 0x2CCC;
constexpr u16 STATUS_LABELS = 0x2DBA; // u16 string number of MISC label n at +2n
constexpr u16 STATUS_DRAG = 0x07EE;   // nonzero while a screen drags an item
constexpr u16 STATUS_DRAG_KEEPS_TEXT = 0x07F6;
constexpr u16 STATUS_PATTERN_SURFACE = 0x14BA;   // near pointer to the pattern surface, 0 none
constexpr u16 STATUS_NATION_ADJECTIVES = 0x8D0A; // u16 string number per nation
constexpr u16 STATUS_HOME_PORTS = 0x838C;        // u16 string number per nation
constexpr u16 STATUS_BACKGROUND_PATTERN = 34;    // the background code that means the pattern
constexpr u16 STATUS_WAIT_TICKS = 30;            // a text nearer its expiry is waited for
constexpr u16 STATUS_LABEL_TICKS = 120;

// The wide map mode's plane width while the mode is on, 0 while it is off (tests put their own
// in).
extern u16 (*status_wide_width)(); // not a game function

// Building the text: each appends and then one space, never past 79 characters and the NUL.
void status_append(far_pointer text);
void status_append_table_string(u16 n);
void status_append_label(u16 n);
void status_append_number(u16 n);
void status_append_long(u32 n);
void status_append_gold(u32 amount);
// The length the text had; its last character is dropped when it was not empty.
u16 status_remove_last_character();

// Showing and hiding. status_show returns the expiry tick and draws nothing.
u32 status_show(u16 kind, u16 ticks);
u32 status_show_and_draw(u16 kind, u16 ticks);
u32 status_show_now(u16 kind, u16 ticks);
// Draws the shown text, or text when none is shown; show: also puts the area on the screen.
void status_draw(u16 show, far_pointer text);
void status_hide(u16 erase);
// 1 when the shown text has expired and was hidden (its pixels stay), else 0.
u16 status_expire();
// Lets a text that expires within 30 ticks run out (a key or a button cuts it short), then
// discards the pending keys.
void status_wait();
// AX = height.
u16 status_set_area(u16 x, u16 y, u16 width, u16 height);
// The kind's text colour and the background code, written to the words DS:colour and
// DS:background.
void status_kind_position(u16 kind, u16 colour, u16 background);
void status_draw_background(u16 code);

// Ready-made messages.
void status_show_label(u16 label, u16 kind);
void status_show_message_label(u16 label, u16 ticks);
void status_show_unit_label(u16 unit, u16 label);
void status_show_unit_sailing(u16 unit);
void status_show_unit_inbound(u16 unit);
void status_show_unit_arriving(u16 unit);
