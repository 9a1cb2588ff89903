// The computer players' business in Europe: once a turn a computer power receives its turn's
// bonus, buys ships, recruits immigrants, equips the colonists on the docks, recruits soldiers
// for its biggest ship, and sells, buys and sends its ships back; with the purchase test and
// the small helpers of that turn.
#pragma once

#include "machine.h"

// The power's turn in Europe.
void ai_nation_buy_in_europe(u16 power);
// Whether purchase row k may be bought: always 1.
u16 ai_purchase_allowed(u16 k);
// A rolled purchase of row k: under the power's strategy the ship-purchase knob and decision 4
// may refuse it (0); otherwise ai_buy_unit(row).
u16 ai_purchase_roll(u16 power, u16 row);
// An expert put to arms gives its specialty to the first waiting recruit that is no expert
// (28, none, when all three are experts).
void ai_swap_with_dock_recruit(i16 unit);
// Adds a signed amount to the selected power's gold; a gain is clamped as every gain of gold.
void ai_add_current_nation_gold(i16 amount);
