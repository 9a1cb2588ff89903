// The list boxes of the trade routes and the go-to order: the destinations a unit can reach,
// the routes, the current route's stops and the goods. Each answers the chosen value, or a
// negative value when nothing was chosen.
#pragma once

#include "machine.h"

constexpr i16 ROUTE_CHOICE_EUROPE = 999;
constexpr i16 ROUTE_CHOICE_REMOVE_STOP = 1000;

// Europe (999) and the colonies the unit can reach (unit negative: every colony of the nation to
// move), "(Remove Stop)" (1000) when asked for; -1 when nothing was chosen or could be listed.
i16 unit_choose_destination(i16 unit, i16 preselected, i16 skip_own_colony, i16 offer_removal);
// Kind 0 every route, 2 the sea routes, any other value the land routes; the route or -1.
i16 trade_route_choose(i16 kind, i16 preselected, u16 section);
// A stop of the current route, or -1.
i16 trade_route_choose_stop(i16 preselected);
// A good 0-15, or a negative value.
i16 trade_route_choose_cargo(u16 section);

// ---- host helpers of the trade-route modules ----
// Appends the far text to the near text at s.
void trade_route_text_append_far(u16 s, far_pointer text); // not a game function
