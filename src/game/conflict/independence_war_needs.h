// What the war of independence calls in modules that are built elsewhere. Each group names its
// provider; pending_independence_war_needs.cpp holds the placeholders until the provider
// exists, and the provider's change deletes its group here, its rows in catalogue.txt and its
// placeholders.
#pragma once

#include "machine.h"

// ---- provided by independence (the declaration's part of the module) ----
// Centres the map view on an event's tile when it is an inner tile.
void map_view_show_event_tile(i16 x, i16 y);
