// Battle losses, captures and promotion (combat_losses.h).
#include "combat_losses.h"

#include "colony_record.h"
#include "combat_texts.h"
#include "fixes.h"
#include "game_header.h"
#include "market.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "nation_record.h"
#include "status_panel.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_table.h"

#include <cstdio>
#include <cstring>

#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_combat_losses.h"
#include "glue_game_flow_needs.h"
#include "glue_map.h"
#include "glue_map_view_draw.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_random.h"
#include "glue_sound_music.h"
#include "glue_text_file.h"
#include "glue_unit_cargo.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"

namespace {

// Unit types as stored in the unit records, which also index the unit type table, so the values
// must keep to that table's order. The armed native types 20 to 22 are written as plain numbers
// further down.
enum : u8 {
    COLONISTS = 0,
    SOLDIERS = 1,
    MISSIONARIES = 3,
    DRAGOONS = 4,
    REGULARS = 6,
    CONT_CAV = 7,
    CAVALRY = 8,
    CONT_ARMY = 9,
    TREASURE = 10,
    ARTILLERY = 11,
    WAGON_TRAIN = 12,
    CARAVEL = 13,
    PRIVATEER = 16,
    FRIGATE = 17,
    MAN_O_WAR = 18,
    BRAVES = 19,
};
constexpr u8 VETERAN = 21, JESUIT = 24, SERVANT = 25, CRIMINAL = 26, CONVERT = 27;
constexpr i16 BUILDING_DRYDOCK = 7;
constexpr u16 FATHER_PROMOTION = 11;
constexpr u16 MISC_NOTHING = 32;

// Fills a numbered word slot of the next message. The slots are shared by all messages, so they
// must be filled again before a box if another box may have used them in between.
void adjective(u16 slot, i16 nation) {
    call_message_set_table_string(slot, call_nation_adjective(nation));
}
void type_name(u16 slot, u8 type) {
    call_message_set_table_string(slot, unit_type_record_name(type));
}
// What sent a lost ship to the bottom (slots 2 and 3 of "SHIPSUNK"): the winner's adjective and
// type. A ship lost with no winning unit was damaged by a tribe's raid on its colony, the one
// battle without one, and had no Drydock to refit at: the raid keeps its tribe selected, and the
// box names that tribe's braves (the game read a stray record before the unit table).
void sinker(i16 winner, i16 w, u8 wt) {
    if (winner < 0) {
        adjective(2, static_cast<i16>(ds_read16(TRIBE_SELECTED_NATION)));
        type_name(3, BRAVES);
        return;
    }
    adjective(2, w);
    type_name(3, wt);
}
// The counters are single bytes and wrap, with no stop at zero, so subtract only what was counted
// before. A delta of -1 turns 3 into 2.
void stat_add(u16 offset, i16 delta) {
    ds_write8(offset, static_cast<u8>(ds_read8(offset) + delta));
}

// The demoted type, or -1 for a type that is not demoted.
i16 demoted_type(u8 type, u8 specialty) {
    // Each defeat takes one step: Dragoons become Soldiers, and Soldiers become Colonists. Cavalry
    // becomes Regulars, who have no further step and fall to the default.
    switch (type) {
    case SOLDIERS:
    // The specialty outlives the soldier's role, so a Jesuit who was armed goes back to being a
    // missionary.
    case CONT_ARMY: return specialty == JESUIT ? MISSIONARIES : COLONISTS;
    case DRAGOONS: return SOLDIERS;
    case CONT_CAV: return CONT_ARMY;
    case CAVALRY: return REGULARS;
    default: return -1;
    }
}

// Rules 1 to 4 of a beaten ship: 1 when it is only damaged, 0 when it sinks.
bool ship_survives(u16 m, u8 lt, i16 w, u8 wt) {
    // The tests below run in order and a later one overrides an earlier one, so their order is
    // part of the rule. A winner without guns skips them and leaves the ship damaged.
    bool damaged = true;
    const u8 guns = unit_type_record_guns(wt);
    if (guns != 0) {
        const u8 hull = unit_type_record_hull(lt);
        // The hull is weighed against the winner's guns: with hull 8 and guns 4 the draw runs from
        // 1 to 12, and the 8 results up to 8 save the ship.
        damaged = call_random_between(1, static_cast<u16>(guns + hull)) <= hull;
        if (unit_type_record_attack(lt) != 0) {
            if (!combat_independence_declared()) {
                // Before independence an armed ship sinks regardless of the draw if its nation has
                // more of that type than colonies, or nine warships or more.
                if (combat_units_of_type(m, lt) > combat_colony_count(m) ||
                    ds_read8(static_cast<u16>(COMBAT_WARSHIP_COUNT + m)) >= 9)
                    damaged = false;
                // Between two Frigates, the beaten one sinks if the winner's nation has fewer
                // Frigates than the loser's.
                if (lt == FRIGATE && wt == FRIGATE &&
                    combat_units_of_type(static_cast<u16>(w), FRIGATE) <
                        combat_units_of_type(m, FRIGATE))
                    damaged = false;
                // This comes last so that it wins over the tests above: a nation with a colony
                // keeps its last ship of the type.
                if (combat_units_of_type(m, lt) <= 1 && combat_colony_count(m) >= 1) damaged = true;
            }
        } else {
            const u8 ships = ds_read8(static_cast<u16>(COMBAT_SHIP_COUNT + m));
            const u8 warships = ds_read8(static_cast<u16>(COMBAT_WARSHIP_COUNT + m));
            // The difference of the two counts is the number of unarmed ships; at nine or more the
            // beaten one sinks.
            if (ships - warships >= 9) damaged = false;
            if (lt == CARAVEL && game_header_turn() >= 80) damaged = false;
            // The cargo space the nation would have left without this ship, less one hold for each
            // Privateer and all holds of its Frigates. With 12 holds in total, a beaten ship of 4,
            // one Privateer and no Frigate, 12 - (4 + 1 + 0) leaves 7.
            const i16 spare = static_cast<i16>(
                ds_read8(static_cast<u16>(COMBAT_SHIP_HOLDS + m)) -
                (unit_type_record_holds(lt) + combat_units_of_type(m, PRIVATEER) +
                 unit_type_record_holds(FRIGATE) * combat_units_of_type(m, FRIGATE)));
            // The space to be kept is a quarter of the number of colonist units, held between 3
            // and 6. For 20 units it is 5: a spare of 7 lets the earlier result stand, while a
            // spare of 3 saves the ship.
            i16 keep = static_cast<i16>(ds_read8(static_cast<u16>(COMBAT_COLONIST_UNITS + m)) / 4);
            if (keep < 3) keep = 3;
            if (keep > 6) keep = 6;
            if (spare < keep) damaged = true;
        }
    }
    // After independence the Tory side's last Man-O-War is only damaged, whatever was decided
    // above, even by the winner's guns.
    const u16 tory = ds_read16(0x53D2);
    if (combat_independence_declared() && lt == MAN_O_WAR && m == tory &&
        combat_units_of_type(tory, MAN_O_WAR) < 2)
        damaged = true;
    return damaged;
}

// Rule 5: the damaged ship goes to refit. false when it is lost instead (a rebel ship with no
// Drydock colony to go to).
bool ship_refit(u16 l, u16 m, i16 w, u8 lt, u8 wt, i16 shown, i16 x, i16 y) {
    // Taken before the ship is moved, because the box at the end shows the square where it was
    // beaten.
    const i16 from_x = unit_x(l), from_y = unit_y(l);
    i16 best = -1;
    // Starts at the largest distance so that the first Drydock colony is accepted. Equal distances
    // also replace the best, so the later colony in the table wins a tie.
    u16 best_distance = 0xFFFF;
    for (i16 c = 0; c < game_header_colony_count(); ++c) {
        if (colony_nation(static_cast<u16>(c)) != m) continue;
        if (!call_colony_has_building(c, BUILDING_DRYDOCK)) continue;
        // The distance is measured from the battle square given by the caller, not from the ship's
        // own square.
        const u16 dist = call_map_distance_between(x, y, colony_x(static_cast<u16>(c)),
                                                   colony_y(static_cast<u16>(c)));
        // A colony on the battle square itself does not count as a refuge.
        if (dist == 0) continue;
        if (dist <= best_distance) best = c, best_distance = dist;
    }
    i16 to_x, to_y;
    if (best >= 0) {
        // Slot 2 holds the name of the refuge, a colony here or a home port below; the caller has
        // already put the nation and ship type into slots 0 and 1.
        call_message_set_string(2, far_make(cpu.DS, colony_name_offset(static_cast<u16>(best))));
        to_x = colony_x(static_cast<u16>(best));
        to_y = colony_y(static_cast<u16>(best));
    } else {
        const u16 human = static_cast<u16>(game_header_human_nation());
        // Leaves before anything in the ship's record has changed, so the caller can still treat
        // it as sunk.
        if (combat_independence_declared() && m == human) return false;
        // The Tory side has the human nation's home port named in the message, although the ship
        // goes to its own place in Europe.
        const u16 port_of = m == ds_read16(0x53D2) ? human : m;
        call_message_set_table_string(2,
                                      ds_read16(static_cast<u16>(NAMES_HOME_PORT + 2 * port_of)));
        // A place in Europe is coded as the same number in both coordinates, one number for each
        // nation.
        to_x = to_y = static_cast<i16>(UNIT_PLACE_EUROPE + m);
    }
    unit_set_status(l, static_cast<u8>(unit_status(l) | UNIT_STATUS_DAMAGED));
    unit_set_turns(l, 0);
    // Cargo still aboard is lost here, so whatever the winner may seize must have been moved
    // before this.
    unit_set_holds_used(l, 0);
    unit_set_orders(l, UNIT_ORDERS_NONE);
    unit_set_target_x(l, nation_arrival_x(m));
    unit_set_target_y(l, nation_arrival_y(m));
    // Without a winner the ship test reads the record before the table, as the game does.
    i16 against = unit_type_record_combat(wt);
    // A winner that is not a ship has its combat value doubled, which shortens the repair.
    if (!combat_type_is_ship(unit_type(static_cast<u16>(w))))
        against = static_cast<i16>(against * 2);
    // The repair takes as many turns as the loser's combat value exceeds the winner's, but not
    // less than 0. For a Frigate of 16, a ship of 8 gives 8 turns; a land unit of 8 counts as 16
    // and gives 0, which the next line raises to 4.
    i16 turns = static_cast<i16>(unit_type_record_combat(lt) - against);
    if (turns < 0) turns = 0;
    if (lt == FRIGATE && turns < 4) turns = 4;
    if (lt == MAN_O_WAR && turns < 8) turns = 8;
    unit_set_turns(l, static_cast<u8>(turns));
    // The ship must leave the list of its old tile while its old position is still recorded; only
    // then is it placed at the refuge.
    call_unit_take_off_tile(static_cast<i16>(l));
    call_unit_put_on_tile(static_cast<i16>(l), to_x, to_y);
    if (shown) combat_outcome_box(COMBAT_TEXT_SHIPDAMAGE, 0, from_x, from_y);
    return true;
}

// The winning ship seizes what it can carry of the beaten ship's cargo.
void seize_cargo(u16 l, i16 w, u8 wt, i16 m, i16 shown) {
    if (shown) call_sound_command(77);
    // Takes one hold per round, until the winner has no room or the choice returns -1, either
    // because nothing is left or because the player refused.
    while (call_unit_stack_find_ship_room(w, 1, 1) != 0) {
        const i16 s = call_unit_choose_cargo_to_capture(static_cast<i16>(l), w);
        if (s < 0) break;
        const i16 cargo = call_unit_unload_hold(static_cast<i16>(l), s);
        // The unloading leaves the amount in a shared word, so it is read before another call can
        // overwrite it.
        const u16 amount = ds_read16(COMBAT_UNLOADED_AMOUNT);
        call_unit_load_cargo(w, static_cast<u16>(cargo), amount);
        // The choice routine sets this word. It is zero when the player picked the cargo himself,
        // and then no box tells him of it.
        if (shown && ds_read16(COMBAT_CARGO_CAPTURE_REPORT) != 0) {
            call_message_set_number(0, amount);
            adjective(0, m);
            call_message_set_table_string(1, ds_read16(static_cast<u16>(NAMES_GOODS + 2 * cargo)));
            adjective(2, unit_nation(static_cast<u16>(w)));
            type_name(3, wt);
            combat_outcome_box(COMBAT_TEXT_CARGOCAPTURE, 0, unit_x(l), unit_y(l));
        }
    }
    // What the winner did not take is lost to the beaten ship too, even if that ship survives.
    unit_set_holds_used(l, 0);
}

} // namespace

