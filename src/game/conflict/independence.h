// Independence, its first half: the powers' rebel shares and the turn's warnings about them, the
// war of succession that frees a computer power's slot for the king's forces, a power's
// withdrawal from the New World, the declaration of independence with its menu command, the
// seizure of the rebels' ships and units outside America, and the declaration screen on which
// the leader signs in animated script. The war itself (the king's purchases, the war turns,
// uprisings, intervention, mercenaries and landings) is independence_war.h.
//
// The words of the game header that these routines own (data segment, i16 unless stated):
//   53D0h  human_rebel_percent     the human power's share, rewritten every turn before
//                                  independence (game_header_rebel_share)
//   53D2h  tory_power              the power removed by the war of succession, -1 before it;
//                                  after the declaration the king's forces play in its slot
//   53D4h  intervention_power      the power that will intervene for the rebels, -1 none
//   53D6h  mercenary_power         the power whose king offers mercenaries, -1 none
//   53D8h  rebel_tenths_announced  the human's share in tens at the last rise or fall message
//   53E2h  intervention_force      i16 x 4 by war kind: infantry, cavalry, warships, artillery
//   53A7h, 53A8h                   u8, u8: the declaration's year / 100 and year % 100
//   5382h bit 0                    independence declared (never cleared)
//
// independence_score(n) = 3 x ships + 2 x colonies + colonist units of power n (the nation
// statistics' bytes 9418h, 9298h and 9410h + n), 16-bit. The war of succession and the
// declaration order the four powers by it with the run-time library's insertion sort.
#pragma once

#include "machine.h"

constexpr u16 INDEPENDENCE_REBEL_PERCENT = 0x53D0;
constexpr u16 INDEPENDENCE_TORY_POWER = 0x53D2;
constexpr u16 INDEPENDENCE_INTERVENTION_POWER = 0x53D4;
constexpr u16 INDEPENDENCE_MERCENARY_POWER = 0x53D6;
constexpr u16 INDEPENDENCE_TENTHS_ANNOUNCED = 0x53D8;
constexpr u16 INDEPENDENCE_FORCE = 0x53E2; // + 2 x war kind
constexpr u16 INDEPENDENCE_YEAR_HIGH = 0x53A7;
constexpr u16 INDEPENDENCE_YEAR_LOW = 0x53A8;

// war_unit_kind: the kinds of the expeditionary and intervention forces.
constexpr u16 WAR_KIND_INFANTRY = 0;
constexpr u16 WAR_KIND_CAVALRY = 1;
constexpr u16 WAR_KIND_WARSHIPS = 2;
constexpr u16 WAR_KIND_ARTILLERY = 3;

// The section and file names (rows of the data-segment ledger, owner independence).
constexpr u16 INDEPENDENCE_TEXT_REBELUP = 0x04FB;
constexpr u16 INDEPENDENCE_TEXT_REBELUP50 = 0x0503;
constexpr u16 INDEPENDENCE_TEXT_REBELDOWN = 0x050D;
constexpr u16 INDEPENDENCE_TEXT_SUCCESSION = 0x0517;
constexpr u16 INDEPENDENCE_TEXT_ALREADYREVOLUTION = 0x0522;
constexpr u16 INDEPENDENCE_TEXT_TOOTORY = 0x0534;
constexpr u16 INDEPENDENCE_TEXT_MULTIREV = 0x053C;
constexpr u16 INDEPENDENCE_TEXT_DECLARE = 0x0545;
constexpr u16 INDEPENDENCE_TEXT_INDEPENDENCE = 0x054D;
constexpr u16 INDEPENDENCE_TEXT_SEIZURE = 0x055A;
constexpr u16 INDEPENDENCE_TEXT_DECOIND = 0x0562;
constexpr u16 INDEPENDENCE_TEXT_CAPITAL_SHEET = 0x056A; // "DEC-UPP0": the 8th letter varies
constexpr u16 INDEPENDENCE_TEXT_SMALL_SHEET = 0x0573;   // "DEC-LOW0"
constexpr u16 INDEPENDENCE_TEXT_FLOURISH = 0x057C;      // "DEC-SQIG"

// Where the signature starts on the declaration picture, and where it gives way to the
// flourish.
constexpr i16 SIGNATURE_X = 126;
constexpr i16 SIGNATURE_Y = 148;
constexpr i16 SIGNATURE_RIGHT_END = 220;
constexpr u16 SIGNATURE_SHEET_WIDTH = 74; // sprite 1's width word: the letter's advance

// The power's rebel share in percent: the colonies' liberty weighted by their population (0
// when its colonies hold nobody). Selects every colony in turn.
u16 nation_rebel_percent(i16 nation);
// The per-turn update of a power's turn: before independence the share, the warnings and the
// war of succession; after it the war turn of the human and the tory power.
void nation_update_rebel_sentiment(i16 nation);
// The weakest computer power leaves the New World; the next weakest takes its possessions.
void war_of_succession();
// A power leaves the New World: at peace with both sides, its units gone, not playing.
void nation_withdraw(i16 nation);

// The menu's DECLARE INDEPENDENCE command with its refusals and confirmation.
void menu_declare_independence();
// Declares independence for the human power.
void nation_declare_independence();
// Deletes the power's units that are not on the map's inner tiles, telling of each ship.
void nation_seize_units_in_europe(i16 nation);
// The declaration picture with the leader's animated signature.
void declaration_of_independence_show();

// Centres the map view on an event's tile (an inner tile only) and redraws it.
void map_view_show_event_tile(i16 x, i16 y);
// The module's own copies of the relation-flag and inner-tile helpers (behave as the shared
// ones: nation.h, map.h).
u16 independence_nations_add_relation_flags(i16 a, i16 b, u16 flags);
u16 independence_nations_remove_relation_flags(i16 a, i16 b, u16 flags);
u16 independence_map_is_inner_tile(i16 x, i16 y);
