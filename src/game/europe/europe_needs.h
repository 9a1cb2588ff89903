// What the European powers call in modules that are built elsewhere. Each group names its
// provider; pending_europe_needs.cpp holds the placeholders until the provider exists, and the
// provider's change deletes its group here, its rows in catalogue.txt and its placeholders.
// (The Europe screen's run, the per-turn statistics and the whole-screen redraw are the game
// flow's needs already: game_flow_needs.h.)
#pragma once

#include "machine.h"

// ---- provided by the Europe screen ----
// A unit of the selected power on its docks with the specialty; its index, negative for none.
i16 europe_create_unit(u16 specialty);
void europe_screen_reload();
void europe_screen_redraw();
i16 europe_count_dock_units();

// ---- provided by independence ----
void nation_update_rebel_sentiment(u16 nation);

// ---- provided by the voyages ----

// ---- provided by the colony turn ----

// ---- provided by the map view ----
