// Fonts and text drawing: the font loader, text widths, text drawing through the four font
// colours, and the shorthands that write in the large and the tiny font on screen_surface.
//
// font_data (at offset 0 of its memory block):
//   +0 u8 height   +1 u8 widest width   +1 + c u8 width of character c (1 to 128)
//   +130 + 2 (c - 1) u16 offset of character c's glyph rows from the font's start
//   glyph rows: ceil(width / 4) bytes a row, 2 bits a pixel, leftmost in the highest bits
#pragma once

#include "machine.h"

constexpr u16 FONT_COLORS = 0x269E; // 4 bytes: colours of pixel values 0 to 3 (255 transparent)
constexpr u16 LARGE_FONT = 0x268A;  // far pointer
constexpr u16 TINY_FONT = 0x089E;   // far pointer
constexpr u16 GAME_COLORS = 0x0830; // +0 the main text colour, +3 the large font's second colour

far_pointer font_load(u16 name);
// AX: the caller's BH in the high byte, colour 3 in the low byte.
u16 font_set_colors(u8 colour0, u8 colour1, u8 colour2, u8 colour3);
u16 font_text_width(u16 spacing, far_pointer text, far_pointer font);
u16 font_draw_text(u16 x, u16 y, u16 surface, u16 spacing, far_pointer text, far_pointer font);
u16 large_text_draw(far_pointer text, u16 x, u16 y);
u16 large_text_draw_colored(far_pointer text, u16 x, u16 y, u16 colour1, u16 colour2);
u16 large_text_draw_right_aligned(far_pointer text, u16 x, u16 y, u16 colour1, u16 colour2);
u16 large_text_width(far_pointer text);
u16 large_text_draw_centered(far_pointer text, u16 x, u16 width, u16 y, u16 colour1, u16 colour2);
u16 tiny_text_draw(far_pointer text, u16 x, u16 y);
u16 tiny_text_draw_colored(far_pointer text, u16 x, u16 y, u16 colour);
u16 tiny_text_draw_right_aligned(far_pointer text, u16 x, u16 y, u16 colour);
u16 tiny_text_width(far_pointer text);
u16 tiny_text_draw_centered(far_pointer text, u16 x, u16 width, u16 y, u16 colour);

// Host forms for the game functions' C bodies: font_colors = {255, colour 1, 2, 3}, and the
// width of a text at spacing 0 in the font whose far pointer lies at DS:font_address.
void font_set_colors_wrapper(u8 colour1, u8 colour2, u8 colour3); // not a game function
u16 font_text_width_wrapper(far_pointer text, u16 font_address);  // not a game function
