// The trade route editor, a full-screen page over the map screen on which the player renames a
// route and edits its stops and their cargo lists by clicking, and the TRADE menu's commands
// "Change a Route", "New Route" and "Remove a Route".
#pragma once

#include "machine.h"

constexpr u16 TRADE_ROUTE_EDITOR_OPEN = 0xA89D; // u8, 1 while the editor's loop runs
constexpr u16 TRADE_ROUTE_EDITOR_UNIT = 0xA160; // i16, the display unit of this editing
constexpr u16 TRADE_ROUTE_LAST_EDITED = 0x1D69; // u8, preselected by "Change a Route"

// Negative: the player chooses the route first.
void trade_route_edit(i16 route);
void trade_route_create();
void trade_route_delete_dialog();
void trade_route_editor_draw();
// The pictures of the current stop's list (0 unload, else load) from x, y on.
void trade_route_editor_draw_cargo_list(i16 list, u16 x, u16 y);
void trade_route_editor_handle_click();
void trade_route_editor_click_stop_row();
void trade_route_editor_change_stop();
void trade_route_editor_edit_cargo(i16 list);
// 1 when the call of the function named would open a list box or a text input for the mouse
// position (so the verifier leaves that call alone).
u16 trade_route_editor_edit_cargo_opens_dialog(i16 list);
u16 trade_route_editor_click_stop_row_opens_dialog();
u16 trade_route_editor_handle_click_opens_dialog();
