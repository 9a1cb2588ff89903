// A unit's actions on the map. The move check decides, before the human player's selected unit
// steps onto a tile, whether the step may be taken at once, is refused, or needs a question
// first; it looks at the target as it would be without the moving unit (lifted off with a
// ship's passengers, then put back first on its own tile) and leaves the reason in the data
// segment. The selected unit's step turns each refusal into its message or question; a go-to
// takes one step a turn call toward its target.
//
// Pioneers clear forest, plow and build roads, a turn of work a call; a job takes the terrain's
// work turns (+2 for clearing and plowing), half for a Hardy Pioneer, and uses 20 tools. Work
// near a native village angers its tribe unless the land is held, bought or free; a computer
// power buys it on the spot when its gold allows. A unit founds a colony where it stands under
// the next name of its nation's list in COLONY.TXT (a human player may change it).
//
// Data segment:
//   DS:9E4Eh  i16  move_check_reason: 0 none, 2 landfall, 3 landfall on a river, 4 off the
//                  map's side, 5 east along a sea lane, 7 foreign ships on the ocean, 8 water
//                  other than the open ocean, 9 foreign land from aboard at sea
//   DS:9E50h  i16  move_check_landing_unit: the unit that would go ashore (reasons 2 and 3)
//   DS:0479h-04FAh  the GAME.TXT sections shown here, "COLONY" (also the colony names' file)
//                   and the names' sections of the four powers
#pragma once

#include "machine.h"

constexpr u16 MOVE_CHECK_REASON = 0x9E4E;
constexpr u16 MOVE_CHECK_LANDING_UNIT = 0x9E50;

// 1 when the step onto x, y may be taken now, else 0 (with the reason above).
u16 unit_check_move(i16 unit, i16 x, i16 y);

constexpr u16 UNIT_TEXT_CLEARCUT = 0x0479;
constexpr u16 UNIT_TEXT_USEDUPTOOLS = 0x0482;
constexpr u16 UNIT_TEXT_COLONY = 0x048E;
constexpr u16 UNIT_TEXT_ENGLISH = 0x0495;
constexpr u16 UNIT_TEXT_FRENCH = 0x049D;
constexpr u16 UNIT_TEXT_SPANISH = 0x04A4;
constexpr u16 UNIT_TEXT_DUTCH = 0x04AC;
constexpr u16 UNIT_TEXT_LANDFALL = 0x04B2;
constexpr u16 UNIT_TEXT_LANDFALL2 = 0x04BB;
constexpr u16 UNIT_TEXT_SAILHOME = 0x04C5;
constexpr u16 UNIT_TEXT_EUROPENOTLEAVE = 0x04CE;
constexpr u16 UNIT_TEXT_SHIPCOMBAT = 0x04DD;
constexpr u16 UNIT_TEXT_SHIPLAKE = 0x04E8;
constexpr u16 UNIT_TEXT_LANDFIRST = 0x04F1;
// Data of other modules read and written here.
constexpr u16 UNIT_SELECTED_TRIBE = 0x8D52;      // i16, left by village_find_nearest
constexpr u16 UNIT_COLONY_SCREEN_TAB = 0x0337;   // u8
constexpr u16 UNIT_COLONY_SCREEN_STATE = 0x034E; // i16
constexpr u16 UNIT_ADVISOR_PORTRAIT = 0x1F5E;    // i16, the next box's advisor
constexpr u16 UNIT_TEXT_INPUT_TEXT = 0x9820;     // what the player typed
constexpr u8 UNIT_SPECIALTY_HARDY_PIONEER = 20;
constexpr u8 UNIT_SPECIALTY_JESUIT = 24;
constexpr u8 UNIT_ORDERS_GO_INTO = 12; // a step into a neighbouring tile (native units)
constexpr u8 PLAYER_FLAG_LANDFALL = 0x80;
constexpr u16 COLONY_NAME_MAX = 23;
constexpr u16 PIONEER_TOOLS_PER_JOB = 20;

// ---- pioneer work ----
// One turn of clearing forest or plowing (orders 8) on the unit's tile.
void unit_work_plow(i16 unit);
// One turn of road building (orders 9).
void unit_work_road(i16 unit);
// A finished job takes 20 tools; with fewer left the pioneer is a colonist (or missionary) again.
void unit_use_pioneer_tools(i16 unit);
// 1 when the next call of the work (extra 2 clearing or plowing, 0 a road) will not finish the
// job; always 1 for a unit no human European plays.
u16 unit_work_unfinished(i16 unit, i16 extra);
// The alarm of the tribe of the village (negative: none) at work by the nation on (x, y).
void village_land_use_alarm(i16 village, i16 nation, i16 x, i16 y, i16 amount, u16 code,
                            u16 forest);
// A computer power buys the tile from the village's tribe when gold - price >= price / 2.
u16 nation_auto_buy_native_land(i16 village, i16 nation, i16 x, i16 y);

// ---- founding colonies ----
// Founds a colony with the unit on its tile; nothing when the player cancels the name.
void unit_found_colony(i16 unit);
// Writes the nation's next colony name (at most 23 characters) into the near buffer (24 bytes
// or more); "?" without a list.
void nation_next_colony_name(i16 nation, u16 buffer);
// The fish of a tile: 1 on a sea lane, 5 on ocean with a resource, 2 on other ocean, 0 on land.
u16 map_tile_fishing_value(i16 x, i16 y);

// ---- the selected unit's moves and go-to ----
// Steps the selected unit (DS:5392h) by (dx, dy): 0 when a step was made or tried, 1 when
// nothing moved.
u16 selected_unit_move_by(i16 dx, i16 dy);
void unit_try_move_in_direction(i16 unit, i16 x, i16 y);
// One step of a unit with a go-to target (+9, +10).
void unit_follow_goto(i16 unit);
