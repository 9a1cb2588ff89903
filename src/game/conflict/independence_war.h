// The war of independence: the king's expeditionary force growing before the declaration, each
// side's war turn after it (the landings of the royal force, the tory uprisings once it is
// spent, the mobilisation of the continental army), the foreign intervention on the rebels'
// side and the mercenaries offered for money in peace and in war.
//
// The independence words of the game header that these functions share (game_header.h):
//   DS:53D2h i16     tory_power          the power the king's forces play (game_header_tory_nation)
//   DS:53D4h i16     intervention_power  who intervenes (game_header_intervention_nation)
//   DS:53D6h i16     mercenary_power     whose king offers mercenaries (game_header_reserved_word)
//   DS:53DAh i16[4]  ref_reserve         the expeditionary force still in Europe, by kind
//                                        (game_header_crown_force)
//   DS:53E2h i16[4]  intervention_force  the helping force by kind (game_header_intervention_force)
// Kinds (war_unit_kind): 0 infantry, 1 cavalry, 2 warships, 3 artillery.
// The company of the current mercenary offer lies at DS:9E46h (i16 x 4 by kind, kind 2 unused).
#pragma once

#include "independence.h" // war_unit_kind
#include "machine.h"

constexpr u16 MERCENARY_COMPANY = 0x9E46;  // i16 x 4 by kind
constexpr u8 STATE_FLAG_INTERVENED = 0x02; // game header state_flags: intervention declared
constexpr u8 NATION_FLAG_MOBILISED = 0x08; // nation_record flags: the army was mobilised
constexpr u8 COLONY_UPRISING_MARK = 0x01;  // colony request_flags: a tory uprising took place

inline i16 mercenary_company(u16 kind) {
    return static_cast<i16>(ds_read16(static_cast<u16>(MERCENARY_COMPANY + 2 * kind)));
}
inline void mercenary_company_set(u16 kind, i16 v) {
    ds_write16(static_cast<u16>(MERCENARY_COMPANY + 2 * kind), static_cast<u16>(v));
}

// ---- the king's force and the war turns ----
// Before independence: the crown's war funds grow with the year and buy one unit of the
// expeditionary force (announced) whenever they reach 1800.
void nation_king_expand_ref(i16 nation);
// After independence, one side's turn of the war: for the tory power a landing or, once the
// land units are spent, an uprising; for the rebels the mobilisation, the intervention force
// or now and then a mercenary offer.
void war_of_independence_turn(i16 nation);
// Loyalists rise next to the rebel colony (of power human) that holds them best.
void tory_uprising(i16 human);
// Veteran soldiers and dragoons in the power's colonies of 50 % liberty or more become
// continental army and cavalry.
void nation_mobilize_continental_army(i16 nation);

// ---- intervention and mercenaries ----
// The intervention power declares war on the king (state flag 02h) and says so.
void intervention_declare_war();
// A helping force lands next to a coastal rebel colony drawn by population: mercenaries = 0 one
// shipload of the intervention force (its Man-O-War stays), 1 the hired mercenary company.
void foreign_force_arrive(u16 mercenaries);
// The peacetime offer of mercenaries before the human player's turn (one chance in 21).
void mercenaries_offer();
// Offers the company described by text for price (the selected power's gold) with the section
// (near name); hired, it lands. A company that never lands is paid back.
void mercenary_force_offer(far_pointer text, i16 price, u16 section);

// ---- the landings of the expeditionary force ----
// The selected colony's defence figure: muskets, armed units and its fort; at least 1.
i16 selected_colony_defence_strength();
// Every unit on the tile that is not the tory power's is taken (the human player told).
void tile_capture_rebel_units(i16 x, i16 y);
// One landing of the royal force next to a coastal colony of power human.
void ref_land_invasion(i16 human);
