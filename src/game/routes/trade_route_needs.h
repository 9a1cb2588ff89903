// What the trade routes call in game modules that are not built yet: moving goods between a
// carrier and the selected colony (the colony screen's transfers), and buying, selling and the
// boycotts in Europe. Each is a game function whose body is a placeholder
// (pending_trade_route_needs.cpp) until its own module lands.
#pragma once

#include "machine.h"

// Loads up to 100 of the good from the selected colony; 0 when it loaded.
u16 colony_load_cargo(i16 unit, i16 good, u16 do_load, u16 ask);
// Moves the unit's first hold of the good into the selected colony; 0 when it unloaded.
u16 colony_unload_cargo(i16 unit, i16 good, u16 ask);
// Buys goods for the unit in Europe.
u16 europe_buy_goods(i16 unit, i16 good, u16 amount_flag, u16 ask);
// Sells the unit's first hold of the good in Europe.
u16 europe_sell_goods(i16 unit, i16 good, u16 ask);
// Offers to lift the power's boycott of the good; 1 when lifted.
u16 europe_offer_lift_boycott(i16 good);
