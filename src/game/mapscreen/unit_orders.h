// The orders of the selected unit (the Orders menu and its keys): wait, sentry, no orders,
// fortify, plow, road, load, unload, dump cargo, go to, trade route, sail to Europe and disband,
// with the helpers they share: the treaty test next to a foreign colony, the native land
// question before a Pioneer works a tile, and the menu's abilities test and reset.
//
// Read and written: 5390h the map screen's mode, 5392h the selected unit, 5394h the nation to
// move, 5396h the viewing nation, 539Ch the unit count, 53A0h the trade-route count, 5382h bit 0
// independence, 5383h bit 5 the cheat menu, the cursor (8540h, 853Eh), the selected village and
// tribe (8D4Ah-8D53h) with the nearest-village distance 8DB8h, the portraits 1F5Ch (tribe
// leader) and 1F5Eh (advisor), 2DFAh the dump box's "nothing" label, 0896h the menu bar form.
#pragma once

#include "machine.h"

constexpr u16 ORDERS_SELECTED_TRIBE_POINTER = 0x8D4E;
constexpr u16 ORDERS_SELECTED_TRIBE_NATION = 0x8D50;
constexpr u16 ORDERS_SELECTED_TRIBE_INDEX = 0x8D52;
constexpr u16 ORDERS_NEAREST_DISTANCE = 0x8DB8;
constexpr u16 ORDERS_DUMP_NOTHING_LABEL = 0x2DFA;
constexpr u16 ORDERS_TRADE_ROUTE_COUNT = 0x53A0;
constexpr u8 ORDERS_CHEAT_MENU = 0x20; // game header byte 5383h
constexpr i16 ORDERS_DUMP_NOTHING = 99;
constexpr int ORDERS_FIX_PIONEER = 32; // KESTU_FIXES mask: a new work starts its turns at 0

// GAME.TXT section names (data segment strings).
constexpr u16 ORDERS_TEXT_HAVETREATY = 0x0430;
constexpr u16 ORDERS_TEXT_EUROPENOTLEAVE = 0x04CE;
constexpr u16 ORDERS_TEXT_NOPLOW = 0x1270;
constexpr u16 ORDERS_TEXT_NOROAD = 0x1277;
constexpr u16 ORDERS_TEXT_INDIANFOREST = 0x127E;
constexpr u16 ORDERS_TEXT_INDIANROAD = 0x128B;
constexpr u16 ORDERS_TEXT_INDIANBRIBE = 0x1296;
constexpr u16 ORDERS_TEXT_OVERBOARD = 0x12A2;
constexpr u16 ORDERS_TEXT_TRADENONE = 0x12AC;
constexpr u16 ORDERS_TEXT_TRADESELECT = 0x12B6;
constexpr u16 ORDERS_TEXT_DISBANDSHIP = 0x12C2;
constexpr u16 ORDERS_TEXT_SUREDISBAND = 0x12CE;

void selected_unit_wait();
void selected_unit_sentry();
void selected_unit_no_orders();
void selected_unit_fortify();
void selected_unit_plow();
void selected_unit_build_road();
void selected_unit_load_cargo();
void selected_unit_unload_cargo();
void selected_unit_dump_cargo();
void selected_unit_go_to();
void selected_unit_trade_route();
void selected_unit_sail_to_europe();
void selected_unit_disband();
// Sets the word at DS:colonist to 1 when the unit can work as a colonist and the word at
// DS:pioneer to 1 for Pioneers; never clears them.
void unit_order_abilities(i16 unit, u16 colonist, u16 pioneer);
// The first European nation but `nation` with a colony next to (x, y) and a peace treaty with
// `nation`, or -1.
i16 unit_next_to_foreign_colony(i16 nation, i16 x, i16 y);
// Asks about a tribe's claim on (x, y) before the unit works it: nonzero when the work goes on.
u16 native_land_claim_ask(i16 unit, i16 x, i16 y, i16 region, i16 terrain, u16 forest);
// 1 when plowing (mask 40h, forest 1) or a road (mask 0Ah, forest 0) on the selected unit's
// tile would ask a question; changes nothing.
u16 selected_unit_land_claim_check(u16 mask, u16 forest);
// Whether disbanding is refused on the cursor's tile: another nation holds it (cheat menu off).
u16 disband_tile_foreign();
// Every option of the menu bar enabled and shown.
void orders_menu_reset();
