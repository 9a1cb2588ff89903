// The data-segment texts of the trade routes (data_segment.ledger): the GAME.TXT sections they
// show and the short texts they build names from; and the names tables' entries they read.
#pragma once

#include "machine.h"

constexpr u16 ROUTE_TEXT_SAILPORT = 0x1380;      // "SAILPORT"
constexpr u16 ROUTE_TEXT_TRAVELPLACE = 0x1389;   // "TRAVELPLACE"
constexpr u16 ROUTE_TEXT_TRADESTART = 0x1395;    // "TRADESTART"
constexpr u16 ROUTE_TEXT_TRADESELECT = 0x13A0;   // "TRADESELECT"
constexpr u16 ROUTE_TEXT_TRADEDELETE = 0x13AC;   // "TRADEDELETE"
constexpr u16 ROUTE_TEXT_TRADENONE = 0x13B8;     // "TRADENONE"
constexpr u16 ROUTE_TEXT_TRADENONE2 = 0x13C2;    // "TRADENONE2"
constexpr u16 ROUTE_TEXT_CARGOLOAD = 0x13CD;     // "CARGOLOAD"
constexpr u16 ROUTE_TEXT_CARGOUNLOAD = 0x13D7;   // "CARGOUNLOAD"
constexpr u16 ROUTE_TEXT_TRADENAME = 0x13E3;     // "TRADENAME"
constexpr u16 ROUTE_TEXT_SUREDELETE = 0x13ED;    // "SUREDELETE"
constexpr u16 ROUTE_TEXT_TRADEMANY = 0x13F8;     // "TRADEMANY"
constexpr u16 ROUTE_TEXT_TRADETYPE = 0x1402;     // "TRADETYPE"
constexpr u16 ROUTE_TEXT_TRADENAMES = 0x140C;    // "TRADENAMES"
constexpr u16 ROUTE_TEXT_ROUTELOOP = 0x1417;     // "ROUTELOOP"
constexpr u16 ROUTE_TEXT_WAREHOUSEFULL = 0x1421; // "WAREHOUSEFULL"
constexpr u16 ROUTE_TEXT_EMPTY = 0x142F;         // ""
constexpr u16 ROUTE_TEXT_BLANK = 0x1430;         // " "
constexpr u16 ROUTE_TEXT_OPEN = 0x1432;          // " ("
constexpr u16 ROUTE_TEXT_CLOSE = 0x1435;         // ")"
constexpr u16 ROUTE_TEXT_LETTER_A = 0x1437;      // " A"

// String-table indices filled by the names tables (a word each).
constexpr u16 ROUTE_LABEL_MORE = 0x93AA;        // CTITLE "(More)"
constexpr u16 ROUTE_LABEL_TITLE = 0x93DE;       // ROUTE "TRADE ROUTE PLAN"
constexpr u16 ROUTE_LABEL_NAME = 0x93E0;        // "Name:"
constexpr u16 ROUTE_LABEL_TYPE = 0x93E2;        // "Type:"
constexpr u16 ROUTE_LABEL_SEA = 0x93E4;         // "Sea"
constexpr u16 ROUTE_LABEL_LAND = 0x93E6;        // "Land"
constexpr u16 ROUTE_LABEL_STOP = 0x93E8;        // "Stop"
constexpr u16 ROUTE_LABEL_UNLOAD = 0x93EA;      // "Unload"
constexpr u16 ROUTE_LABEL_LOAD = 0x93EC;        // "Load"
constexpr u16 ROUTE_LABEL_REMOVE_STOP = 0x93EE; // "(Remove Stop)"
constexpr u16 ROUTE_LABEL_OK = 0x2E16;          // MISC "OK"
constexpr u16 ROUTE_HOME_PORTS = 0x838C;        // + 2 nation
constexpr u16 ROUTE_COUNTRIES = 0x8D42;         // + 2 nation
constexpr u16 ROUTE_GOOD_NAMES = 0x97C0;        // + 2 good

// The status line's labels (MISC, by number).
constexpr u16 ROUTE_STATUS_NOTHING_TO_SHIP = 20;
constexpr u16 ROUTE_STATUS_HOLDS_FULL = 21;
constexpr u16 ROUTE_STATUS_HOLDS_EMPTY = 22;
constexpr u16 ROUTE_STATUS_LOADING = 23;
constexpr u16 ROUTE_STATUS_UNLOADING = 24;
constexpr u16 ROUTE_STATUS_ONTO = 25;
constexpr u16 ROUTE_STATUS_IN = 26;

inline u16 route_table_word(u16 at) {
    return ds_read16(at);
}
