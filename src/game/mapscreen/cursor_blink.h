// The map screen's blink step: each call flips the blink phase (DS:929Ch) and redraws the one
// tile under the map cursor, so that in view mode the cursor frame and in move mode the
// selected unit show and hide in turn. It keeps the cursor on the selected unit in move mode,
// the end-of-turn line drawn while the turn waits, the cursor's minimap tile current, and in the
// wide map mode notices a changed window size. screen_dissolve (screen_show.h) is the map
// screen's way of bringing a whole picture onto the screen.
#pragma once

#include "machine.h"

constexpr u16 MAP_CURSOR_SPRITE = 19; // + zoom: the cursor frames of the icon sheet

void map_cursor_blink();
