// Native raids on colonies (native_raid.h).
#include "native_raid.h"

#include "colony_record.h"
#include "combat_losses.h"
#include "combat_texts.h"
#include "game_header.h"
#include "names.h"
#include "nation_record.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"

#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_combat_losses.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_native_raid.h"
#include "glue_random.h"
#include "glue_sound_music.h"
#include "glue_tribe_relations.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"

namespace {

// Resolves one native attack on a colony by dice: first whether it does any harm, then what is
// lost, namely stores, a building, a ship or gold. The entry point selects the tribe and the
// colony, and the helpers then query that selection, so they cannot run before it. The draw
// settles on an outcome and on what it hits (a good, building, unit or amount), and a single
// switch applies the loss, tells a human victim and lowers the tribe's alarm. A pick that finds no
// target leaves the outcome at NOTHING.
enum outcome : u8 { NOTHING = 0, STORES = 1, BUILDING = 2, SHIP = 3, GOLD = 4 };
constexpr i16 STOCKADE = 0, FORT = 1, FORTRESS = 2, WAREHOUSE = 15, WAREHOUSE_ANNEX = 16;
constexpr i16 CAPITOL = 30, CAPITOL_ANNEX = 31, CARPENTERS_SHOP = 35;
constexpr i16 RAID_JOB_CARPENTER = 13;
constexpr u16 HORSES = 8, MUSKETS = 15;
// Buildings a raid never burns: the fortifications and the first houses of the trades.
constexpr u64 NEVER_BURNT = 0x8109200007ull;

// The tribe's alarm falls unless the two are marked (02h) in the tribe's relation.
void raid_alarm(i16 t, i16 n, i16 amount) {
    // The relation is looked up by nation number, so the tribe index is shifted back by
    // TRIBE_FIRST_NATION; the alarm call takes the index itself.
    if (call_nation_relation(static_cast<i16>(t + TRIBE_FIRST_NATION), n) & 0x02) return;
    call_tribe_change_alarm(t, n, amount, 0);
}

bool building_eligible(i16 b, bool building_now, i16 code) {
    if (b == CARPENTERS_SHOP || call_building_base_level(b) == 9) return false;
    // While a building is under construction, those sharing its base level are spared.
    if (building_now && call_building_base_level(b) == call_building_base_level(code)) return false;
    // The mask has 40 bits, one per building number, so numbers above 39 skip the test. Its lowest
    // digit 7 covers numbers 0 to 2: STOCKADE, FORT and FORTRESS.
    return b > 39 || !((NEVER_BURNT >> b) & 1);
}

// The stores' good, or -1.
i16 pick_stores(u16 c, u16 t) {
    // A stockade saves the stores when the draw exceeds the difficulty: at difficulty 2, draws 3
    // to 8 end the raid empty-handed.
    if (call_current_colony_has_building(STOCKADE) &&
        call_random_between(0, 8) > game_header_difficulty())
        return -1;
    for (i16 i = 0;; ++i) {
        i16 g = static_cast<i16>(call_random_between(0, 15));
        bool take = false;
        // Only on the first draw, a tribe without herds may turn to horses instead of the drawn
        // good. Horses must still pass the stock test below, or the loop draws again.
        if (i == 0 && tribe_horse_herds(t) == 0 && colony_stock(c, static_cast<u16>(g)) >= 53) {
            if (call_random_between(0, 1) == 0) g = HORSES, take = true;
        }
        if (!take) {
            if (g == MUSKETS) call_random_between(0, 200);
            // The hundredth draw gives up untested, which bounds the loop in a colony with little
            // of anything.
            if (i > 98) return -1;
        }
        // At least 10 units must be in stock, so the theft later works on a half of 5 or more.
        if (colony_stock(c, static_cast<u16>(g)) > 9) return g;
    }
}

// The building the raid burns (the highest of its family the colony has), or -1.
i16 pick_building(u16 c) {
    const i16 code = colony_production_code(c);
    const bool building_now = call_production_decode(code, 0) == 1;
    for (i16 draw = 1; draw <= 100; ++draw) {
        const i16 b = static_cast<i16>(call_random_between(0, 41));
        // The last draw is never examined, so 99 numbers are tried before the raid finds nothing
        // to burn.
        if (draw == 100) return -1;
        const bool has = call_current_colony_has_building(b) != 0;
        if (!has || !building_eligible(b, building_now, code)) continue;
        // Climbs from the drawn building through the successors the colony owns, so the upper
        // stage goes before the one beneath it.
        i16 top = b;
        while (building_type_next(static_cast<u16>(top)) >= 0 &&
               call_current_colony_has_building(building_type_next(static_cast<u16>(top))))
            top = building_type_next(static_cast<u16>(top));
        return top;
    }
    return -1;
}

} // namespace

