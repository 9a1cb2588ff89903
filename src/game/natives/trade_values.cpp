/*
 * Works out what the selected village wants and can sell, writing both into the two tables of
 * sixteen goods. selected_village_compute_trade_values marks the cells that colonies work, adds
 * the remaining land into one land_tally, and turns the tally into raw figures with the village's
 * people and the tribe's level and stocks. Limits and a capital's extras follow, then trade
 * history and the balance of supply against demand, so later steps read what earlier ones stored.
 * The village and its tribe must be selected beforehand.
 */
#include "trade_values.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_colony_tiles.h"
#include "glue_crt_printf.h"
#include "glue_font.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_screen_show.h"
#include "glue_text_file.h"
#include "names.h"
#include "tribe_record.h"
#include "village_record.h"
#include "village_table.h"
#include "visit_text.h"

#include <algorithm>
#include <array>

namespace {

constexpr i16 DEMAND_MAX = 50;
constexpr u16 FRAME_BYTES = 168;
constexpr u16 DEBUG_LINE = FRAME_BYTES - 84; // BP-84
constexpr u16 DEBUG_COLOUR = 15;

// The tallies of the land around the village.
struct land_tally {
    // s3, s4 and s5 become the supplies of cotton, tobacco and sugar, and t0 goes into ore; d and
    // x feed only demands. water is a remainder carried from tile to tile.
    i16 food = 0, light = 0, heavy = 0, x = 0, s3 = 0, s4 = 0, s5 = 0, t0 = 0, d = 0;
    i16 mountains = 0, hills = 0, water = 0;
};

using used_cells = std::array<std::array<bool, 5>, 5>;

// Step 1: the cells of the 5 x 5 square around (vx, vy) that some colony works.
used_cells cells_worked_by_colonies(i16 vx, i16 vy) {
    used_cells used{};
    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies; ++c) {
        call_colony_select(c);
        const i16 cx = colony_x(static_cast<u16>(c)), cy = colony_y(static_cast<u16>(c));
        for (i16 i = 0; i < 5; ++i)
            for (i16 j = 0; j < 5; ++j) {
                // dx is the cell's position seen from the colony: a village at 12, a colony at 10
                // and column 1 give 12 - 10 + 1 - 2 = 1.
                const i16 dx = static_cast<i16>(vx - cx + j - 2);
                const i16 dy = static_cast<i16>(vy - cy + i - 2);
                // The offset itself is tested as a map position: only offsets of 1 or 2 pass.
                if (!call_map_is_inner_tile(dx, dy)) continue;
                if (static_cast<u16>(dx + 2) > 4 || static_cast<u16>(dy + 2) > 4) continue;
                // The village's own cell counts as used as soon as a colony passes the tests
                // above, without a look at the worker byte.
                if (i == 2 && j == 2) {
                    used[2][2] = true;
                    continue;
                }
                // The worker byte: negative (80h set) for nobody.
                const i8 worker = static_cast<i8>(call_selected_colony_tile_worker(j, i) & 0xFF);
                if (worker >= 0) used[static_cast<u16>(i)][static_cast<u16>(j)] = true;
            }
    }
    return used;
}