// Shows a battle message over a freshly drawn square and returns the box's answer. The words and
// numbers must be in their slots beforehand. A position off the inner map is allowed and just
// leaves out the redraw.
i16 combat_outcome_box(u16 section, u16 advisor, i16 x, i16 y) {
    if (call_map_is_inner_tile(x, y) != 0 && call_ai_trial_settings() == 0)
        call_map_view_draw_area(x, y, 1, 1, 1);
    status_panel_draw_for_battle();
    return static_cast<i16>(call_message_show_with_advisor(section, advisor));
}

// Returns the slot of the loser's hold to take next, or -1 to stop. It also sets the report word
// that tells seize_cargo whether to announce the capture.
i16 unit_choose_cargo_to_capture(i16 loser, i16 winner) {
    const u16 l = static_cast<u16>(loser);
    ds_write16(COMBAT_CARGO_CAPTURE_REPORT, 0);
    const u16 n = unit_holds_used(l);
    if (n == 0) return -1;
    ds_write16(COMBAT_CARGO_CAPTURE_REPORT, 1);
    // If all that remains fits, there is nothing to choose: slot 0 is taken, and the caller's loop
    // comes back for the rest.
    if (call_unit_stack_find_ship_room(winner, 1, 1) >= n) return 0;
    const i16 w = unit_nation(static_cast<u16>(winner));
    // Tribes and computer nations take the hold worth the most to them, amount times their own
    // selling price: 50 at 12 makes 600 and beats 100 at 5, which makes 500.
    if (w >= 4 || !combat_human(w)) {
        // The sort of the game leaves the highest key last, the later slot among equals.
        i16 best = 0;
        u16 best_key = 0;
        for (u16 s = 0; s < n; ++s) {
            const u16 key = static_cast<u16>(
                unit_hold_amount(l, s) *
                ds_read8(static_cast<u16>(MARKET_SELL_PRICES + 16 * w + unit_hold_cargo(l, s))));
            if (s == 0 || key >= best_key) best = static_cast<i16>(s), best_key = key;
        }
        return best;
    }
    const far_pointer box = call_message_load(COMBAT_TEXT_PICKACARGO, MESSAGE_FILE_GAME, 0);
    // Without a box nobody can be asked, so the first hold is taken and the report stays on.
    if (far_is_null(box)) return 0;
    // The refusal answers 99 and the holds answer their slot plus one, so the two cannot be
    // confused.
    call_message_add_element(box, call_string_table_entry_far(names_misc_label(MISC_NOTHING)), 99);
    for (u16 s = 0; s < n; ++s) {
        message_stack_buffer line(64);
        char text[64];
        char name[40];
        const far_pointer goods = call_string_table_entry_far(
            ds_read16(static_cast<u16>(NAMES_GOODS + 2 * unit_hold_cargo(l, s))));
        // The goods name is copied out to be formatted with the amount, and the finished line is
        // written back to the stack buffer, because the box takes its text by far pointer.
        mem_read_string(far_segment(goods), far_offset(goods), name, sizeof name);
        std::snprintf(text, sizeof text, "%u %s", unit_hold_amount(l, s), name);
        mem_write_block(cpu.SS, line.at, text, static_cast<u32>(std::strlen(text) + 1));
        call_message_add_element(box, line.far(), static_cast<u16>(s + 1));
    }
    const u16 answer = call_message_run(box);
    // Freed before the answer is examined, so that no return below leaves the box allocated.
    call_memory_free(box);
    if (answer == 99) return -1;
    // Any answer below 1 names no hold and counts as the first slot, with the capture still
    // reported.
    if (static_cast<i16>(answer) < 1) return 0;
    ds_write16(COMBAT_CARGO_CAPTURE_REPORT, 0);
    // Entry 3 of the box stands for slot 2.
    return static_cast<i16>(answer - 1);
}

