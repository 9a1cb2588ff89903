// The European market of each power's home port: prices that move one step at a time, driven
// by a volume per good that trades push and that drifts every turn; the crops and the
// manufactured goods pull toward targets set by the market totals. Every function works on the
// selected power (european_nation_select).
//
// The goods table (names.h, goods_market_value): per good the lowest and highest starting
// price, floor, ceiling, spread, rise threshold R, fall threshold F, drift and trade shift.
// The market totals are the game header's market_base_volume words; the sell-price table is
// 4 x 16 bytes at DS:84BCh.
#pragma once

#include "machine.h"

constexpr u16 MARKET_SELL_PRICES = 0x84BC; // u8, + 16 n + g
constexpr u16 MARKET_GOODS = 16;
constexpr u16 MARKET_FLOOR = 2;
constexpr u16 MARKET_CEILING = 3;
constexpr u16 MARKET_SPREAD = 4;
constexpr u16 MARKET_RISE = 5;
constexpr u16 MARKET_FALL = 6;
constexpr u16 MARKET_DRIFT = 7;
constexpr u16 MARKET_SHIFT = 8;

constexpr u16 MARKET_TEXT_PRICEUP = 0x1B31;   // "PRICEUP"
constexpr u16 MARKET_TEXT_PRICEDOWN = 0x1B39; // "PRICEDOWN"

// The price pass with the quiet flag: no box is shown when it is set. The game function below
// sets it while the verifier compares a call, so that only one side shows its boxes.
u16 european_market_adjust_prices_quiet(u16 reset, i16 good, bool quiet); // not a game function

// ---- queries ----
u16 european_market_buy_price(i16 good);
u16 european_market_sell_price(i16 good);
u16 european_market_boycotted(i16 good);
// AX = a x p / 100 (16-bit, truncated); DX the remainder, CX 100.
i16 european_market_volume_bias(i16 amount);

// ---- commands ----
// The price pass of the selected power; the number of price changes of a human power.
u16 european_market_adjust_prices(u16 reset, i16 good);
u16 european_market_lower_price(i16 good);
i16 european_market_record_purchase(i16 good, i16 amount);
i32 european_market_record_sale(i16 good, i16 amount);
i16 european_market_buy(i16 unit, i16 good, i16 amount);
i16 european_market_sell(i16 unit, i16 hold, i16 amount);
