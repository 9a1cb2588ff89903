/*
 * Runs the whole turn of one computer power. ai_nation_turn first resets the shared tables in the
 * data segment, then lets the colonies add to the goods wanted and the units subtract from them,
 * then buys in Europe, sets goals and plans. After that it loops over the units: unit_pass picks
 * one, work_on steps it until its moves are gone, and each step goes through ai_unit_turn, which
 * plans the unit and carries out its orders. The order of these stages matters, since each reads
 * what the earlier ones left in the tables.
 */
#include "ai_turn.h"

#include "ai_data.h"
#include "ai_goals.h"
#include "ai_strategy.h"
#include "colony_record.h"
#include "crt_data.h"
#include "game_flow_needs.h"
#include "glue_ai_colony_plan.h"
#include "glue_ai_goals.h"
#include "glue_ai_nation_plan.h"
#include "glue_ai_purchases.h"
#include "glue_ai_turn.h"
#include "glue_ai_unit_plan.h"
#include "glue_colony_table.h"
#include "glue_draw.h"
#include "glue_game_flow_needs.h"
#include "glue_input_helpers.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_nation.h"
#include "glue_random.h"
#include "glue_save_file.h"
#include "glue_screen_show.h"
#include "glue_sound_music.h"
#include "glue_status_panel.h"
#include "glue_timer.h"
#include "glue_top_line.h"
#include "glue_unit_actions.h"
#include "glue_unit_cargo.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "input_helpers.h"
#include "map_view.h"
#include "names.h"
#include "poll.h"
#include "surface.h"
#include "top_line.h"
#include "unit.h"

