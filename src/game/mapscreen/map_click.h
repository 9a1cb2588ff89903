// The mouse in the map view, while a button that went down there is held and on the pass that
// sees its release: the pointer's tile, the view-mode cursor following the pointer, the
// selected unit sent along a long press, a colony or a stack opened, or the view centred.
//
//   2D0Ah u32 clock at the last press in the map view
//   0B94h u8  the left button was held 21 ticks or more in move mode (go-to pointer shown)
// In the wide map mode at a fine tile size the pointer is first put on the classic grid
// (pointer_snap, input_helpers.h), so the tile arithmetic stays the classic view's; mouse_poll
// puts the true position back.
#pragma once

#include "machine.h"

constexpr u16 MAP_CLICK_PRESS_TIME = 0x2D0A;
constexpr u32 MAP_LONG_PRESS_TICKS = 21;

// 1 when the click led to an action that ends the input loop (colony screen, stack box, a
// move or a go-to), else 0.
u16 map_view_handle_click();
