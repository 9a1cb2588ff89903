// The map screen's two modes and the selection of the unit that takes the player's orders. In
// move mode the selected unit blinks and takes the keys; in view mode a cursor moves freely and
// nothing is selected for orders.
//
// map_screen_mode (game header words, saved with the game):
//   5390h i16 mode: 0 move mode, 1 view mode        5392h i16 selected unit, -1 none
//   53C4h i16 the human turn goes on                53C6h i16 the end of the turn is reached
// Read besides: 5394h the nation to move, 97B0h the player was asked for input in move mode
// this turn, 5382h bit 7 advisor hints, 5383h bit 3 wait at the end of the turn, 1EA2h the
// blink word (map_view_draw.h), the cursor (map_view.h) and the menu bar form (DS:0896h).
#pragma once

#include "machine.h"

constexpr u16 MAP_SCREEN_MODE = 0x5390;
constexpr u16 MAP_SCREEN_SELECTED_UNIT = 0x5392;
constexpr u16 MAP_SCREEN_TURN_GOES_ON = 0x53C4;
constexpr u16 MAP_SCREEN_END_OF_TURN = 0x53C6;
constexpr u16 MAP_SCREEN_ASKED_THIS_TURN = 0x97B0;
constexpr i16 MAP_MODE_MOVE = 0;
constexpr i16 MAP_MODE_VIEW = 1;

// The Orders menu's option ids (the menu bar's "orders" section).
enum orders_option : i16 {
    ORDER_ACTIVATE = 768,
    ORDER_WAIT = 769,
    ORDER_FORTIFY = 770,
    ORDER_FORTIFY_SHIP = 771,
    ORDER_SENTRY = 772,
    ORDER_BUILD_COLONY = 784,
    ORDER_JOIN_COLONY = 785,
    ORDER_CLEAR_TREES = 786,
    ORDER_PLOW = 787,
    ORDER_ROAD = 788,
    ORDER_LOAD = 789,
    ORDER_UNLOAD = 790,
    ORDER_PILLAGE = 791,
    ORDER_GO_TO_TOWN = 800,
    ORDER_GO_TO_TILE = 801,
    ORDER_TRADE_ROUTE = 802,
    ORDER_EUROPE = 803,
    ORDER_SKIP = 816,
    ORDER_OVERBOARD = 817,
    ORDER_DISMISS = 818,
    ORDER_DIVIDER1 = 255,
    ORDER_DIVIDER2 = 256,
};

inline i16 map_screen_word(u16 offset) {
    return static_cast<i16>(ds_read16(offset));
}
inline void map_screen_set_word(u16 offset, i16 v) {
    ds_write16(offset, static_cast<u16>(v));
}
inline bool map_screen_in_view_mode() {
    return map_screen_word(MAP_SCREEN_MODE) != MAP_MODE_MOVE;
}

void view_mode_enter();
// Keeps the selected unit while it wants orders, else (or with force) selects the next one;
// 1 when the newly selected unit is at work (fortifying, fortified, plowing, making a road).
u16 unit_select_next(i16 force);
// Lets the player pick a unit of the stack on (x, y): 0 when one was chosen, 1 when nothing
// happened.
u16 unit_stack_choose_active(i16 x, i16 y);
void orders_menu_update();