namespace {

// The constants below are offsets in the game's data segment. This one starts a table with one
// colour byte per nation.
constexpr u16 POWER_COLOURS = 0x0848;
constexpr u16 DEMO_MODE = 0x0828;      // byte
constexpr u16 AUTOMATIC_PLAY = 0x0826; // word
constexpr u16 DEMO_RESTART = 0x082B;
constexpr u16 GAME_CONTINUES = 0x53C2;
constexpr u16 REVEAL_ALL = 0x53A2;
constexpr u16 MAP_SCREEN_MODE = 0x5390;
constexpr u16 SELECTED_UNIT = 0x5392;
constexpr u16 CURRENT_NATION = 0x5394;
constexpr u16 VIEWING_NATION = 0x5396;

// Each power has a record of 316 bytes, so nation 2 starts at 0x8808 + 632 = 0x8A80.
u16 power_record(u16 nation) {
    return static_cast<u16>(0x8808 + 316 * nation);
}

// Runs before anything reads the leader traits. The setup comes first because the test for a
// strategy and the table lookup follow it, and nations above 3 have no entry here.
void apply_knobs(u16 nation) {
    ai_strategy_setup();
    if (nation > 3 || !ai_strategy_applies(static_cast<int>(nation))) return;
    // The knob number doubles as the offset within the three trait bytes of the nation, so the
    // knob constants must keep the order of the traits. AI_KNOB_GAME_VALUE leaves a trait as it
    // is.
    for (int k = AI_KNOB_AGGRESSION; k <= AI_KNOB_MILITARISM; ++k) {
        const i32 v = ai_knob_value(static_cast<int>(nation), k);
        if (v != AI_KNOB_GAME_VALUE)
            ds_write8(static_cast<u16>(AI_LEADER_TRAITS + 3 * nation + k), static_cast<u8>(v));
    }
    // A strategy may have no hook for the start of the turn; the entry is then null and is
    // skipped.
    if (const ai_nation_hook hook = ai_strategy_table[ai_nation_strategy[nation]].turn_start)
        hook(static_cast<int>(nation));
}

void turn_end_hook(u16 nation) {
    ai_strategy_setup();
    if (nation > 3 || !ai_strategy_applies(static_cast<int>(nation))) return;
    if (const ai_nation_hook hook = ai_strategy_table[ai_nation_strategy[nation]].turn_end)
        hook(static_cast<int>(nation));
}

// The mask keeps the index within the 16 goods. The counter is a byte that wraps: taking 1 from 0
// stores 255, the byte pattern of -1.
void wanted_add(u16 good, i8 delta) {
    const u16 at = static_cast<u16>(AI_GOODS_WANTED + (good & 0x0F));
    ds_write8(at, static_cast<u8>(ds_read8(at) + delta));
}

void tally_colonies(u16 nation) {
    const i16 count = static_cast<i16>(ds_read16(COLONY_COUNT));
    for (i16 i = 0; i < count; ++i) {
        if (colony_nation(static_cast<u16>(i)) != nation) continue;
        // The plan runs before the record is read, since the selected colony pointer and the
        // wanted cargo are taken after it.
        call_ai_colony_turn(i);
        const u16 c = ds_read16(SELECTED_COLONY_POINTER); // the record of the selected colony
        const u8 g = ds_read8(static_cast<u16>(c + COLONY_WANTED_CARGO));
        // Values of 128 and more mean no wanted cargo. Good 15 counts double, so a colony that
        // wants it and has none in stock adds 2 + 1 = 3.
        if (g < 128) {
            wanted_add(g, 1);
            if (g == 15) wanted_add(15, 1);
        }
        if (ds_read16(static_cast<u16>(c + COLONY_STOCK + 2 * 15)) == 0) wanted_add(15, 1);
        if (ds_read16(static_cast<u16>(c + COLONY_STOCK + 2 * 8)) == 0) wanted_add(8, 1);
        if (ds_read16(static_cast<u16>(c + COLONY_STOCK + 2 * 14)) == 0) wanted_add(14, 1);
        // This count feeds ai_nation_expansion_score, which returns its flat 8 while the count is
        // 0.
        if (ds_read8(static_cast<u16>(c + COLONY_AI_FLAGS)) & 0x10) {
            const u16 at = static_cast<u16>(AI_FLAGGED_COLONIES + nation);
            ds_write8(at, static_cast<u8>(ds_read8(at) + 1));
        }
        // Clears the wagon train mark in every colony of the nation; tally_units then sets it
        // again where a train has its home, so it must run afterwards.
        const u16 request = static_cast<u16>(c + COLONY_REQUEST_FLAGS);
        ds_write8(request, static_cast<u8>(ds_read8(request) & ~0x20));
    }
}

void tally_units(u16 nation) {
    const i16 count = static_cast<i16>(ds_read16(UNIT_COUNT));
    for (i16 ui = 0; ui < count; ++ui) {
        const u16 u = static_cast<u16>(ui);
        if (unit_nation(u) != nation) continue;
        const u8 type = unit_type(u);
        // A home of 128 or more is no colony index and must not be selected.
        if (type == UNIT_WAGON_TRAIN && unit_home(u) < 128) {
            call_colony_select(unit_home(u));
            const u16 c = ds_read16(SELECTED_COLONY_POINTER);
            // The home colony may belong to another power, whose request flags must stay
            // untouched.
            if (ds_read8(static_cast<u16>(c + COLONY_NATION)) == nation) {
                const u16 request = static_cast<u16>(c + COLONY_REQUEST_FLAGS);
                ds_write8(request, static_cast<u8>(ds_read8(request) | 0x20));
            }
        } else if (unit_type_is_ship(type) && unit_holds_used(u) != 0) {
            // Goods already at sea meet part of the demand, one point per used hold: three holds
            // of good 8 lower its count by 3.
            for (u16 j = 0; j < unit_holds_used(u); ++j)
                wanted_add(static_cast<u16>(call_unit_cargo_type(ui, static_cast<i16>(j))), -1);
        } else if (type == UNIT_PIONEERS) {
            // Each pioneer unit counts as one unit of good 14 already supplied.
            wanted_add(14, -1);
        }
    }
}

// The relation marks toward the tribes age by chance. The bytes +72 to +75 of the power record
// (free artillery, musket and horse stocks) are only tested, never lowered: lowering them each
// turn would take goods and units from the power.
void age_relations(u16 nation) {
    const u16 record = power_record(nation);
    // The partners are nations 0 to 3, the numbers may_attack in the unit planner treats as
    // powers; tribes start at 4 there.
    for (u16 i = 0; i < 4; ++i) {
        const u16 a = static_cast<u16>(record + 60 + i);
        const u8 c = ds_read8(static_cast<u16>(record + 72 + i));
        const u16 r = call_nation_relation(static_cast<i16>(nation), static_cast<i16>(i));
        // The random draw comes last in the test, so it is spent only when the other two
        // conditions hold. The mask clears bits 0x40, 0x08 and 0x01, and then 0x01 is set again.
        if ((r & 0x08) && c == 0 && call_random_between(0, 3) == 0)
            ds_write8(a, static_cast<u8>((ds_read8(a) & 0xB6) | 0x01));
    }
}

// Decides whether unit steps are shown on the map: only in automatic play outside trial settings,
// and only for the viewed nation unless the whole map is revealed.
bool watching(u16 nation) {
    return !call_ai_trial_settings() && ds_read16(AUTOMATIC_PLAY) != 0 &&
           (nation == ds_read16(VIEWING_NATION) || ds_read16(REVEAL_ALL) != 0);
}

void demo_keys() {
    if (!ds_read8(DEMO_MODE)) return;
    if (ds_read16(MOUSE_RECORD_RELEASED) == 0 && !call_key_available()) return;
    u16 key = call_key_read();
    // Turns a lower-case letter into upper case, so 'j' (106) becomes 'J' (74) and both restart
    // the demo.
    if (crt_ctype(lo_byte(key)) & 0x02) key = static_cast<u16>(key - 32);
    if (key == 'J') {
        ds_write8(DEMO_RESTART, 1);
    } else {
        // Clearing GAME_CONTINUES does not cut this turn short: the loop in ai_nation_turn ends
        // only when no unit is left to move.
        call_game_save_slot(5);
        ds_write16(GAME_CONTINUES, 0);
    }
}

// Works on the unit while it can move; count_before is the frame's local of the game.
void work_on(u16 nation, i16 u, u8 type, u16 &count_before) {
    while (call_unit_has_moves_left(u)) {
        // Guards against a unit that is planned again and again without spending moves. The first
        // step stores the unit with 0 repeats, so its 22nd step in a row reaches 21 and takes its
        // remaining moves.
        if (u == static_cast<i16>(ds_read16(AI_LAST_UNIT))) {
            const u16 repeats = static_cast<u16>(ds_read16(AI_LAST_UNIT_REPEATS) + 1);
            ds_write16(AI_LAST_UNIT_REPEATS, repeats);
            if (static_cast<i16>(repeats) >= 21) call_unit_use_up_moves(u);
        } else {
            ds_write16(AI_LAST_UNIT, static_cast<u16>(u));
            ds_write16(AI_LAST_UNIT_REPEATS, 0);
        }
        const bool watched = watching(nation);
        if (watched) {
            ds_write16(MAP_SCREEN_MODE, 0);
            ds_write16(SELECTED_UNIT, static_cast<u16>(u));
            const i16 x = unit_x(static_cast<u16>(u)), y = unit_y(static_cast<u16>(u));
            // Units in Europe have coordinates off the map, such as 236 from ai_buy_unit, and the
            // cursor must not follow them there.
            if (call_map_is_inner_tile(x, y)) {
                ds_write16(MAP_CURSOR_X, static_cast<u16>(x));
                ds_write16(MAP_CURSOR_Y, static_cast<u16>(y));
            }
            call_status_panel_draw(1);
            count_before = ds_read16(UNIT_COUNT);
        }
        call_ai_unit_turn(u);
        const u16 count = ds_read16(UNIT_COUNT);
        if (type >= UNIT_TREASURE && type <= UNIT_WAGON_TRAIN && count == count_before &&
            !call_unit_has_moves_left(u)) {
            // A slow or valuable unit that has finished its moves asks for an escort at its tile:
            // priority 3 for artillery, 2 for treasure, 1 for the other types in the range.
            const i16 p = type == UNIT_TREASURE ? 2 : type == UNIT_ARTILLERY ? 3 : 1;
            call_ai_goal_add(nation, unit_x(static_cast<u16>(u)), unit_y(static_cast<u16>(u)),
                             AI_GOAL_ESCORTING, p);
        }
        if (watched && (count != count_before || !call_unit_has_moves_left(u))) {
            // Holds the picture for 30 clock ticks once the unit is done or the number of units
            // has changed, and keeps polling the machine meanwhile.
            const u32 start = call_clock_ticks();
            while (call_clock_ticks() < start + 30) machine_poll_now();
        }
        if (ds_read8(DEMO_MODE)) ds_write16(MAP_SCREEN_MODE, 1);
    }
}

// One pass of the unit loop: the last unit that is eligible and can move; true when one was.
bool unit_pass(u16 nation, int pass, u16 &count_before) {
    // Works on one unit and returns, so the next call starts again from the current unit count,
    // which a step may have changed.
    for (i16 u = static_cast<i16>(ds_read16(UNIT_COUNT) - 1); u >= 0; --u) {
        const u8 type = unit_type(static_cast<u16>(u));
        // Pass 0 takes only the types from UNIT_TREASURE to UNIT_WAGON_TRAIN; pass 1 takes any
        // type.
        if (pass == 0 && (type < UNIT_TREASURE || type > UNIT_WAGON_TRAIN)) continue;
        if (!call_unit_has_moves_left(u)) continue;
        work_on(nation, u, type, count_before);
        return true;
    }
    return false;
}

} // namespace

