/*
 * Carries out a unit's step onto a tile, which can become a village or colony visit, an attack or
 * an ordinary move. The step is priced in thirds of a move; a foreign tile then goes through the
 * tribe or treaty checks, which may call the attack off. An ordinary move lifts the stack off the
 * map, settles its orders, puts it down and only then deals with rumours, contacts, treasure and
 * the tutorial's colony screen. A step that does not complete clears the unit's orders, unless the
 * number of units changed on the way.
 */
#include "unit_move.h"

#include "colony_record.h"
#include "fixes.h"
#include "game_header.h"
#include "glue_game_flow_needs.h"
#include "glue_random.h"
#include "glue_rumour.h"
#include "glue_unit_query.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "names.h"
#include "nation_record.h"
#include "unit.h"
#include "unit_needs.h"
#include "unit_table.h"
#include "village_record.h"

namespace {

constexpr u8 FLAGS_ROAD_OR_SETTLEMENT = MAP_FLAG_ROAD | MAP_FLAG_SETTLEMENT;
constexpr u8 RELATION_HOSTILE = 0x02;
constexpr u8 RELATION_STRUCK = 0x04; // the human player decided to strike this tribe
constexpr u8 RELATION_WARNED = 0x08;
constexpr u8 RELATION_PRIVATEER_SEEN = 0x80;
// An alarm of exactly 74 still brings up the question before a strike; from 75 on the human player
// attacks without being asked.
constexpr u16 ALARM_QUESTION_LIMIT = 74;
constexpr u8 OPTION_FOREIGN_MOVES = 0x40;
constexpr u8 OPTION_INDIAN_MOVES = 0x80;
constexpr u8 ADVICE_SHIP_TIP_GIVEN = 0x80;
constexpr u16 FATHER_TREASURE = 10;
constexpr u16 SOUND_WAGON_ARRIVES = 0x52;
constexpr u16 MOOD_WAR = 4;
constexpr u8 NOTHING_COUNT_LIMIT = 20;
constexpr u8 COLONY_COASTAL_FLAG = 0x40;

u16 w(i16 unit) {
    return static_cast<u16>(unit);
}

bool european(i16 nation) {
    return nation >= 0 && nation <= 3;
}

bool human_european(i16 nation) {
    // The range test has to come first: -1 (nobody) would become 65535 as a u16, and tribes start
    // at 4, outside the powers' range.
    return european(nation) && player_controller(static_cast<u16>(nation)) == PLAYER_HUMAN;
}

bool water_byte(u8 terrain) {
    // The mask drops the other bits of the terrain byte, such as the river bit, before the
    // comparison.
    const u8 base = terrain & TERRAIN_BASE_MASK;
    return base == TERRAIN_OCEAN || base == TERRAIN_SEA_LANE;
}

void relation_add(i16 nation, i16 other, u8 bits) {
    // The old field is read and combined with the new bits, so flags already set survive.
    nation_set_relation_field(
        static_cast<u16>(nation), static_cast<u16>(other),
        static_cast<u8>(nation_relation_field(static_cast<u16>(nation), static_cast<u16>(other)) |
                        bits));
}

// An attack on a tribe: the question before the first strike and the tribe's anger. False when
// the player holds back.
bool attack_tribe(i16 n, i16 owner, i16 x, i16 y) {
    // Owners from 4 up are tribes, so owner 6 selects tribe 2.
    unit_needs.tribe_select(static_cast<i16>(owner - 4));
    const i16 tribe = static_cast<i16>(ds_read16(SELECTED_TRIBE_INDEX));
    const u16 alarm = unit_needs.tribe_alarm(tribe, n);
    if (alarm <= ALARM_QUESTION_LIMIT && human_european(n) &&
        !(unit_needs.nation_relation(n, owner) & RELATION_STRUCK)) {
        unit_needs.message_set_table_string(0, unit_needs.nation_people_name(owner));
        if (unit_needs.message_show_with_advisor(UNIT_TEXT_WHACKINDIANS, 1) != 1) return false;
        // Remembers the player's consent, so later attacks on this tribe skip the question for as
        // long as the flag stands.
        unit_needs.nations_add_relation_flags(n, owner, RELATION_STRUCK);
    }
    // The anger grows in steps: at difficulty 2 it is 7 for a strike in the open, 14 at a village
    // and 42 at a capital. The question above comes earlier, so holding back costs nothing.
    i16 amount = static_cast<i16>(game_header_difficulty() + 5);
    const i16 v = unit_needs.village_at(x, y);
    if (v >= 0) {
        unit_needs.village_select(v);
        amount = static_cast<i16>(amount * 2);
        const u16 vw = static_cast<u16>(v);
        // Besides the tribe's alarm, the village's own tension toward the attacker rises by 256,
        // which is one in its high byte.
        village_set_tension(vw, static_cast<u16>(n),
                            static_cast<i16>(village_tension(vw, static_cast<u16>(n)) + 256));
        if (village_flags(vw) & VILLAGE_CAPITAL) amount = static_cast<i16>(amount * 3);
    }
    unit_needs.tribe_change_alarm(static_cast<i16>(ds_read16(SELECTED_TRIBE_INDEX)), n, amount, 0);
    return true;
}

// An attack on a European power: privateers, treaties and the war the attack starts. False
// when the attack does not take place.
bool attack_power(i16 n, i16 owner, i16 s, i16 x, i16 y) {
    // Only European powers have treaties to weigh; a native attacker goes straight on.
    if (!european(n)) return true;
    // The type tested is that of the unit found on the target tile. An empty colony gives s = -1
    // and falls through to the treaty rules.
    if (s >= 0 && unit_type(w(s)) == UNIT_PRIVATEER) {
        // A privateer flies no flag: no treaty is asked about and no war declared.
        if (!fix_enabled(FIX_PRIVATEER) || unit_needs.map_colony_nation(x, y) < 0) return true;
        relation_add(owner, n, RELATION_PRIVATEER_SEEN);
        const u16 r = call_random_between(0, 100);
        // Only a roll no higher than the difficulty has a consequence: at difficulty 2 a roll of 3
        // or more changes nothing further. On a low roll an owner at least as strong as the
        // attacker gets the warned flag in its record of the attacker, a weaker one the hostile
        // flag.
        if (r <= game_header_difficulty()) {
            const u16 own = ds_read16(static_cast<u16>(NATION_STRENGTH + 2 * owner));
            const u16 theirs = ds_read16(static_cast<u16>(NATION_STRENGTH + 2 * n));
            relation_add(owner, n, own >= theirs ? RELATION_WARNED : RELATION_HOSTILE);
        }
        return true;
    }
    if (human_european(n) && (unit_needs.nation_relation(n, owner) & RELATION_PEACE)) {
        unit_needs.message_set_table_string(0, unit_needs.nation_people_name(owner));
        // Only answer 2 goes on with the attack; other results leave the treaty as it is.
        if (unit_needs.message_show_with_advisor(UNIT_TEXT_HAVETREATY, 1) != 2) return false;
    }
    // Applies to computer powers too, and to a human who has just agreed to attack: while the
    // peace flag is set, a nonzero result here calls the attack off before anything is announced
    // or changed.
    if ((unit_needs.nation_relation(n, owner) & RELATION_PEACE) &&
        nation_treaty_standing(static_cast<u16>(n), static_cast<u16>(owner)) != 0)
        return false;
    if (human_european(owner) && (unit_needs.nation_relation(owner, n) & RELATION_PEACE)) {
        unit_needs.message_set_table_string(0, unit_needs.nation_people_name(n));
        unit_needs.music_change_mood(MOOD_WAR);
        unit_needs.message_show(UNIT_TEXT_SNEAK, UNIT_TEXT_GAME, 0);
    }
    // The two records can differ, so peace in either direction is enough for an announcement.
    if ((unit_needs.nation_relation(n, owner) & RELATION_PEACE) ||
        (unit_needs.nation_relation(owner, n) & RELATION_PEACE)) {
        if (human_european(n)) {
            unit_needs.message_set_table_string(0, unit_needs.nation_people_name(owner));
            unit_needs.message_set_table_string(1, unit_needs.nation_people_name(n));
            unit_needs.music_change_mood(MOOD_WAR);
            unit_needs.message_show_with_advisor(UNIT_TEXT_CANCELPEACE, 1);
        } else {
            unit_needs.message_set_table_string(0, unit_needs.nation_adjective(n));
            unit_needs.message_set_table_string(1, unit_needs.nation_adjective(owner));
            unit_needs.message_show_with_advisor(UNIT_TEXT_DECLAREWAR, 2);
        }
        // Only a human attacker breaking a peace the owner still recorded becomes hostile in the
        // owner's record. The test depends on the peace flag, so it stands ahead of the removal.
        if (human_european(n) && (unit_needs.nation_relation(owner, n) & RELATION_PEACE))
            relation_add(owner, n, RELATION_HOSTILE);
        unit_needs.nations_remove_relation_flags(n, owner, RELATION_PEACE);
    }
    // Clears the lowest bit of the attacker's record on every attack that gets this far, whether
    // or not there was a peace to end.
    nation_set_relation_field(
        static_cast<u16>(n), static_cast<u16>(owner),
        static_cast<u8>(nation_relation_field(static_cast<u16>(n), static_cast<u16>(owner)) &
                        ~0x01));
    return true;
}

// A ship or a wagon train entering a colony: its moves end, the passengers wake, the viewer is
// told. Returns the colony the tutorial opens, or -1.
i16 enter_port(i16 unit, i16 first, i16 colony, i16 n, u8 t) {
    if (human_european(n) && t == UNIT_WAGON_TRAIN) unit_needs.sound_command(SOUND_WAGON_ARRIVES);
    call_unit_use_up_moves(unit);
    unit_set_turns(w(unit), 0);
    // Starts with the carrier itself, so it wakes as well. This undoes the sentry orders
    // unit_try_move_to has just given the passengers; units with other orders keep them. The
    // counter ends the walk even if the links form a loop.
    i16 u = first;
    for (int i = 0; u >= 0 && i < UNIT_WALK_MAX; ++i, u = unit_next(w(u)))
        if (unit_orders(w(u)) == UNIT_ORDERS_SENTRY) unit_set_orders(w(u), UNIT_ORDERS_NONE);
    if (n == game_header_viewing_nation()) {
        unit_needs.status_hide(1);
        unit_needs.status_append_table_string(unit_type_record_name(t));
        unit_needs.status_append_table_string(
            ds_read16(t == UNIT_WAGON_TRAIN ? UNIT_LABEL_REACHES : UNIT_LABEL_LANDS_AT));
        unit_needs.status_append(colony_name_offset(static_cast<u16>(colony)));
        unit_needs.status_show_now(1, 120);
    }
    const bool ship = unit_type_is_ship(t);
    // Nothing is opened here, because the stack is still off the map; the caller runs the colony
    // screen once the ship stands on its new tile.
    if (ship && (game_header_state_flags() & STATE_FLAG_TUTORIAL_TIPS) &&
        n == game_header_human_nation() && !(game_header_advice_flags2() & ADVICE_SHIP_TIP_GIVEN))
        return colony;
    return -1;
}

} // namespace

