// The crossings between the map and Europe. A ship on its way stands on no tile: the unit table
// keeps it on one of six places off the map per European nation n, one per stage, each an
// ordinary tile stack (x = y = the code):
//   244 + n  sailing to Europe, first leg      232 + n  sailing to America, first leg
//   240 + n  sailing to Europe, second leg     228 + n  sailing to America, second leg
//   236 + n  in Europe, on the docks           224 + n  arrived, waiting to be placed
// A leg lasts +22 turns (1, or 2 for some nations); each turn of a nation advances its stages
// once. A ship leaving for Europe keeps the tile it left in +9/+10 and comes back to the nearest
// free sea lane around it.
//
// Data segment:
//   DS:014Ch  i16  the Europe-screen request: 1 when the nation's turn should open the screen
//   DS:014Eh  i16  the ship the screen opens with
//   DS:838Ch  u16  per nation: the string-table entry of its home port
//   DS:9418h  u8   per nation: its ships (kept by the statistics)
//   DS:9456h  u8   per nation: units sent toward the high seas
//   DS:945Ah  u8   per nation: lowered for each land unit leaving Europe aboard a ship
//   DS:0470h  "LOOTCASH", the GAME.TXT section of treasure reaching Europe
#pragma once

#include "machine.h"

constexpr u16 EUROPE_SCREEN_REQUEST = 0x014C;
constexpr u16 EUROPE_SCREEN_SHIP = 0x014E;
constexpr u16 NATION_HOME_PORTS = 0x838C;
constexpr u16 NATION_SHIP_COUNTS = 0x9418;
constexpr u16 NATION_SEA_LANE_BOUND = 0x9456;
constexpr u16 NATION_EUROPE_LEAVERS = 0x945A;
constexpr u16 VOYAGE_TEXT_LOOTCASH = 0x0470;

// The stages as offsets from the nation number; the place's code is (n + offset) as a byte.
constexpr i16 VOYAGE_TO_EUROPE_FIRST = -12;
constexpr i16 VOYAGE_TO_EUROPE_SECOND = -16;
constexpr i16 VOYAGE_IN_EUROPE = -20;
constexpr i16 VOYAGE_TO_AMERICA_FIRST = -24;
constexpr i16 VOYAGE_TO_AMERICA_SECOND = -28;
constexpr i16 VOYAGE_ARRIVED = -32;

constexpr u8 TERRAIN_TYPE_SEA_LANE = 26;
constexpr u8 UNIT_PLAN_EUROPE = 'E'; // the plan letter of a unit bound for Europe
constexpr i16 FATHER_FAST_CROSSINGS = 5;
constexpr u16 TREASURE_TAX_CAP = 50;
constexpr u16 MUSIC_TRACK_TREASURE = 36;
constexpr u16 FIRST_EVENT_CARGO_FOR_EUROPE = 9;

// ---- queries ----
// The turns one leg takes for the unit's nation, starting or ending at column x: 1, or 2 on a
// roll of 90-100 for a nation with three ships or more and without founding father 5. The word
// after x is pushed by some callers and never read.
u16 voyage_leg_turns(i16 unit, i16 x);
// 1 when a ship of the unit's nation may appear on (x, y): an inner sea-lane tile with no units
// of another nation.
u16 map_is_free_sea_lane(i16 unit, i16 x, i16 y);

// ---- commands ----
// The selected unit (DS:5392h), a ship on the map, sets out for Europe with its passengers.
void unit_sail_to_europe();
// Gives the unit a go-to toward the nearest sea-lane tile that no other nation holds.
void unit_head_for_sea_lane(i16 unit);
// A ship on the docks sets out for America with the units there that fit into its holds.
void unit_sail_from_europe(i16 ship);
// One turn of the legs of the nation to move (DS:5394h): its units on stage from move on to
// stage to when their leg ends.
void voyage_advance(i16 from, i16 to);
// Places a lifted ship with its passengers on the free sea lane nearest its +9/+10; 1 when
// placed, 0 when no free lane was found (the group is back on the arrival stage).
u16 unit_arrive_from_europe(i16 ship);
// Places every arrived ship of the nation to move, until one finds no free lane.
void voyage_land_arriving_ships();
// One turn of the crossings of the nation to move; some callers push the nation, unread.
void nation_advance_voyages();