void ai_nation_turn(u16 nation) {
    // The local "count before the move" of the game's frame: only the watching branch assigns
    // it, so before that it holds the stack word 8 bytes below the stack pointer at entry.
    u16 count_before = mem_read16(cpu.SS, static_cast<u16>(cpu.SP - 8));
    apply_knobs(nation);
    // 0xFFFF matches no unit index, so the repeat guard in work_on starts afresh.
    ds_write16(AI_LAST_UNIT, 0xFFFF);
    ds_write16(AI_LANDING_LOCK, 0);
    call_random_reseed();
    // ai_buy_unit takes the nation from here and the gold from the selected power record, so both
    // are set before the purchases.
    ds_write16(CURRENT_NATION, nation);
    call_european_nation_select(static_cast<i16>(nation));
    const u16 colour = ds_read8(static_cast<u16>(POWER_COLOURS + nation));
    const u16 mark = static_cast<u16>(colour - 8);
    call_turn_indicator_fill(colour);
    for (u16 g = 0; g < 16; ++g) ds_write8(static_cast<u16>(AI_GOODS_WANTED + g), 0);
    ds_write8(static_cast<u16>(AI_FLAGGED_COLONIES + nation), 0);
    u8 guarded = 0;
    for (u16 r = 0; r < 16; ++r)
        if (ds_read8(static_cast<u16>(AI_STATS_REGION_FLAGS + r)) & 0x08) ++guarded;
    ds_write8(AI_GUARDED_REGIONS, guarded);
    call_ai_turn_indicator_mark(0, mark);
    tally_colonies(nation);
    call_ai_turn_indicator_mark(1, mark);
    // Keeps the demand of the colonies alone before tally_units subtracts what is under way. If
    // two colonies want good 8 and a ship carries one hold of it, this copy says 2 and
    // AI_GOODS_WANTED says 1.
    for (u16 g = 0; g < 16; ++g)
        ds_write8(static_cast<u16>(AI_GOODS_WANTED_BY_COLONIES + g),
                  ds_read8(static_cast<u16>(AI_GOODS_WANTED + g)));
    tally_units(nation);
    age_relations(nation);
    call_ai_turn_indicator_mark(2, mark);
    call_music_update();
    call_ai_nation_buy_in_europe(nation);
    call_ai_turn_indicator_mark(3, mark);
    call_music_update();
    // Goals are reset before the plan and the unit loop, because work_on adds its escort goals
    // during the loop.
    call_ai_goals_reset_from_local(nation);
    call_ai_nation_plan(nation);
    call_ai_turn_indicator_mark(4, mark);
    call_music_update();
    for (;;) {
        call_mouse_reset_events();
        call_music_update();
        call_mouse_poll();
        demo_keys();
        // The result of pass 0 does not matter: pass 1 looks at every type, so its false alone
        // shows that no unit can move.
        unit_pass(nation, 0, count_before);
        if (!unit_pass(nation, 1, count_before)) break;
        if (!call_ai_trial_settings()) call_wait_for_next_tick(0, 1);
    }
    call_ai_turn_indicator_mark(5, mark);
    turn_end_hook(nation);
}

