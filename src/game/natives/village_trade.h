// Trading with a village: a Wagon Train or a ship offers one hold of goods, the village names
// a price, and the carrier sells, haggles or gives the goods away; then the village may offer
// one of its own goods, again with haggling. A Wagon Train that rides into a hostile village
// may be turned away or vanish. Prices and wants come from the trade tables (trade_values.h),
// which a visit leaves sorted.
//
// Fields of the selected village it keeps: +7 the good whose haggling failed (255 none, 254 a
// failed purchase), +8 the good last sold to it, +9 the good last bought from it (255 none).
#pragma once

#include "machine.h"

// Labels (string-table words of the LABELS MISC lines 32, 41, 42).
constexpr u16 TRADE_LABEL_NOTHING = 0x2DFA;
constexpr u16 TRADE_LABEL_WAGONS = 0x2E0C;
constexpr u16 TRADE_LABEL_HOLDS = 0x2E0E;
constexpr u16 TRADE_AMOUNT_UNLOADED = 0x8DC4; // i16, the hold last unloaded
constexpr u16 TRADE_SEED_WORD = 0x83A6;
constexpr u8 TRADE_FAILED_PURCHASE = 254;
constexpr u8 TRADE_NONE = 255;

// ---- commands ----
// One visit of the carrier to the selected village (the village argument is not read). A
// negative nation only prepares the trade tables.
void unit_trade_with_village(i16 unit, i16 village, i16 nation, i16 tribe);
// A Wagon Train riding into a hostile village: 1 when it was destroyed, else 0.
i16 unit_trade_with_hostile_village(i16 unit, i16 village, i16 nation, i16 tribe);
