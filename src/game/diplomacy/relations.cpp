// Relations between the European powers (relations.h).
#include "relations.h"

#include "ai_strategy.h"
#include "diplomacy_texts.h"
#include "game_header.h"
#include "map.h"
#include "map_layers.h"
#include "names.h"
#include "nation.h"
#include "statistics.h"
#include "unit.h"

#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_relations.h"

namespace {

// Decides whether two European powers sign a treaty, cancel it or go to war, and carries that out.
// A wish for war comes from numeric tests on per-power and per-region statistics, which a computer
// strategy may then overrule. Message selection and the actual change both pass the same
// independence, resting and frozen checks, and either side's wish is enough for war. The ranking
// feeds back into this, since under mode 0 a human leader suppresses the wish altogether.
// Everything shared lives in the game's data segment, so the statistics must be up to date before
// these functions run.
constexpr u16 POWERS = 4;
constexpr i16 WAR_EARLIEST_TURN = 40;
constexpr u16 FIRST_REGION = 1;
constexpr u16 LAST_REGION = 14;
// Row stride of the region tables; it is wider than the regions 1 to 14 that are examined.
constexpr u16 REGIONS_PER_POWER = 16;
constexpr u8 ORDER_FORTIFY = 5;
constexpr u8 ORDER_FORTIFIED = 6;
constexpr u16 ADVISOR_FOREIGN = 2;

u8 relation(u16 a, u16 b) {
    return static_cast<u8>(call_nation_relation(static_cast<i16>(a), static_cast<i16>(b)));
}
// War has no flag of its own: it is contact with no other standing bit set. Two powers that have
// never met are therefore not at war.
bool at_war(u16 a, u16 b) {
    return (relation(a, b) & RELATION_STANDING) == RELATION_CONTACT;
}
bool broken_away(u16 n) {
    return (nation_flags(n) & 0x04) != 0;
}
u16 military_strength(u16 n) {
    return ds_read16(static_cast<u16>(STATS_ATTACK + 2 * n));
}
u8 colonists(u16 n) {
    return ds_read8(static_cast<u16>(STATS_COLONISTS + n));
}
u8 region_stat(u16 table, u16 n, u16 r) {
    return ds_read8(static_cast<u16>(table + REGIONS_PER_POWER * n + r));
}
bool leader_is_human() {
    return ds_read8(RANK_LEADER) == static_cast<u8>(game_header_human_nation());
}
// A pair that has met is looked at again only every third turn, each pair on its own turns.
bool pair_resting(u16 a, u16 b) {
    // The sum is the same whichever power comes first. Powers 1 and 2 are due on turn 42 (45
    // divides by 3) and rest on turns 43 and 44.
    const i16 sum = static_cast<i16>(a + b + static_cast<u16>(game_header_turn()));
    return sum % 3 != 0 && (relation(a, b) & RELATION_CONTACT) != 0;
}
// A frozen flag in either direction blocks the pair.
bool pair_frozen(u16 a, u16 b) {
    return ((relation(a, b) | relation(b, a)) & RELATION_FROZEN) != 0;
}
void set_treaty_standing(u16 a, u16 b, u8 v) {
    nation_set_treaty_standing(a, b, v);
    nation_set_treaty_standing(b, a, v);
}

// Steps 2 to 8 of the rule: 1 when a wants war with b as far as the numbers go.
u16 war_wanted_by_numbers(u16 a, u16 b) {
    if (game_header_turn() < WAR_EARLIEST_TURN) return 0;
    // Both powers must be small to stop here: 7 and 7 ends the matter, 7 and 8 goes on.
    if (ds_read8(static_cast<u16>(STATS_COLONY_PEOPLE + a)) <= 7 &&
        ds_read8(static_cast<u16>(STATS_COLONY_PEOPLE + b)) < 8)
        return 0;
    if (broken_away(a) || broken_away(b)) return 0;
    const u16 h = static_cast<u16>(game_header_human_nation());
    // A power already fighting the human takes on no further war while the human leads in either
    // strength or colonists.
    if (at_war(a, h) &&
        (military_strength(h) > military_strength(a) || colonists(h) > colonists(a)))
        return 0;
    // The game compares the human's colonists with a's here too, not with b's.
    if (at_war(b, h) &&
        (military_strength(h) > military_strength(b) || colonists(h) > colonists(a)))
        return 0;
    i16 wars = 0;
    for (u16 k = 0; k < POWERS; ++k)
        if (k != a && k != b && at_war(a, k)) ++wars;
    // A war already running lowers the threshold by one, so continuing is easier than starting.
    const i16 no_war_yet = at_war(a, b) ? 0 : 1;
    // Read as signed, so a negative trait raises the threshold below instead of lowering it.
    const i16 aggression = static_cast<i8>(ds_read8(static_cast<u16>(LEADER_TRAITS + 3 * a)));
    u16 f = 0;
    // Starting at 1 keeps the division below from ever dividing by zero.
    u16 g = 1;
    bool counted = false;
    for (u16 r = FIRST_REGION; r <= LAST_REGION; ++r) {
        const u8 colonies_a = region_stat(STATS_REGION_COLONIES, a, r);
        const u8 units_a = region_stat(STATS_REGION_UNITS, a, r);
        const u8 strength_a = region_stat(STATS_REGION_ATTACK, a, r);
        const u8 units_b = region_stat(STATS_REGION_UNITS, b, r);
        const u8 strength_b = region_stat(STATS_REGION_ATTACK, b, r);
        // One exposed region vetoes the war, whatever the totals say. With 3 units and strength 5
        // the halves round down to 1 + 2 = 3, so a rival strength of 4 there returns 0.
        if (colonies_a > 0 && static_cast<u8>((units_a >> 1) + (strength_a >> 1)) < strength_b)
            return 0;
        if (strength_a > 0 && units_b > 0) {
            f = static_cast<u16>(f + strength_a);
            g = static_cast<u16>(g + ((units_b + strength_b) >> 1));
            counted = true;
        }
    }
    // No region has a's strength facing b's units, so nothing weighs against war.
    if (!counted) return 1;
    // The ratio is in quarters. Strength 12 against 4 units of strength 6 gives f = 12, g = 1 + 5
    // = 6 and odds 8; with one other war, none yet with b and aggression 1, the threshold is 1 + 1
    // - 1 + 4 = 5, so war is wanted.
    const i16 odds = static_cast<i16>(static_cast<i16>(4 * f) / static_cast<i16>(g));
    return odds >= wars + no_war_yet - aggression + 4 ? 1 : 0;
}

} // namespace

