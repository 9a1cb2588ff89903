// The computer players' turn and units.
#pragma once

#include "machine.h"

// Buys the unit of Europe purchase row k for the current nation; 1 bought, 0 not.
u16 ai_buy_unit(u16 k);
