// The colony table: selecting a colony, finding colonies, founding, joining and deleting them,
// and what the powers have seen of them. The selected colony (colony_record.h) is the one that
// every selected_colony_* function works on.
#pragma once

#include "machine.h"

// ---- queries ----
// The colony on map tile (x, y), or -1; only on an inner tile that the map marks as a European
// settlement. A mark without a record shows "COLONYFLAG" and gives -1.
i16 colony_at(i16 x, i16 y);
// 1 when power n knows colony c (its own, everything revealed, or seen).
i16 colony_known_to_nation(i16 c, i16 n);
// The selected colony's liberty share in percent, 0-100.
i16 selected_colony_liberty_percent();

// ---- commands ----
// Selects colony i (kept as given; colony 0's record and not player-owned when out of range).
void colony_select(i16 i);
// Selects and returns the colony of the nation (negative: any) in the land region (-1 any, -2
// the region of (x, y) and coastal colonies only) nearest to (x, y); -1 when none. The distance
// goes to DS:8DB8h (9999 when none).
i16 colony_find_nearest(i16 x, i16 y, i16 nation, i16 region);
// Fills the combat record of colony c's guns (DS:5372h) with strength s.
void colony_gun_type_set(i16 c, i16 s);
// Founds a colony of the nation on (x, y) with the unit (negative: none) as its first
// colonist; returns its index, -1 when the table is full. Leaves it selected.
i16 colony_create(i16 nation, i16 x, i16 y, i16 unit);
// Deletes colony c and closes the gap; trade-route stops and unit homes follow.
void colony_delete(i16 c);
// The unit on colony c's tile asks to join as a farmer: 0 joined, 1 refused.
i16 colony_unit_join(i16 c, i16 unit);
// The unit on colony c's tile joins as a farmer without asking.
void colony_unit_join_unchecked(i16 c, i16 unit);
// Records colony c's population and fort level as power n sees them; returns the level.
i16 colony_update_seen_by_nation(i16 c, i16 n);
