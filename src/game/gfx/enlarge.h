// The enlarged dithered copy: a rectangle of one surface copied into another three halves as
// large in both directions, the doubled pixels broken up with the game's ordered dither.
#pragma once

#include "surface.h"

// The rows word (SS:SP+30) is counted down to 0 in place. AX = the vertical toggle x 256 + the
// last colour written, BX = the dither phase, CX = 0, DX = the horizontal toggle.
u16 surface_copy_enlarged_dithered(dos_surface_value source, dos_surface_value destination, u16 sx,
                                   u16 sy, u16 dx, u16 dy, u16 columns, u16 rows);