void tribe_raid_colony(i16 tribe, i16 colony, i16 village, i16 force) {
    const i16 t = static_cast<i16>(tribe - TRIBE_FIRST_NATION);
    call_tribe_select(t);
    call_colony_select(colony);
    const u16 c = static_cast<u16>(colony);
    const i16 n = colony_nation(c);
    const bool human = combat_human(n);
    // The selected tribe's index (an id outside 4-11 selects tribe 0).
    const u16 ti = static_cast<u16>(t) > 7 ? 0 : static_cast<u16>(t);
    call_message_set_table_string(0, call_nation_people_name(tribe));
    call_message_set_string(1, far_make(cpu.DS, colony_name_offset(c)));
    const i16 level = call_selected_colony_building_level(STOCKADE);
    call_random_reseed();
    const i16 difficulty = game_header_difficulty();
    const i16 roll = static_cast<i16>(call_random_between(0, 12));
    // Against a human the difficulty shifts the roll; other nations are treated as at difficulty
    // 2, since 2 - 3 gives the same -1.
    const i16 k = human ? static_cast<i16>(roll + difficulty - 3) : static_cast<i16>(roll - 1);
    outcome result = NOTHING;
    i16 what = -1;
    // Each stockade level raises the bar by 3. At difficulty 2 an unfortified human colony is hit
    // on rolls of 2 or more, a level 2 one only from 8. A nonzero force skips this test, yet the
    // raid can still end with NOTHING.
    if (force != 0 || k >= 3 * level + 1) {
        const i16 kind = static_cast<i16>(call_random_between(1, 4));
        bool stores = kind == 1;
        // The protection lasts until turn 80 at difficulty 0 and turn 40 at difficulty 1. The kind
        // is not redrawn, so such a raid does no damage.
        if (difficulty <= 1 && game_header_turn() < 80 - 40 * difficulty &&
            (kind == 2 || kind == 3)) {
            // Early and easy games lose no buildings and no ships.
        } else if (kind == 4) {
            // Behind a stockade the gold is out of reach and the raid tries the stores, where
            // pick_stores tests the stockade again.
            if (call_current_colony_has_building(STOCKADE)) {
                stores = true;
            } else {
                const i32 gold = nation_gold_field(static_cast<u16>(n));
                // The colony's share of the treasury by population; the + 1 keeps the divisor
                // above zero. With 1000 gold, population 5 and a count of 19 the share is 250, so
                // 50 to 260 is drawn.
                const i32 share = gold * colony_population(c) /
                                  (ds_read8(static_cast<u16>(COMBAT_COLONIST_UNITS + n)) + 1);
                // Capped so that the amount fits an i16: 32757 + 10 is exactly 32767.
                const u16 hi = share < 32758 ? static_cast<u16>(share + 10) : 32767;
                const i16 amount = static_cast<i16>(call_random_between(50, hi));
                // A treasury below 50 loses nothing, and the amount never exceeds the gold held.
                if (amount >= 50 && gold >= amount) result = GOLD, what = amount;
            }
        } else if (kind == 3) {
            if (!call_current_colony_has_building(FORTRESS)) {
                i16 u = call_unit_stack_at(colony_x(c), colony_y(c));
                if (call_unit_stack_has_ship(u)) {
                    // Finds the first unit of type 13 to 18 in the stack. The walk limit ends a
                    // chain that never does, hence the type is checked again afterwards.
                    for (int walked = 0; u >= 0 && walked < UNIT_WALK_MAX &&
                                         !(unit_type(static_cast<u16>(u)) >= 13 &&
                                           unit_type(static_cast<u16>(u)) <= 18);
                         ++walked)
                        u = call_unit_next_on_tile(u);
                    if (u >= 0 && unit_type(static_cast<u16>(u)) >= 13 &&
                        unit_type(static_cast<u16>(u)) <= 18)
                        result = SHIP, what = u;
                }
            }
        } else if (kind == 2) {
            const i16 m = human ? difficulty : 1;
            const i16 d = static_cast<i16>(call_random_between(0, 8));
            // A fort always turns the raid on the stores; otherwise, at difficulty 2, draws 5 to 8
            // do so and 0 to 4 burn a building.
            if (call_current_colony_has_building(FORT) || d > m + 2) {
                stores = true;
            } else {
                what = pick_building(c);
                if (what >= 0) result = BUILDING;
            }
        }
        if (stores) {
            what = pick_stores(c, static_cast<u16>(ti));
            if (what >= 0) result = STORES;
        }
    }
    call_message_set_table_string(3, call_nation_adjective(n));
    // For a nation that is not human, this one text stands for all four kinds of damage.
    if (result != NOTHING && !human) call_message_show_with_advisor(COMBAT_TEXT_RAIDWREAK, 3);
    if (human) {
        if (result == NOTHING)
            call_music_set_next_mood(2);
        else
            call_music_play_track(50);
    }
    switch (result) {
    case STORES: {
        const u16 g = static_cast<u16>(what);
        const i16 stock = colony_stock(c, g);
        if (stock == 0) break;
        call_message_set_table_string(2, ds_read16(static_cast<u16>(NAMES_GOODS + 2 * g)));
        const i16 half = static_cast<i16>(stock >> 1);
        // Takes between 10 and half the stock: 10 to 30 out of 60. With a half below 10 both
        // bounds meet, so 12 in stock always loses 6.
        const i16 taken_draw = static_cast<i16>(
            call_random_between(static_cast<u16>(half < 10 ? half : 10), static_cast<u16>(half)));
        const i16 taken = taken_draw < stock ? taken_draw : stock;
        colony_set_stock(c, g, static_cast<i16>(stock - (taken < 2 ? 1 : taken)));
        if (human) {
            call_sound_command(79);
            combat_outcome_box(COMBAT_TEXT_RAIDSTORES, 5, -1, -1);
        }
        if (g == MUSKETS) tribe_raise_muskets(ti, taken >= 50 ? 2 : 1);
        if (g == HORSES) {
            // The gain is one herd and 25 horses, however many were taken.
            tribe_raise_horse_herds(ti, 1);
            tribe_set_horses(ti, static_cast<i16>(tribe_horses(ti) + 25));
        }
        raid_alarm(static_cast<i16>(ti), n, -4);
        break;
    }
    case BUILDING: {
        const i16 b = what;
        call_message_set_table_string(2, building_type_name(static_cast<u16>(b)));
        if (b == CAPITOL) {
            // The capitol is kept as a level; the building itself goes only when the level reaches
            // 0.
            colony_set_capitol_level(c, static_cast<u8>(colony_capitol_level(c) - 1));
            if (colony_capitol_level(c) == 0) call_selected_colony_set_building(CAPITOL, 0);
            call_message_set_table_string(2, building_type_name(CAPITOL_ANNEX));
        } else if (b == WAREHOUSE) {
            // From level 2 to 1 the warehouse stays and the text names the annex; from 1 to 0 it
            // is removed and named itself.
            colony_set_storage_level(c, static_cast<u8>(colony_storage_level(c) - 1));
            if (colony_storage_level(c) == 0)
                call_selected_colony_set_building(WAREHOUSE, 0);
            else
                call_message_set_table_string(2, building_type_name(WAREHOUSE_ANNEX));
        } else {
            const i16 job = call_building_job(b);
            // Only losing the lowest stage of a family costs its workers their place. They become
            // carpenters, whose shop is barred from the burning draw.
            if (building_type_previous(static_cast<u16>(b)) < 0 && job >= 0) {
                for (i16 i = 0; i < colony_population(c); ++i)
                    if (call_selected_colony_colonist_job(i) == job)
                        call_selected_colony_set_colonist_job(i, RAID_JOB_CARPENTER);
            }
            call_selected_colony_set_building(b, 0);
        }
        if (human) {
            call_sound_command(83);
            combat_outcome_box(COMBAT_TEXT_RAIDBURN, 5, -1, -1);
        }
        raid_alarm(static_cast<i16>(ti), n, -12);
        break;
    }
    case SHIP: {
        const u16 s = static_cast<u16>(what);
        call_message_set_table_string(2, unit_type_record_name(unit_type(s)));
        if (human) {
            call_sound_command(75);
            call_sound_command(77);
            call_message_show_with_advisor(COMBAT_TEXT_RAIDSHIP, 5);
        }
        // Comes after the text, which needs the ship's type while its record is still intact.
        call_unit_lose_battle(what, -1, 1, unit_x(s), unit_y(s));
        raid_alarm(static_cast<i16>(ti), n, -16);
        break;
    }
    case GOLD:
        call_message_set_number(0, static_cast<u32>(what));
        nation_set_gold_field(static_cast<u16>(n), nation_gold_field(static_cast<u16>(n)) - what);
        if (human) {
            call_sound_command(78);
            combat_outcome_box(COMBAT_TEXT_RAIDGOLD, 5, -1, -1);
        }
        raid_alarm(static_cast<i16>(ti), n, -8);
        break;
    case NOTHING:
        if (human) {
            call_sound_command(91);
            combat_outcome_box(COMBAT_TEXT_RAIDNOTHING, 5, -1, -1);
        }
        break;
    }
    // Runs after every outcome, even a fruitless raid, so the village starts afresh towards this
    // nation.
    village_set_tension(static_cast<u16>(village), static_cast<u16>(n), 0);
}
