// What the European powers call in modules that are built elsewhere. Each group names its
// provider; pending_europe_needs.cpp holds the placeholders until the provider exists, and the
// provider's change deletes its group here, its rows in catalogue.txt and its placeholders.
// (The Europe screen's run, the per-turn statistics and the whole-screen redraw are the game
// flow's needs already: game_flow_needs.h.)
#pragma once

#include "machine.h"

// ---- provided by the trade routes ----

// ---- provided by the voyages ----

// ---- provided by the colony turn ----

// ---- provided by the map view ----