// Step 2: one tile of land into the tallies (L the tribe's level).
void tally_tile(land_tally &t, u16 terrain, i16 level) {
    if (terrain == 27) ++t.mountains;
    if (terrain == 28) ++t.hills;
    if (terrain == 24) {
        t.d = static_cast<i16>(t.d + 4);
    } else if (terrain >= 8 && terrain <= 23) {
        // 8-15 and 16-23 fold onto the same f: terrain 12 and 20 both give 4 and add 2 to s4. An f
        // of 6 or 7 counts only in food, heavy and x.
        const u16 f = static_cast<u16>((terrain - 8) % 8);
        ++t.food;
        if (f <= 2) {
            ++t.light;
            t.d = static_cast<i16>(t.d + 2);
        } else {
            ++t.heavy;
            ++t.x;
            if (f == 3) t.s3 = static_cast<i16>(t.s3 + 2);
            if (f == 4) t.s4 = static_cast<i16>(t.s4 + 2);
            if (f == 5) t.s5 = static_cast<i16>(t.s5 + 2);
        }
    } else if (terrain == 25 || terrain == 26) {
        // Each such tile brings level + 1 points, and every 3 points become 2 food. At level 3 the
        // first tile has n = 4: q = 0, food gains 2 and 1 point stays in water. A remainder of 2
        // would give n = 6, q = 1 and 4 food.
        const i16 n = static_cast<i16>(t.water + level + 1);
        if (n < 3) {
            t.water = n;
        } else {
            const u16 q = static_cast<u16>(t.water + level - std::min<i16>(n, 5) + 3) / 3;
            t.food = static_cast<i16>(t.food + 2 * q + 2);
            t.water = static_cast<i16>(t.water + level - 3 * q - 2);
        }
    } else {
        struct open_land {
            i16 food, s3, s4, s5, t0, d, x;
        };
        static constexpr open_land LANDS[8] = {
            {0, 0, 0, 0, 2, 3, 0}, // tundra
            {0, 0, 0, 0, 0, 0, 4}, // desert
            {5, 1, 0, 0, 0, 2, 0}, // plains
            {3, 4, 0, 0, 0, 2, 0}, // prairie
            {3, 0, 4, 0, 0, 0, 2}, // grassland
            {3, 0, 0, 4, 0, 0, 2}, // savannah
            {2, 0, 2, 0, 1, 0, 0}, // marsh
            {2, 0, 0, 2, 1, 0, 0}, // swamp
        };
        if (terrain >= 8) return; // mountains and hills count nothing more
        const open_land &l = LANDS[terrain];
        t.food = static_cast<i16>(t.food + l.food);
        t.s3 = static_cast<i16>(t.s3 + l.s3);
        t.s4 = static_cast<i16>(t.s4 + l.s4);
        t.s5 = static_cast<i16>(t.s5 + l.s5);
        t.t0 = static_cast<i16>(t.t0 + l.t0);
        t.d = static_cast<i16>(t.d + l.d);
        t.x = static_cast<i16>(t.x + l.x);
    }
}

// A 16-bit shift left by s (1-31), leaving the flags as SHL leaves them.
u16 shift_left16(u16 value, u16 s) {
    // Shifting by 16 or more leaves nothing of a word. Carry takes the last bit shifted out, bit
    // 16 - s, and overflow is set when it differs from the new top bit: 8001h shifted by 1 gives 2
    // with both set.
    const u16 result = s >= 16 ? 0 : static_cast<u16>(value << s);
    const int cf = s <= 16 ? (value >> (16 - s)) & 1 : 0;
    const int of = ((result >> 15) & 1) ^ cf;
    flags_set_stored(FLAGS_STORED16, cf, of, result);
    return result;
}

