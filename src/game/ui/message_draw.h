// Message drawing on screen_surface: the frame and background, the portrait, the wrapped text,
// the option elements, the icons, the text fields and the help hint; the text primitive with
// its marks ("{" "}" highlight, "~" hot key, "|" end); the box colours from "TEXTCOLR"; the
// choosing and loading of portraits (tribe leaders "IND<t>A<mood>", the king "KING" with his
// face sheet "KIN2", advisors "MSS<n>", European leaders "MYR<n>").
//
// King animation (DS): A5AEh u16 king_frame (the face sprite shown, 0 none), A5B0h u32
// king_frame_time (the clock at which the next face shows).
#pragma once

#include "machine.h"
#include "surface.h"

constexpr u16 MESSAGE_KING_FRAME = 0xA5AE;
constexpr u16 MESSAGE_KING_FRAME_TIME = 0xA5B0;

u16 message_draw(far_pointer message);
void message_draw_frame(far_pointer message, u16 x, u16 y, u16 width, u16 height);
void message_fill_rectangle(u16 x, u16 y, u16 width, u16 colour, u16 box_y, u16 box_x, u16 height,
                            dos_surface_value surface);
u16 message_draw_text(u16 x, u16 y, u16 flags, far_pointer text, far_pointer style);
void message_set_font_colors(u16 disabled, u16 highlighted, far_pointer style);
u16 message_draw_line(u16 x_offset, u16 y, far_pointer text, far_pointer message);
void message_draw_elements(u16 redraw, far_pointer message);
void message_draw_icons(u16 labels, u16 clear, u16 outline, far_pointer message);
void message_draw_text_fields(u16 show, far_pointer message);
void message_select_icon(far_pointer message, far_pointer icon);
void message_draw_help_hint(far_pointer message);
void message_draw_portrait(far_pointer message);
void message_show_on_screen(far_pointer message);
void message_load_colors();
void message_set_tribe_leader_portrait(far_pointer message);
u16 message_load_portrait(far_pointer message);
