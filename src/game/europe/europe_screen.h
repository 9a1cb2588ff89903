// The Europe screen's run loop, its mouse areas and its drags: europe_screen_run enters the
// screen for a power, runs the input loop until the player leaves, and gives the map screen
// back. State words: europe_screen_state.h.
#pragma once

#include "machine.h"

void europe_screen_run(u16 power, u16 unit);
void europe_screen_handle_mouse();
i16 europe_screen_area_at_mouse();
void europe_screen_click_exit();
void europe_screen_drag_goods(i16 goods, i16 amount);
void europe_screen_drag_ship(i16 unit, u16 label);
void europe_screen_drag_ship_at_sea(i16 unit, u16 label);
void europe_screen_end_drag();
void europe_screen_update();
void europe_screen_start_ship_drag(i16 unit, u16 label, i16 kind);
void europe_screen_set_drag_pointer(u16 sprite, u16 silhouette, far_pointer sheet);