// Step 3: both tables from the tallies.
void fill_tables(const land_tally &t, u16 tribe, u16 village) {
    const i16 p = village_population(village);
    const i16 level = tribe_level(tribe);
    // Clears what an earlier run left, perhaps sorted. Goods without a formula below, such as
    // lumber, keep 0, as do the ore and silver supplies of tribes below the needed level.
    for (u16 g = 0; g < VILLAGE_GOODS; ++g) {
        village_set_supply(g, 0);
        village_set_demand(g, 0);
    }
    // A count of 0 would divide by zero in the silver share; the horses below use the raw count,
    // where the + 1 prevents it.
    const i16 villages = std::max<i16>(ds_read8(static_cast<u16>(TRIBE_VILLAGE_COUNTS + tribe)), 1);
    const i16 p1 = static_cast<i16>(p + 1);

    const i16 food = static_cast<i16>(t.food * (p + level + 1));
    // Higher levels get more from the same land: a food tally of 10 with 5 people gives 70 / 6 =
    // 11 at level 1 and 90 / 4 = 22 at level 3.
    village_set_supply(TRADE_FOOD, static_cast<i16>(food / (7 - level)));
    village_set_supply(TRADE_SUGAR, t.s5);
    village_set_supply(TRADE_TOBACCO, t.s4);
    village_set_supply(TRADE_COTTON, t.s3);
    village_set_supply(TRADE_FURS, static_cast<i16>((t.heavy / 2 + 2 * t.light) / (level + 1)));
    if (level >= 1)
        village_set_supply(TRADE_ORE, static_cast<i16>(t.mountains + t.t0 + 2 * t.hills));
    if (level >= 2)
        village_set_supply(TRADE_SILVER, static_cast<i16>(t.mountains * (level == 3 ? 8 : 4) +
                                                          tribe_silver_stock(tribe) / villages));
    const i16 raw_villages = ds_read8(static_cast<u16>(TRIBE_VILLAGE_COUNTS + tribe));
    village_set_supply(TRADE_HORSES,
                       static_cast<i16>(tribe_horses(tribe) / (raw_villages / 2 + 1)));
    // Needs the cotton supply stored just above, and rounds to an even number: cotton 3 at level 2
    // gives 4.
    village_set_supply(TRADE_CLOTH,
                       static_cast<i16>(2 * ((village_supply(TRADE_COTTON) + level) / 2)));
    village_set_supply(TRADE_COATS,
                       static_cast<i16>(2 * ((village_supply(TRADE_FURS) + level) / 2)));

    i16 food_demand = static_cast<i16>(4 * p1 * p1);
    if (level >= 2) food_demand = static_cast<i16>(food_demand / 2);
    village_set_demand(TRADE_FOOD, food_demand);
    village_set_demand(TRADE_TOBACCO, static_cast<i16>((6 - level) * p1 + 2 * t.d + 5));
    village_set_demand(TRADE_COTTON, static_cast<i16>(t.x + village_supply(TRADE_CLOTH)));
    // Falls by 4 for each herd and level: 2 herds at level 1 give 24. From a sum of 10 on it is
    // negative here.
    village_set_demand(TRADE_HORSES, static_cast<i16>(36 - 4 * (tribe_horse_herds(tribe) + level)));
    village_set_demand(TRADE_RUM, static_cast<i16>(2 * (2 * p1 + 4 * level + t.x)));
    village_set_demand(TRADE_CIGARS, static_cast<i16>(4 * p1 - 2 * level + 14));
    village_set_demand(TRADE_CLOTH, static_cast<i16>(t.x / 2 + t.d + p1 * (p1 + level)));
    village_set_demand(TRADE_COATS, static_cast<i16>(village_supply(TRADE_FURS) + 8 * t.d));
    village_set_demand(TRADE_TRADE_GOODS, static_cast<i16>((p + 4) * (level + 2) + 8));
    u16 tools = static_cast<u16>(p1 * level);
    // The count is cut to 5 bits, as the processor's own shift does. With 4 people, level 1 and d
    // = 4 the demand is 5 << 3 = 40; a level 0 tribe wants no tools.
    const u16 s = static_cast<u16>((t.d / 2 + 1) & 0xFF) & 31;
    if (s != 0) tools = shift_left16(tools, s);
    village_set_demand(TRADE_TOOLS, static_cast<i16>(tools));
    village_set_demand(TRADE_MUSKETS, static_cast<i16>(28 - 4 * (tribe_muskets(tribe) + level)));
}

// Step 4: the limits, then a capital's wants and stores.
void limit_and_capital(bool capital) {
    for (u16 g = 0; g < VILLAGE_GOODS; ++g)
        village_set_demand(g, static_cast<i16>(call_clamp(static_cast<u16>(village_demand(g)), 0,
                                                          static_cast<u16>(DEMAND_MAX))));
    if (!capital) return;
    // Horses to coats keep their demand. A demand at the limit of 50 becomes 100 here and 75 for
    // trade goods to muskets, so the limiting has to come first.
    for (u16 g = TRADE_FOOD; g <= TRADE_SILVER; ++g)
        village_set_demand(g, static_cast<i16>(2 * village_demand(g)));
    for (u16 g = TRADE_TRADE_GOODS; g <= TRADE_MUSKETS; ++g)
        village_set_demand(g, static_cast<i16>(village_demand(g) + village_demand(g) / 2));
    for (u16 g = TRADE_SILVER; g <= TRADE_MUSKETS; ++g)
        village_set_supply(g, static_cast<i16>(2 * village_supply(g)));
}

