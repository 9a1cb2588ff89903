// Icons and icon rows: amounts shown as rows of icons of icons_sheet on screen_surface, the
// icon-row table that lines several rows up, and icons with shadows.
//
// icon_rows (data segment): i16 count at DS:2CE0h; group i (at most 9): i16 amount at
// DS:2CCEh + 2i, i16 second amount at DS:2CE2h + 2i, u16 icon_word at DS:2CF4h + 2i
// (bits 0-11 the icon, bit 14 a need shown with icon 58, bit 15 every icon crossed).
#pragma once

#include "machine.h"

constexpr u16 ICON_ROWS_COUNT = 0x2CE0;
constexpr u16 ICON_ROWS_AMOUNT = 0x2CCE;
constexpr u16 ICON_ROWS_SECOND = 0x2CE2;
constexpr u16 ICON_ROWS_WORD = 0x2CF4;
constexpr u16 ICON_ROWS_MAX = 9;
constexpr u16 SHOW_ICON_NUMBERS = 0x0070;
constexpr u16 ICON_CROSS = 56;
constexpr u16 ICON_NEED = 58;

u16 icon_row_spacing(u16 icon, u16 count, u16 compute, u16 flags, u16 shift_address,
                     u16 space_address, u16 centring_width, u16 row_width, u16 x_address);
void icon_row_draw(u16 icon, u16 count, u16 drawn, u16 flags, u16 marked, u16 centring_width,
                   u16 row_width, u16 y, u16 x);
void icon_row_draw_number(u16 number, u16 x, u16 y, u16 colour, u16 box);
u16 icon_row_icon_at(u16 icon, u16 count, u16 compute, u16 flags, u16 centring_width, u16 row_width,
                     u16 y, u16 x);
void icon_draw_with_shadow(u16 icon, u16 x, u16 y, u16 flags);
void icon_rows_clear();
void icon_rows_add(u16 icon_word, u16 amount, u16 second_amount);
void icon_rows_draw(u16 x, u16 y, u16 total_width, u16 gap);
