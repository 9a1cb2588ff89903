// Form pull-downs: how an item of a form opens its list and how the user picks an option from
// it, and the three checks through which the map screen hands the menu bar its clicks and keys.
// The choice comes back in the form's result word (form.h): the chosen option's id, or 0.
//
// The list's rectangle: x = the item's x, y = the bar's height + 2 (fh(bar font) + title_top +
// 3), w = list_width + 2, h = line_spacing + K x (line_spacing + fh(list font)) + 2 for K
// visible options; moved left and up to fit the screen (320 x 200, or the screen surface's size
// in the wide map mode). fh is form_font_height: a font height of 6 counts as 5.
//
// The pull-down loop runs one pass a clock tick: music, mouse, then the keys (Enter, Escape,
// Up/Down and the keypad's 8 and 2, Left/Right, an option's hot key), a release of the button,
// and a tap of Alt, which ends the list as Enter does.
#pragma once

#include "machine.h"

// BIOS keyboard flags (0040:0017h), bit 3: Alt held.
constexpr u16 FORM_BIOS_KEY_FLAGS = 0x0017;
constexpr u8 FORM_ALT_HELD = 0x08;

u16 form_item_dropdown_rectangle(far_pointer item, u16 x, u16 y, u16 width, u16 height,
                                 u16 inner_left, u16 first_line_top);
void form_item_draw_dropdown(far_pointer item, far_pointer selected);
void form_item_pull_down(far_pointer item);
u16 form_check_click(u16 pull_down, far_pointer form);
u16 form_check_menu_hotkey(u16 key, far_pointer form);
u16 form_check_option_hotkey(u16 key, far_pointer form);
// The menu bar across the top of the screen with the form's visible items, the selected one
// (or none) on its open-title colour; shown at once when show is nonzero. The wide map mode's
// stretch of the bar is not in this build yet.
void form_draw_bar(far_pointer form, far_pointer selected, u16 show);
