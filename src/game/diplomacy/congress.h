// The continental congress screen: the hall (picture CCBKGD) with the portraits of the fathers
// a power holds in fixed places (sheets CC-00 to CC-24, sprite 1 placed by its own position
// words), drawn in the order of DS:123Ah; a new father appears by the screen's dissolve.
#pragma once

#include "machine.h"

void continental_congress_draw_fathers(i16 power);
// father: the new father, shown last by a dissolve; -1 for none.
void continental_congress_show(i16 power, i16 father);
