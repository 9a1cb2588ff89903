// What combat calls in modules that are built elsewhere. Each group names its provider;
// pending_combat_needs.cpp holds the placeholders until the provider exists, and the provider's
// change deletes its group here, its rows in catalogue.txt and its placeholders.
#pragma once

#include "machine.h"

// ---- provided by the natives ----
// The village on the tile, -1 when none.
i16 village_at(i16 x, i16 y);
// Deletes the village and its native units (and may announce the tribe's end).
void village_delete(i16 village);
// Makes tribe t (0-7) the selected one (DS:8D4Eh, DS:8D50h, DS:8D52h).
void tribe_select(i16 tribe);
// The alarm word of tribe t toward European nation n.
u16 tribe_alarm(i16 tribe, i16 nation);
// Changes tribe t's alarm toward the nation by the signed amount (reason: not read).
void tribe_change_alarm(i16 tribe, i16 nation, i16 amount, i16 reason);

// ---- provided by the reports (first events) ----
// Nonzero when the first event t has been seen.
u16 first_event_seen(u16 event);

// ---- provided by the map screen ----
// Animates the unit from (x1, y1) to (x2, y2) with the draw flags; other, when not negative,
// is drawn on its own tile meanwhile.
void unit_animate_move(i16 unit, u16 flags, i16 other, i16 x1, i16 y1, i16 x2, i16 y2);