u16 european_nations_rank() {
    stack_frame frame(2 * POWERS);
    for (u16 i = 0; i < POWERS; ++i) {
        ds_write8(static_cast<u16>(RANK_ORDER + i), static_cast<u8>(i));
        // The quotient's low word, as the game's long division leaves it.
        const u16 gold = static_cast<u16>(nation_gold_field(i) / 100);
        // For example, 2500 gold, 3 colonies, 10 colonists and strength 20 score 25 + 6 + 10 + 20
        // = 61.
        const u16 score =
            static_cast<u16>(gold + 2 * ds_read8(static_cast<u16>(STATS_COLONIES + i)) +
                             colonists(i) + military_strength(i));
        mem_write16(cpu.SS, static_cast<u16>(frame.base + 2 * i), score);
    }
    call_sort_keys_with_bytes(POWERS, far_make(cpu.SS, frame.base), far_make(cpu.DS, RANK_ORDER));
    // Builds the inverse table, from power to rank, so it has to follow the sort.
    for (u16 r = 0; r < POWERS; ++r)
        ds_write8(static_cast<u16>(RANK_OF_POWER + ds_read8(static_cast<u16>(RANK_ORDER + r))),
                  static_cast<u8>(r));
    return ds_read8(RANK_LEADER);
}

u16 nation_wants_war_with(i16 a, i16 b) {
    return nation_wants_war_with_mode(a, b, 0);
}

u16 nation_wants_war_with_mode(i16 a, i16 b, i16 mode) {
    const u16 ua = static_cast<u16>(a);
    const u16 ub = static_cast<u16>(b);
    u16 answer = 0;
    // Mode 1 never wants war, mode 0 does not while the human leads the ranking, and other modes
    // ignore the ranking.
    if (mode != 1 && !(mode == 0 && leader_is_human())) answer = war_wanted_by_numbers(ua, ub);
    // A strategy may overrule the answer either way, once the early-game guards have passed.
    if (ua < POWERS && mode != 1 && !(mode == 0 && leader_is_human()) &&
        game_header_turn() >= WAR_EARLIEST_TURN && !broken_away(ua) &&
        !(ub < POWERS && broken_away(ub)) && ai_strategy_applies(a)) {
        answer =
            ai_strategy_decide(a, AI_DECIDE_WANTS_WAR, static_cast<int>(answer), b, 0) != 0 ? 1 : 0;
    }
    return answer;
}

