// What the Europe screen's "TRAIN" and "BUY" buttons open: the experts the crown trains for
// gold and the wares it sells (artillery and ships), cheapest first, with what the treasury
// cannot pay greyed out; and europe_create_unit, which makes a unit of the selected power on
// its docks.
#pragma once

#include "machine.h"

i16 europe_create_unit(u16 specialty);
void europe_train();
void europe_purchase();
void europe_text_append_unit_price(u16 line, u16 scratch, u16 column, i16 price);
