// The colony screen's mouse areas, drags and keys (built with the screen's input; the loop of
// colony_screen.cpp calls them through their wrappers).
#pragma once

#include "machine.h"

void colony_screen_handle_mouse();
void colony_screen_end_drag();
void colony_screen_handle_key(i16 key);