// Only picks the text and changes no relation; 0 means there is nothing to announce. Its cases
// must stay in step with nations_change_relation.
u16 nations_relation_message(i16 a, i16 b, i16 mode) {
    const u16 ua = static_cast<u16>(a);
    const u16 ub = static_cast<u16>(b);
    if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) return 0;
    if (pair_resting(ua, ub) || pair_frozen(ua, ub)) return 0;
    const u8 byte = relation(ua, ub);
    if (mode == 0
            ? !call_nation_wants_war_with(a, b) && !call_nation_wants_war_with(b, a)
            : !nation_wants_war_with_mode(a, b, mode) && !nation_wants_war_with_mode(b, a, mode))
        return (byte & RELATION_TREATY) ? 0 : DIPLOMACY_TEXT_SIGNTREATY;
    if (byte & RELATION_TREATY) return DIPLOMACY_TEXT_CANCELTREATY;
    return (byte & RELATION_CONTACT) ? 0 : DIPLOMACY_TEXT_DECLAREWAR;
}

void nation_units_near_colonies_clear_orders(i16 a, i16 b) {
    const i16 width = map_width();
    const i16 height = map_height();
    for (i16 u = 0; u < game_header_unit_count(); ++u) {
        const u16 unit = static_cast<u16>(u);
        const u8 type = unit_type(unit);
        if (unit_nation(unit) != static_cast<u8>(b) || unit_type_is_ship(type)) continue;
        if (unit_type_record_attack(type) < 2) continue;
        const i16 x = unit_x(unit);
        const i16 y = unit_y(unit);
        // Units on the map's edge are skipped, so all eight neighbours looked up below lie on the
        // map.
        if (x <= 0 || x >= width - 1 || y <= 0 || y >= height - 1) continue;
        bool near = false;
        for (u16 d = 0; d < 8 && !near; ++d) {
            near = static_cast<i16>(
                       call_map_colony_nation(static_cast<i16>(x + map_direction_dx(d)),
                                              static_cast<i16>(y + map_direction_dy(d)))) == a;
        }
        // Only fortifying or fortified units are released; other orders stay as they are.
        if (near && (unit_orders(unit) == ORDER_FORTIFY || unit_orders(unit) == ORDER_FORTIFIED))
            unit_set_orders(unit, 0);
    }
}

void nations_update_relations(i16 a, i16 b) {
    call_nations_change_relation(a, b);
}

void nations_change_relation(i16 a, i16 b) {
    const u16 ua = static_cast<u16>(a);
    const u16 ub = static_cast<u16>(b);
    if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) return;
    if (pair_resting(ua, ub) || pair_frozen(ua, ub)) return;
    // The texts shown below take the two adjectives from these slots, so they are filled first.
    call_message_set_table_string(0, call_nation_adjective(a));
    call_message_set_table_string(1, call_nation_adjective(b));
    const bool war = call_nation_wants_war_with(a, b) || call_nation_wants_war_with(b, a);
    const u8 byte = relation(ua, ub);
    if (war) {
        if (!(byte & RELATION_TREATY) && (byte & RELATION_CONTACT)) return; // at war already
        call_message_show_with_advisor((byte & RELATION_TREATY) ? DIPLOMACY_TEXT_CANCELTREATY
                                                                : DIPLOMACY_TEXT_DECLAREWAR,
                                       ADVISOR_FOREIGN);
        set_treaty_standing(ua, ub, 0);
        call_nations_remove_relation_flags(a, b, RELATION_TREATY);
    } else if (!(byte & RELATION_TREATY)) {
        call_message_show_with_advisor(DIPLOMACY_TEXT_SIGNTREATY, ADVISOR_FOREIGN);
        call_nations_add_relation_flags(a, b, RELATION_TREATY);
        // Run once each way, because each call handles only the second power's units beside the
        // first power's colonies.
        call_nation_units_near_colonies_clear_orders(a, b);
        call_nation_units_near_colonies_clear_orders(b, a);
        set_treaty_standing(ua, ub, 1);
    }
}