u16 ai_unit_turn(i16 unit) {
    const u16 u = static_cast<u16>(unit);
    const u16 nation = unit_nation(u);
    bool plan = true;
    // A unit partway through a computer go-to keeps going without a new plan. A unit that has not
    // moved yet this turn is planned in any case.
    if (unit_moves_used(u) != 0 && unit_orders(u) == 11) {
        plan = false;
        if ((ai_unit_type_byte(u, AI_TYPE_USES) & 0x01) &&
            call_map_find_adjacent_foreign_nation(unit_x(u), unit_y(u), static_cast<i16>(nation))) {
            // Planning again gives up the trip marked 'E', so the unit is taken out of the count
            // of ships bound for Europe.
            if (unit_plan_letter(u) == 'E') {
                const u16 at = static_cast<u16>(AI_SHIPS_TO_EUROPE + nation);
                ds_write8(at, static_cast<u8>(ds_read8(at) - 1));
            }
            plan = true;
        }
    }
    if (plan) {
        const u16 r = call_ai_unit_plan(unit);
        // A non-zero result ends the step here, and the orders are not carried out.
        if (r != 0) return r;
    }
    switch (unit_orders(u)) {
    case 7: call_unit_found_colony(unit); break;
    case 8: call_unit_work_plow(unit); break;
    case 9: call_unit_work_road(unit); break;
    case 11:
    case 12: call_unit_follow_goto(unit); break;
    // Any other order uses up the moves, which ends the loop in work_on for this unit.
    default: call_unit_use_up_moves(unit); break;
    }
    return cpu.AX; // the result of the order carried out, as it left AX
}

