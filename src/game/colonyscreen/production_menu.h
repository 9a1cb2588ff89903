// The production menu (what the colony's carpenters build next, each line with the hammers
// and tools still missing) and the purchase of the current production for gold.
#pragma once

#include "machine.h"

// ---- commands ----
void production_menu_add_line(far_pointer box, i16 code);
void selected_colony_choose_production();
void selected_colony_buy_production();

constexpr u16 CS_SECTION_BUYME0 = 0x0B0D;
constexpr u16 CS_SECTION_BUYME1 = 0x0B14;
