// Pictures (.PIK packed files: an 8-byte info item {u16 height, u16 width, 4 bytes}, the pixels
// row after row, an optional 768-byte palette) and the screen preparations between the
// programs' phases.
#pragma once

#include "surface.h"

u16 picture_load(u16 name, dos_surface_value surface, u16 bottom, far_pointer palette);
u16 picture_load_into_surface(u16 name, dos_surface_value surface, u16 bottom);
void screen_fade_out();