void unit_try_move_to(i16 unit, i16 x, i16 y) {
    // True once the move was made or its moves were spent on a failed try; it lets the unit keep
    // its orders at the end.
    bool completed = false;
    i16 tutorial_colony = -1;
    const i16 count = game_header_unit_count();
    const i16 ux = unit_x(w(unit)), uy = unit_y(w(unit));
    const i16 n = unit_nation(w(unit));
    const u8 t = unit_type(w(unit));
    // Compares with the number of units at the start. After a change the index in unit may belong
    // to another unit, so the code must not go on using it.
    const auto table_changed = [count] { return game_header_unit_count() != count; };

    // The cost in thirds; a road or settlement on both tiles, or a river on both along a
    // straight step, costs one third.
    u16 cost = static_cast<u16>(3 * terrain_type_moves(unit_needs.map_terrain_type(x, y)));
    if ((unit_needs.map_flags(ux, uy) & FLAGS_ROAD_OR_SETTLEMENT) &&
        (unit_needs.map_flags(x, y) & FLAGS_ROAD_OR_SETTLEMENT))
        cost = 1;
    // A diagonal step between two river tiles gets no discount.
    if ((unit_needs.map_terrain(ux, uy) & TERRAIN_RIVER) &&
        (unit_needs.map_terrain(x, y) & TERRAIN_RIVER) && (ux == x || uy == y))
        cost = 1;

    const i16 settlement = unit_needs.map_settlement_nation(x, y);
    if (settlement >= 0 && cost >= 4) cost = 3; // a settlement costs at most one move
    const i16 s = call_unit_stack_at(x, y);
    // A unit on the tile decides who owns it; without one the settlement's nation does, so an
    // undefended foreign colony still counts as foreign.
    i16 owner = s >= 0 ? static_cast<i16>(unit_nation(w(s))) : settlement;
    const bool foreign = owner >= 0 && owner != n;
    // Declared ahead of the first goto, because C++ forbids jumping forward past an initialised
    // variable into its scope. The braced blocks further down keep their own variables out of the
    // jump's way for the same reason.
    bool show = false, animate = false;
    i16 left = 0;

    // A nonzero result means the visit settled the step; zero lets it go on as an attack or a
    // move.
    if (european(n) && unit_needs.map_village_nation(x, y) >= 0 &&
        unit_needs.unit_enter_village(unit, x, y) != 0)
        goto end;
    if (foreign && european(n) && european(owner)) {
        const i16 colony = unit_needs.colony_at(x, y);
        if (colony >= 0 &&
            (unit_needs.unit_enter_foreign_colony(unit, colony) != 0 || table_changed()))
            goto end;
    }
    // Thirds still unspent, read after the visits above.
    left = static_cast<i16>(call_unit_movement_points(unit) - unit_moves_used(w(unit)));

    if (foreign) {
        // Two thirds or less is under one full move. A unit not played by a human then gives up
        // the attack and its remaining moves, so it does not try again this turn.
        if (left <= 2 && !human_european(n)) { // the human may attack with a fraction
            call_unit_use_up_moves(unit);
            goto end;
        }
        const bool ship = unit_type_is_ship(t);
        if (unit_type_record_attack(t) == 0) {
            if (!ship && human_european(n))
                unit_needs.message_show_game_text(UNIT_TEXT_CANNOTATTACK);
            goto end;
        }
        // Ships attack only onto water and land units only onto land. A mismatch also uses up the
        // moves.
        if (ship != water_byte(unit_needs.map_terrain(x, y))) {
            call_unit_use_up_moves(unit);
            goto end;
        }
        // During the war of independence the Tory nation leaves alone the European powers that no
        // human plays.
        if ((game_header_state_flags() & STATE_FLAG_INDEPENDENCE) &&
            n == game_header_tory_nation() && european(owner) &&
            player_controller(static_cast<u16>(owner)) != PLAYER_HUMAN)
            goto end;
        if (owner >= 4) {
            if (!attack_tribe(n, owner, x, y)) goto end;
        } else if (!attack_power(n, owner, s, x, y)) {
            goto end;
        }
    }

    {
        // Has to be read before the cost is added below, otherwise no unit with a cost to pay
        // would count as fresh.
        const bool fresh = unit_moves_used(w(unit)) == 0;
        if (!foreign) {
            unit_set_moves_used(w(unit), static_cast<u8>(unit_moves_used(w(unit)) + cost));
            // Boarding from open land or going ashore outside a colony takes every move.
            if (unit_needs.map_is_water(ux, uy) != unit_needs.map_is_water(x, y) &&
                unit_needs.map_colony_nation(ux, uy) < 0 && unit_needs.map_colony_nation(x, y) < 0)
                call_unit_use_up_moves(unit);
        }
        // A unit that has not moved yet this turn may enter even terrain it cannot fully pay for.
        // Otherwise it is a gamble: with 2 thirds left and a cost of 3, a draw of 3 fails while 1
        // or 2 succeeds. Attacks are neither charged nor rolled for here.
        if (left < static_cast<i16>(cost) && !fresh) {
            call_random_reseed();
            if (!foreign && static_cast<i16>(call_random_between(1, cost)) > left) {
                completed = true; // the partial move failed; its moves are spent
                goto end;
            }
        }
    }

    {
        const i16 viewing = game_header_viewing_nation();
        if (european(n)) {
            const u8 occupant = unit_needs.map_occupant_nation(x, y);
            owner = occupant == 255 ? -1 : occupant;
            if (owner >= 4 && owner <= 11 &&
                unit_needs.tribe_alarm(static_cast<i16>(owner - 4), n) <= ALARM_QUESTION_LIMIT)
                unit_needs.tribe_select(static_cast<i16>(owner - 4));
        }
        // show governs redrawing and the attack's display, animate the sliding of a move. The
        // viewing nation's own units get both whatever the options say, which is why that test
        // follows the option test.
        show = animate = game_header_reveal_all() != 0;
        if (n != viewing) {
            const u16 mask = unit_needs.map_seen_by_mask(x, y, n);
            call_unit_stack_add_seen_by(unit, mask);
            // Each nation has its own bit, shifted up by its number. The mask was added just
            // above, so a viewer who can see the target tile counts already.
            if ((unit_nation_seen_by(w(unit)) & (VISIBILITY_SEEN_BY_FIRST << viewing)) ||
                unit_needs.map_nation_adjacent(x, y, viewing))
                show = animate = true;
        }
        if (!foreign) {
            const u8 option = european(n) ? OPTION_FOREIGN_MOVES : OPTION_INDIAN_MOVES;
            // Turning the option off stops only the animation; a visible unit's arrival is still
            // drawn.
            if (!(game_header_game_options() & option)) animate = false;
        }
        if (n == viewing) show = animate = true;
        if (foreign && (human_european(n) || human_european(owner))) show = true;

        if (foreign) {
            // completed stays false, so if the number of units is unchanged afterwards, the
            // attacker's orders are cleared at the end.
            unit_needs.unit_attack(unit, x, y, show ? 1 : 0, 1);
            goto end;
        }

        if (show) call_unit_stack_set_seen_by(unit, static_cast<u16>(viewing));
        call_unit_lift_from_map(unit);
        // An AI trial draws nothing for the units' moves: nobody watches it. (The animation
        // still runs for its time: see unit_animate_move.)
        const bool drawn = call_ai_trial_settings() == 0;
        if (animate)
            unit_needs.unit_animate_move(unit, static_cast<u16>(0xC0 | (n != viewing ? 0x20 : 0)),
                                         -1, ux, uy, x, y);
        const i16 first = call_unit_stack_sort_first(unit);
        // The walk begins behind the first unit of the sorted stack, so that unit keeps its own
        // orders.
        i16 u = unit_next(w(first));
        for (int i = 0; u >= 0 && i < UNIT_WALK_MAX; ++i, u = unit_next(w(u)))
            unit_set_orders(w(u), UNIT_ORDERS_SENTRY); // passengers travel asleep

        // Looked up while the moving stack is off the map, so it finds only units already on the
        // tile. Land units joining them on water go to sleep as passengers, and the ship is
        // selected if it can still move.
        const i16 target = call_unit_stack_sort_first(call_unit_stack_at(x, y));
        if (target >= 0 && unit_needs.map_is_water(x, y) && !call_unit_stack_has_ship(first)) {
            if (unit_orders(w(target)) == UNIT_ORDERS_SENTRY)
                unit_set_orders(w(target), UNIT_ORDERS_NONE); // the ship wakes
            call_unit_stack_set_orders(first, UNIT_ORDERS_SENTRY);
            if (call_unit_can_move(target)) call_unit_select(target);
        }

        if (call_unit_stack_has_ship(first) || t == UNIT_WAGON_TRAIN) {
            const i16 colony = unit_needs.colony_at(x, y);
            if (colony >= 0) tutorial_colony = enter_port(unit, first, colony, n, t);
        }

        // These three are read before the stack is put down, so they describe the tile without the
        // arriving units.
        const u16 rumour = unit_needs.map_has_rumour(x, y);
        const u16 mask = unit_needs.map_seen_by_mask(x, y, n);
        const u8 occupant = unit_needs.map_occupant_nation(x, y);
        // The old visibility goes first; clearing it any later would wipe out the bits of the
        // occupant, the neighbours and the mask gathered for the new tile.
        call_unit_stack_clear_seen_by(unit);
        call_unit_stack_move_to(unit, x, y);
        if (occupant != 255) call_unit_stack_set_seen_by(unit, occupant);
        call_unit_stack_mark_seen_by_neighbours(unit);
        call_unit_stack_add_seen_by(unit, mask);

        if (unit_needs.map_is_water(ux, uy) && !unit_needs.map_is_water(x, y) &&
            unit_needs.map_colony_nation(x, y) < 0) {
            const i16 behind = call_unit_stack_at(ux, uy);
            // After a landing outside a colony, whoever sees the landed unit also sees the stack
            // left on the water; only the upper four bits are handed on.
            if (behind >= 0)
                call_unit_stack_add_seen_by(behind, unit_nation_seen_by(w(unit)) & 0xF0);
        }
        call_unit_reveal_surroundings(unit);
        if (show && drawn) {
            unit_needs.map_view_draw_area(static_cast<i16>(x - 3), static_cast<i16>(y - 3), 7, 7,
                                          1);
            // The boxes that follow (a rumour's, a first meeting's) stand over the panel of the
            // unit on its new square, not over the one drawn before the move.
            unit_needs.status_panel_draw_for_unit(unit);
        }
        if (rumour && european(n)) call_unit_explore_rumour(unit, x, y);
        // A rumour can change the unit table, so contacts, treasure and the colony screen are
        // skipped in that case.
        if (table_changed()) return;
        if (call_map_find_adjacent_foreign_nation(x, y, n))
            unit_needs.unit_check_contacts(unit, x, y);

        if (t == UNIT_TREASURE && human_european(n) && unit_needs.map_colony_nation(x, y) >= 0) {
            // The treasure is left for the player's own galleon only if the nation has one,
            // independence is not under way and it lacks the founding father numbered 10.
            // Otherwise it is cashed on reaching a colony with the coastal flag.
            const bool galleon_waits =
                ds_read8(static_cast<u16>(NATION_UNITS_BY_TYPE + NATION_UNITS_BY_TYPE_STRIDE * n +
                                          UNIT_GALLEON)) != 0 &&
                !(game_header_state_flags() & STATE_FLAG_INDEPENDENCE) &&
                !unit_needs.nation_has_founding_father(n, FATHER_TREASURE);
            const i16 colony = unit_needs.colony_at(x, y);
            if (!galleon_waits && colony >= 0 &&
                (colony_request_flags(static_cast<u16>(colony)) & COLONY_COASTAL_FLAG))
                unit_needs.unit_cash_treasure(unit, n);
        }
        if (tutorial_colony >= 0) unit_needs.colony_screen_run(tutorial_colony);
        completed = true;
    }

end:
    // The unit count is tested first because unit may no longer be valid as an index.
    if (table_changed() || completed) return;
    unit_set_orders(w(unit), UNIT_ORDERS_NONE);
    if (!human_european(n)) {
        // The turns field counts the unfinished steps of units no human plays. A count of 19
        // becomes 20, resets to 0 and uses up the moves, so such a unit cannot keep retrying a
        // hopeless step for ever. Completed moves leave the count alone, except that entering a
        // port with a ship or wagon train clears it.
        const u8 nothing = static_cast<u8>(unit_turns(w(unit)) + 1);
        unit_set_turns(w(unit), nothing);
        if (nothing >= NOTHING_COUNT_LIMIT) {
            unit_set_turns(w(unit), 0);
            call_unit_use_up_moves(unit);
        }
    }
}