// Step 5: the tribe's trade with the Europeans and the balance of each good.
void history_and_balance(u16 tribe, const stack_frame &frame, bool debug) {
    for (u16 g = 0; g < VILLAGE_GOODS; ++g) {
        const i16 history = tribe_trade_history(tribe, g);
        const i16 d0 = village_demand(g), s0 = village_supply(g);
        i16 demand = d0, supply = s0;
        if (history > 0) {
            // Rounds to the nearest hundred: 149 received lowers the demand by 2, 150 by 4.
            demand = static_cast<i16>(demand - 2 * ((history + 50) / 100));
        } else if (history < 0 && -history >= 50) {
            // Rounds down after taking 50 off, so the first loss of 2 comes at -150.
            supply = static_cast<i16>(supply - 2 * ((-history - 50) / 100));
        }
        if (debug && (supply != 0 || demand != 0)) {
            // The arguments are pushed in reverse, so the name's far pointer comes first for the
            // format; restoring SP drops all four words.
            const u16 sp = cpu.SP;
            cpu_push16(static_cast<u16>(demand));
            cpu_push16(static_cast<u16>(supply));
            const far_pointer name =
                call_string_table_entry_far(ds_read16(static_cast<u16>(NAMES_GOODS + 2 * g)));
            cpu_push16(far_segment(name));
            cpu_push16(far_offset(name));
            call_crt_sprintf(frame.at(DEBUG_LINE), VISIT_TEXT_TRADE_DEBUG_FORMAT);
            cpu.SP = sp;
            call_tiny_text_draw_colored(frame.far(DEBUG_LINE), 1, static_cast<u16>(8 + 8 * g),
                                        DEBUG_COLOUR);
        }
        // Both results come from the local figures, so storing the supply does not disturb the
        // demand: supply 12 against demand 20 leaves 2 and 14. A good that had some supply or
        // demand before the history keeps at least 1 of it.
        village_set_supply(g,
                           std::max<i16>(static_cast<i16>(supply - (demand >> 1)), s0 > 0 ? 1 : 0));
        village_set_demand(g,
                           std::max<i16>(static_cast<i16>(demand - (supply >> 1)), d0 > 0 ? 1 : 0));
    }
}

} // namespace

void selected_village_compute_trade_values() {
    const stack_frame frame(FRAME_BYTES);
    const u16 village = static_cast<u16>(ds_read16(SELECTED_VILLAGE_INDEX));
    const u16 tribe = ds_read16(TRIBE_SELECTED_INDEX);
    const i16 vx = village_x(village), vy = village_y(village);
    const i16 level = tribe_level(tribe);

    const used_cells used = cells_worked_by_colonies(vx, vy);
    land_tally tally;
    for (i16 i = 0; i < 5; ++i)
        for (i16 j = 0; j < 5; ++j) {
            const i16 x = static_cast<i16>(vx + j - 2), y = static_cast<i16>(vy + i - 2);
            // Near the map's edge the square is cut: cells that fail this test add nothing.
            if (!call_map_is_inner_tile(x, y)) continue;
            if (used[static_cast<u16>(i)][static_cast<u16>(j)]) continue;
            tally_tile(tally, call_map_terrain_type(x, y), level);
        }

    fill_tables(tally, tribe, village);
    limit_and_capital((village_flags(village) & VILLAGE_CAPITAL) != 0);
    const bool debug = (ds_read8(TRADE_DEBUG_OPTIONS) & TRADE_DEBUG_SUPPLY_DEMAND) != 0;
    history_and_balance(tribe, frame, debug);
    // history_and_balance has drawn the lines by now; the wait for a key leaves time to read them.
    if (debug) {
        call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
        call_key_read();
    }
}
