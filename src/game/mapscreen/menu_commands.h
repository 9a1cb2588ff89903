// The map screen's menu commands: menu_command_execute carries out the option id that the menu
// bar's form left (chosen with the mouse, a pull-down or a hot key). Most ids call a handler of
// another module; the zoom commands of the wide map mode step through the fine tile sizes
// (wide_view_zoom_steps), and after every command the Orders menu is brought up to date.
#pragma once

#include "machine.h"

#include <array>

// The wide map mode's tile sizes, in pixels, largest first.
constexpr std::array<i16, 8> wide_view_zoom_steps = {16, 14, 12, 10, 8, 6, 4, 2};

// The step index of a wide tile size (0 for 16 or more, 7 below 4).
int wide_view_zoom_step_of(i16 tile_size); // not a game function
// The zoom level that a step's tile size is drawn from.
i16 wide_view_zoom_level_of_step(int step); // not a game function

void menu_command_execute(u16 id);