// Decides one beaten unit's fate. The first rule that fits applies: capture, demotion or artillery
// damage on land, then damage or sinking for ships, and otherwise destruction. Returns 1 if the
// unit was deleted, so that higher unit indexes have moved down, and 0 if it still exists, perhaps
// with a new nation, type or place. Callers that hold unit indexes must correct them after a 1.
i16 unit_lose_battle(i16 loser, i16 winner, i16 shown, i16 x, i16 y) {
    if (loser > 299) return 0;
    const u16 l = static_cast<u16>(loser);
    const i16 m = unit_nation(l);
    const u8 lt = unit_type(l);
    const u16 wu = static_cast<u16>(winner);
    // The loser's square: drawn again under the boxes that tell its fate (off the map while it
    // is a parked attacker).
    const i16 lx = unit_x(l), ly = unit_y(l);
    // Stands in as the winner's type when there is no winning unit, so that the ship rules have
    // guns and a combat value to work with.
    u8 wt = PRIVATEER;
    i16 w = unit_nation(wu);
    bool sink_counted = true;
    // The box that tells of the loser's end comes once it is gone from the table and the map.
    u16 last_box = 0;
    enum { SHIP_STEP, DESTROY } next = DESTROY;
    if (winner < 0) {
        next = combat_type_is_ship(lt) ? SHIP_STEP : DESTROY;
    } else {
        wt = unit_type(wu);
        // True if either square of the battle is water. Capture, demotion and artillery damage are
        // for land battles and need it to be false.
        bool water = false;
        if (call_map_is_inner_tile(unit_x(wu), unit_y(wu)) &&
            call_map_is_water(unit_x(wu), unit_y(wu)))
            water = true;
        if (call_map_is_inner_tile(x, y)) {
            i16 tx = x, ty = y;
            // With the fix on, the loser's own square is tested if it is on the map, and the
            // battle square otherwise; without it, the loser's square is read as it stands, even
            // off the map.
            if (fix_enabled(FIX_DEMOTION)) {
                if (call_map_is_inner_tile(unit_x(l), unit_y(l))) tx = unit_x(l), ty = unit_y(l);
            } else {
                tx = unit_x(l), ty = unit_y(l);
            }
            if (call_map_is_water(tx, ty)) water = true;
        }
        // A beaten native unit may leave its arms to its tribe: for certain if its 0x10 status bit
        // is set, otherwise on one of two draws. Type 20 returns muskets, type 21 returns 25
        // horses and type 22 both. This happens before the unit's own fate is settled and does not
        // depend on it.
        if (m >= 4) {
            bool recover = true;
            if (!(unit_status(l) & 0x10)) recover = call_random_between(0, 1) != 0;
            if (recover) {
                const u16 t = static_cast<u16>(m - TRIBE_FIRST_NATION);
                if (lt == 20 || lt == 22) tribe_raise_muskets(t, 1);
                if (lt == 21 || lt == 22)
                    tribe_set_horses(t, static_cast<i16>(tribe_horses(t) + 25));
            }
        }
        // Unarmed units change hands instead of dying, but only on land and to an armed land unit
        // of one of the four nations below 4.
        if ((lt == COLONISTS || lt == TREASURE || lt == WAGON_TRAIN) && !water &&
            !combat_type_is_ship(wt) && unit_type_record_attack(wt) != 0 && w < 4) {
            // The unit is taken off its tile before its nation and position change, and then joins
            // the winner's square.
            call_unit_take_off_tile(loser);
            // The low four bits of this byte are the owner and the high four are kept as they
            // were.
            unit_set_nation_seen_by(l, static_cast<u8>((unit_nation_seen_by(l) & 0xF0) | w));
            call_unit_put_on_tile(loser, unit_x(wu), unit_y(wu));
            unit_set_orders(l, UNIT_ORDERS_NONE);
            if (shown) {
                adjective(0, m);
                adjective(1, w);
                // A treasure keeps its worth in the specialty byte, in hundreds: 15 is told as
                // 1500.
                call_message_set_number(0, static_cast<u32>(unit_specialty(l)) * 100);
                u16 section = COMBAT_TEXT_WAGONCAPTURE;
                if (lt == COLONISTS) {
                    section = COMBAT_TEXT_COLONISTCAPTURE;
                    if (unit_specialty(l) == VETERAN) {
                        section = COMBAT_TEXT_COLONISTCAPTURE2;
                        unit_set_specialty(l, UNIT_SPECIALTY_NONE);
                    }
                } else if (lt == TREASURE) {
                    section = COMBAT_TEXT_LOOTCAPTURE;
                }
                combat_outcome_box(section, 1, lx, ly);
            }
            // The captured unit keeps its index, so the caller has nothing to renumber.
            return 0;
        }
        if (!combat_type_is_ship(wt) && !water) {
            const i16 demoted = demoted_type(lt, unit_specialty(l));
            if (demoted >= 0) {
                // Demoted before its box, which stands over the unit as it now is.
                unit_set_type(l, static_cast<u8>(demoted));
                if (shown) {
                    adjective(0, m);
                    type_name(1, lt);
                    type_name(2, static_cast<u8>(demoted));
                    combat_outcome_box(COMBAT_TEXT_DEMOTE, 1, lx, ly);
                }
                return 0;
            }
            if (lt == ARTILLERY) {
                if (shown) {
                    adjective(0, m);
                    type_name(1, lt);
                }
                // Artillery survives its first defeat with the damaged mark; a second one, with
                // the mark already set, destroys it.
                if (!(unit_status(l) & UNIT_STATUS_DAMAGED)) {
                    unit_set_status(l, static_cast<u8>(unit_status(l) | UNIT_STATUS_DAMAGED));
                    if (shown) combat_outcome_box(COMBAT_TEXT_ARTILLERY, 1, lx, ly);
                    return 0;
                }
                // Only noted for now: the box is shown after the unit has been deleted.
                if (shown) last_box = COMBAT_TEXT_ARTILLERY2;
            }
            next = DESTROY;
        } else if (!combat_type_is_ship(lt)) {
            // A land unit beaten on water or by a ship is destroyed at once, with no capture or
            // demotion.
            next = DESTROY;
        } else {
            // The cargo has to be seized first, since both refit and sinking would lose it. A
            // winner that is not a ship takes none.
            if (combat_type_is_ship(wt)) seize_cargo(l, winner, wt, m, shown);
            next = SHIP_STEP;
        }
    }
    if (next == SHIP_STEP) {
        // Filled here and not earlier because the cargo boxes may just have used the same slots.
        adjective(0, m);
        type_name(1, lt);
        // Without a winner the draw is still made, but the ship always survives.
        const bool survives = ship_survives(static_cast<u16>(m), lt, w, wt);
        const bool damaged = winner < 0 || survives;
        bool sunk = !damaged;
        // A ship that survived the draw is still lost if it has nowhere to go. The nation's ship
        // counters are then left unchanged.
        if (damaged && !ship_refit(l, static_cast<u16>(m), winner, lt, wt, shown, x, y)) {
            sunk = true;
            sink_counted = false;
        } else if (damaged) {
            return 0;
        }
        if (sunk) {
            if (sink_counted) {
                // Keeps the nation's totals of holds, ships of this type and warships in step with
                // the loss, as the survival rules read them in later battles.
                stat_add(static_cast<u16>(COMBAT_SHIP_HOLDS + m),
                         static_cast<i16>(-unit_type_record_holds(lt)));
                stat_add(combat_units_of_type_at(static_cast<u16>(m), lt), -1);
                if (unit_type_record_attack(lt) != 0)
                    stat_add(static_cast<u16>(COMBAT_WARSHIP_COUNT + m), -1);
            }
            sinker(winner, w, wt);
            if (shown) {
                call_sound_command(87);
                if (combat_human(m)) call_music_event_mood(1);
                if (combat_human(w)) call_music_event_mood(4);
                last_box = COMBAT_TEXT_SHIPSUNK;
            }
        }
    }
    // Destruction; a unit bought in Europe lowers the tax by the next row's number.
    u8 cut = 0;
    if (unit_status(l) & 0x40) {
        // Rows are six bytes long, with the unit type at byte 1. The number comes from byte 2 of
        // the row after the match, so a match in row 5 reads row 6.
        for (u16 k = 1; k <= 5; ++k) {
            if (ds_read8(static_cast<u16>(COMBAT_EUROPE_PURCHASES + 6 * k + 1)) != lt) continue;
            const u8 a = ds_read8(static_cast<u16>(COMBAT_EUROPE_PURCHASES + 6 * (k + 1) + 2));
            const u8 tax = nation_tax_rate(static_cast<u16>(m));
            // The cut is limited to the present rate, so the tax cannot fall below zero: a rate of
            // 3 and a number of 5 give a cut of 3.
            cut = tax < a ? tax : a;
            if (cut > 0) nation_set_tax_rate(static_cast<u16>(m), static_cast<u8>(tax - cut));
            break;
        }
    }
    // From here on the loser's index may belong to another unit, so the text below uses the
    // nation, types and square saved earlier.
    call_unit_delete(loser);
    if (last_box != 0) {
        adjective(0, m);
        type_name(1, lt);
        if (last_box == COMBAT_TEXT_SHIPSUNK) sinker(winner, w, wt);
        combat_outcome_box(last_box, last_box == COMBAT_TEXT_SHIPSUNK ? 0 : 1, lx, ly);
    }
    // The tax cut's words stay filled after the box, as the game leaves them.
    if (cut > 0 && combat_human(m)) {
        call_message_set_table_string(
            0, ds_read16(static_cast<u16>(NAMES_DIFFICULTY + 2 * game_header_difficulty())));
        call_message_set_string(1, far_make(cpu.DS, player_field(static_cast<u16>(m), 0)));
        type_name(2, lt);
        call_message_set_number(0, cut);
        // The rate as it stands after the cut, since the record was changed above.
        call_message_set_number(1, nation_tax_rate(static_cast<u16>(m)));
    }
    return 1;
}

