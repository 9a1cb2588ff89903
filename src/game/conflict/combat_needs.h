// What combat calls in modules that are built elsewhere. Each group names its provider;
// pending_combat_needs.cpp holds the placeholders until the provider exists, and the provider's
// change deletes its group here, its rows in catalogue.txt and its placeholders.
#pragma once

#include "machine.h"

// ---- provided by the natives ----

// ---- provided by the reports (first events) ----

// ---- provided by the map screen ----
// Animates the unit from (x1, y1) to (x2, y2) with the draw flags; other, when not negative,
// is drawn on its own tile meanwhile.
void unit_animate_move(i16 unit, u16 flags, i16 other, i16 x1, i16 y1, i16 x2, i16 y2);