u16 ai_buy_unit(u16 k) {
    if (!call_ai_purchase_allowed(k)) return 0;
    const u16 row = europe_purchase_at(k);
    const u16 price = ds_read16(static_cast<u16>(row + 4));
    const u16 nation = ds_read16(CURRENT_NATION);
    const u16 gold_at = static_cast<u16>(ds_read16(0x84FC) + 42); // the selected power record
    const i32 gold = static_cast<i32>(ds_read32(gold_at));
    if (gold < price) return 0;
    const u8 type = ds_read8(static_cast<u16>(row + 1));
    // The place in Europe is the nation minus 20 as a byte, from 236 for nation 0 to 239 for
    // nation 3, used for both coordinates.
    const i16 place = static_cast<i16>(static_cast<u8>(nation - 20));
    const i16 u = call_unit_create(type, nation, place, place);
    if (u < 0) return 0;
    const u16 record = power_record(nation);
    unit_set_target_x(static_cast<u16>(u), ds_read8(static_cast<u16>(record + 50)));
    unit_set_target_y(static_cast<u16>(u), ds_read8(static_cast<u16>(record + 51)));
    unit_set_orders(static_cast<u16>(u), unit_type_is_ship(type) ? 0 : 1);
    // Paid only after the unit exists, so a failed creation costs nothing.
    ds_write32(gold_at, static_cast<u32>(gold - price));
    return 1;
}

u16 ai_colony_turn(i16 colony) {
    return call_ai_colony_plan(static_cast<u16>(colony));
}

void ai_turn_indicator_mark(u16 step, u16 colour) {
    const turn_indicator_place at = turn_indicator_origin();
    call_fill_rectangle(static_cast<u16>(at.x + step), at.y, 1, lo_byte(colour),
                        TURN_INDICATOR_HEIGHT, dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
    // Shows the whole indicator, not just the new column.
    call_screen_show_rectangle(at.x, at.y, at.x, TURN_INDICATOR_HEIGHT, TURN_INDICATOR_WIDTH, at.y);
}

u16 ai_turn_map_owner_nation(i16 x, i16 y) {
    const u16 settlement = call_map_settlement_nation(x, y);
    // A settlement decides the owner even when units stand on the tile; units count only where
    // there is none.
    return static_cast<i16>(settlement) >= 0 ? settlement : call_map_unit_nation(x, y);
}

void unit_set_ai_goto_wrapper(i16 unit, u16 letter, i16 x, i16 y) {
    const u16 u = static_cast<u16>(unit);
    unit_set_plan_letter(u, lo_byte(letter));
    // With orders 11, ai_unit_turn follows the target on later steps of the turn without planning
    // again, unless a foreign nation comes near a type that reacts to it.
    unit_set_orders(u, 11);
    unit_set_target_x(u, static_cast<u8>(x));
    unit_set_target_y(u, static_cast<u8>(y));
}

u32 ai_read_ds_long(u16 offset) {
    return ds_read32(offset);
}