// Applies unit_lose_battle to each unit on the tile in turn, keeping its own indexes right while
// units vanish from the table. Returns the index where the walk stopped, which is negative once
// the end of the stack was reached.
i16 unit_stack_lose_battle(i16 unit, i16 winner, i16 shown, i16 x, i16 y) {
    const u16 frame = cpu.SP;
    i16 u = call_unit_first_on_tile(unit);
    // The game keeps the first unit in its own argument's word.
    mem_write16(cpu.SS, static_cast<u16>(frame + 4), static_cast<u16>(u));
    // The limit ends the walk even if the links of the tile's list should form a loop.
    for (int walked = 0; u >= 0 && walked < UNIT_WALK_MAX; ++walked) {
        // Fetched before the battle loss, because the unit may be deleted or moved to another tile
        // by it.
        i16 n = call_unit_next_on_tile(u);
        if (call_unit_lose_battle(u, winner, shown, x, y) == 1) {
            // A deletion moves the units behind it down by one. If unit 5 goes, a next unit 9
            // becomes 8 and a winner 12 becomes 11. The value -1 is never above u, so the end of
            // the list and a missing winner stay as they are.
            if (u < n) --n;
            if (u < winner) --winner;
        }
        u = n;
    }
    return u;
}

// May raise the winner's specialty, or turn a veteran into a Continental unit. The chance grows
// with the strength of the beaten side. Units other than Soldiers and Dragoons are left alone.
void unit_try_promote(i16 unit, i16 own_strength, i16 other_strength) {
    const u16 u = static_cast<u16>(unit);
    const u8 type = unit_type(u);
    if (type != SOLDIERS && type != DRAGOONS) return;
    const i16 s = unit_specialty(u);
    const i16 n = unit_nation(u);
    if (s == VETERAN) {
        const u16 human = static_cast<u16>(game_header_human_nation());
        // A veteran has nothing more to gain until independence is declared and the human nation's
        // 0x08 flag is set.
        if (!combat_independence_declared() || !(nation_flags(human) & 0x08)) return;
    } else if (call_specialty_is_expert(s)) {
        return;
    }
    const bool human = combat_human(n);
    const i16 difficulty = game_header_difficulty();
    // The total is the top of the draw, so a larger one means a smaller chance. With own strength
    // 6, other 4 and difficulty 2, a human player draws from 1 to 12 and a computer nation from 1
    // to 8; in both cases 4 or less promotes.
    i16 total =
        static_cast<i16>(own_strength + other_strength + (human ? difficulty : -difficulty));
    // Criminals and servants draw from a shorter range and so rise more easily. For the human
    // above, a servant's total is 7, still with 4 winning results.
    if (s == CRIMINAL) total = static_cast<i16>(total - 10);
    if (s == SERVANT) total = static_cast<i16>(total - 5);
    // A nation with this father skips the draw, and its eligible units are promoted at each call.
    if (!call_nation_has_founding_father(n, FATHER_PROMOTION)) {
        if (static_cast<i16>(call_random_between(1, static_cast<u16>(total))) > other_strength)
            return;
    }
    i16 promoted;
    switch (s) {
    // Converts are turned away only after the draw, so the random sequence moves on for them as
    // well.
    case CONVERT: return;
    case SERVANT: promoted = UNIT_SPECIALTY_NONE; break;
    case CRIMINAL: promoted = SERVANT; break;
    // No specialty lies above veteran; -1 leads to the change of type below instead.
    case VETERAN: promoted = -1; break; // the Continental Army
    default: promoted = VETERAN; break;
    }
    if (promoted < 0) {
        // Only a human nation's veterans become Continentals; others stay as they are.
        if (!human) return;
        const u8 continental = type == SOLDIERS ? CONT_ARMY : CONT_CAV;
        unit_set_type(u, continental);
        type_name(0, continental);
        combat_outcome_box(COMBAT_TEXT_CONTINENTAL, 1, unit_x(u), unit_y(u));
        return;
    }
    unit_set_specialty(u, static_cast<u8>(promoted));
    // Other nations get their promotion without a box.
    if (!human) return;
    type_name(0, type);
    if (promoted == VETERAN) {
        combat_outcome_box(COMBAT_TEXT_VETERAN, 1, unit_x(u), unit_y(u));
    } else {
        // The old specialty was saved in s before the record changed, so the box can name both the
        // former and the new one.
        call_message_set_table_string(1, call_expert_name(s));
        call_message_set_table_string(2, call_expert_name(promoted));
        combat_outcome_box(COMBAT_TEXT_VALOR, 1, unit_x(u), unit_y(u));
    }
}
