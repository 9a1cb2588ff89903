// Message layout: the size and place of a text box on the 320 x 200 screen and of its parts
// (icon column, wrapped text, option elements or text fields, help hint, a portrait beside or
// above the box), written into the geometry fields of the message record; and the line
// wrapping that the drawing also uses.
#pragma once

#include "machine.h"

// The longest line the wrapping assembles and the longest word with its blank.
constexpr u16 MESSAGE_WRAP_LINE_MAX = 263;
constexpr u16 MESSAGE_WRAP_WORD_MAX = 87;
// The layout's error code when the box does not fit the screen.
constexpr u16 MESSAGE_ERROR_TOO_BIG = static_cast<u16>(-81);

// 0 laid out; 1 nothing in the box.
u16 message_layout(far_pointer message);
// The text's height in pixels; with draw set it also draws the lines.
u16 message_wrap_lines(u16 draw, far_pointer message);
