// The colony screen's mouse and keys: which area a mouse event belongs to (the area of its
// press, or the drop target of a drag), the filtering of pointer rests, the dispatch to the
// click handlers, the exit button, the population row's hit test, the drags of colonists and
// goods with their pointer images, and the keys (general keys, cheat keys, and the arrows and
// Enter by the focused part of the screen).
#pragma once

#include "machine.h"

// ---- queries ----
i16 colony_screen_area_at_mouse();
i16 colony_screen_colonist_at_mouse();

// ---- commands ----
void colony_screen_handle_mouse();
void colony_screen_click_exit();
void colony_screen_drag_colonist(i16 colonist);
void colony_screen_drag_goods(i16 goods, i16 amount);
void colony_screen_end_drag();
void colony_screen_set_drag_pointer(u16 sprite, u16 mode, far_pointer sheet);
void colony_screen_handle_key(i16 key);

// The areas of the screen (colony_screen_area_at_mouse) and the two drag kinds.
constexpr i16 CS_AREA_NONE = 20;
constexpr i16 CS_DRAG_COLONIST = 6;
constexpr i16 CS_DRAG_GOODS = 7;
