// Placing a colonist on the best tile (best_tile.h).
#include "best_tile.h"

#include "building.h"
#include "colonist.h"
#include "colony_needs.h"
#include "colony_record.h"
#include "colony_tiles.h"
#include "game_header.h"
#include "names.h"
#include "production.h"
#include "unit.h"

#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_tiles.h"
#include "glue_map.h"
#include "glue_production.h"

namespace {

constexpr i16 PLACE_SEARCH_JOB = 18; // the colonist is a Teacher while the cells are tried
constexpr i16 JOB_LUMBERJACK = 5;
constexpr u8 NOTHING_BUILT = 0x80;
constexpr i16 B_ARMORY = 3;
constexpr i16 B_BLACKSMITHS_SHOP = 40; // its level counts the Shop and the Iron Works
// The search's frame on the game's stack (BP-relative in the game): the terrain word that only
// the food-priority branch writes; without food priority it is read as the stack left it.
constexpr u16 FRAME_BYTES = 32;
constexpr u16 FRAME_TERRAIN = 4;

// State of one search. The armed count and region are filled only for computer colonies; a
// best_job of -1 means nothing was found, and best_score starts at 0, so a pair must score above
// zero to win.
struct search {
    bool human;
    i16 room;
    i16 armed;
    i16 region;
    i16 old_job;
    bool food_first;
    i16 count;
    u16 frame;
    i16 best_score = 0, best_job = -1, best_yield = 0, best_x = 0, best_y = 0;
};

i16 abs16(i16 v) {
    return v < 0 ? static_cast<i16>(-v) : v;
}
i16 stock(i16 k) {
    return selected_colony_stock(static_cast<u16>(k));
}

// Counts units with a combat value above 1 on the colony's tile, for claim_penalty. The walk is
// capped, so it ends even if the chain does not.
i16 armed_units_on_tile() {
    i16 armed = 0;
    for (i16 u = colony_needs.unit_stack_at(selected_colony_x(), selected_colony_y()), walked = 0;
         u >= 0 && walked < UNIT_WALK_MAX; u = colony_needs.unit_next_on_tile(u), ++walked)
        if (unit_type_record_field(unit_type(static_cast<u16>(u)), UNIT_TYPE_COMBAT) > 1) ++armed;
    return armed;
}

// Weighs a good by its sell price; food jobs have no price here and get 4 or 0 instead, with at
// least 1 for a human colony.
i16 good_value(const search &s, i16 j, i16 k) {
    const i16 n = selected_colony_nation();
    i16 v = 0;
    if (j != JOB_FARMER && j != JOB_FISHERMAN) {
        v = ds_read8(static_cast<u16>(SELL_PRICES + 16 * n + k));
        // Computer colonies of 8 or more people value Ore higher from turn 80. If the nation's
        // rank byte is not below the human's, building levels count too: shop level 2 and armory
        // level 1 add 2 + 2 + 2 = 6.
        if (!s.human && k == KIND_ORE && selected_colony_population() >= 8 &&
            game_header_turn() >= 80) {
            const u8 own = ds_read8(static_cast<u16>(NATION_RANKS + n));
            const u8 player = ds_read8(static_cast<u16>(NATION_RANKS + game_header_human_nation()));
            if (own < player)
                v = static_cast<i16>(v + 2);
            else
                v = static_cast<i16>(v + 2 +
                                     call_selected_colony_building_level(B_BLACKSMITHS_SHOP) +
                                     2 * call_selected_colony_building_level(B_ARMORY));
        }
    } else {
        // With 8 cells in reach, food is worth 4 only while the population is below 16 and
        // AI_PLANNING is set.
        v = (selected_colony_population() < 2 * s.count && ds_read16(AI_PLANNING) != 0) ? 4 : 0;
        if (s.human && v < 1) v = 1;
    }
    return v;
}

// The claim's weight for a computer colony. The claims table holds the tribe's id (4-11), and
// the tables are indexed by that id as it stands; the bytes are read where they lie.
i16 claim_penalty(const search &s, i16 claim) {
    const i16 n = selected_colony_nation();
    const i16 a = static_cast<i16>(ds_read16(static_cast<u16>(TRIBE_ALARMS + 78 * claim + 2 * n)));
    // A higher alarm lowers the weight, and being weaker than the tribe raises it. With alarm 1
    // the base is 3; weaker in the region makes it 6, weaker overall 18 >> 1 = 9, and 2 armed
    // units bring it down to 7.
    i16 w = static_cast<i16>(4 - a);
    if (ds_read8(static_cast<u16>(STRENGTH_BY_NATION_REGION + 16 * n + s.region)) <
        ds_read8(static_cast<u16>(STRENGTH_BY_NATION_REGION + 16 * (claim + 4) + s.region)))
        w = static_cast<i16>(8 - 2 * a);
    if (ds_read8(static_cast<u16>(STRENGTH_BY_NATION + n)) <
        ds_read8(static_cast<u16>(STRENGTH_BY_NATION + 4 + claim)))
        w = static_cast<i16>(static_cast<i16>(3 * w) >> 1);
    w = static_cast<i16>(w - s.armed);
    // Floored at 0, so many armed units can cancel the weight but never turn a claim into an
    // advantage.
    return w > 0 ? w : 0;
}

// The cell's site is read again for each job unless the search's colonist is one of the
// colony's own (a field job then only changes his job and experience bytes, never the map).
i16 score_pair(search &s, colony_tile_site &site, bool steady, i16 x, i16 y, i16 j,
               i16 job_argument, i16 c, i16 &yield) {
    // The job is written to the colonist first because the production call takes no job argument.
    // The caller must set the final job after the search.
    call_selected_colony_set_colonist_job(c, j);
    stack_frame out(2);
    if (!steady) site = selected_colony_tile_site(x, y);
    const i16 v = selected_colony_tile_production_on(site, x, y, out.at(), 0);
    const i16 k = static_cast<i16>(ds_read16(out.at()));
    yield = v;
    i16 amount = v;
    // Without a fixed job only the yield that still fits counts: capacity 100 and stock 98 cut a
    // yield of 6 to 2. At least 1 always fits, so a full store does not rule a job out, and the
    // yield handed back stays uncut.
    if (job_argument < 0) {
        i16 room = static_cast<i16>(s.room - stock(k));
        if (room < 1) room = 1;
        if (room < amount) amount = room;
    }
    i16 score = static_cast<i16>(8 * amount);
    // Nearness decides between equal yields: a cell straight beside the colony adds 6 and a
    // diagonal one 5, less than the 8 that one more unit brings. A score of 0 stays 0, so a barren
    // cell cannot win.
    if (score != 0)
        score = static_cast<i16>(score - abs16(static_cast<i16>(x - 2)) -
                                 abs16(static_cast<i16>(y - 2)) + 7);
    // With a fixed job, only yield and nearness matter; prices, shortages and claims are not
    // weighed.
    if (job_argument >= 0) return score;
    if (j == s.old_job && s.human) score = static_cast<i16>(score * 2);
    const i8 claim = colony_claim_entry(x, y);
    if (s.food_first) {
        if (j == JOB_FISHERMAN && score != 0) score = static_cast<i16>(score + 8);
        if (j == JOB_FARMER || j == JOB_FISHERMAN) {
            // Lifts food far above the other jobs: a yield of 4 straight beside the colony scores
            // 38, which becomes 1216 for a Farmer.
            score = static_cast<i16>(score * 32);
            if (score != 0) {
                const i16 t = static_cast<i16>(
                    call_map_terrain_type(static_cast<i16>(selected_colony_x() + x - 2),
                                          static_cast<i16>(selected_colony_y() + y - 2)));
                ds_write16(static_cast<u16>(s.frame + FRAME_TERRAIN), static_cast<u16>(t));
                i16 off = terrain_type_cash_value(static_cast<u16>(t));
                // Terrain 8 to 23 costs 24 more while lumber stock is 10 or less and none is
                // produced, which steers food jobs to other terrain.
                if (t >= 8 && t <= 23 && stock(KIND_LUMBER) <= 10 &&
                    colony_production_of(KIND_LUMBER) == 0)
                    off = static_cast<i16>(off + 24);
                score = static_cast<i16>(score - off);
                // Keeps a productive food cell in the running whatever its terrain costs.
                if (score < 1) score = 1;
            }
        }
        // Halving turns a score of 1 into 0, so the poorest claimed cells drop out.
        if (claim >= 0) score = static_cast<i16>(score >> 1);
        return score;
    }
    const i16 value = good_value(s, j, k);
    i16 m = static_cast<i16>(value + 1);
    // Either shortfall raises the added weight by one, and a stock shortfall also doubles the
    // score. A Lumberjack with enough lumber at hand loses the extra point instead.
    if (colony_production_shortfall_of(k) != 0 || colony_stock_shortfall_of(k) != 0) {
        m = static_cast<i16>(value + 2);
        if (colony_stock_shortfall_of(k) != 0) score = static_cast<i16>(score * 2);
    } else if (j == JOB_LUMBERJACK &&
               static_cast<u16>(colony_production_of(KIND_LUMBER) + stock(KIND_LUMBER)) > 1) {
        m = value;
    }
    m = static_cast<i16>(m + call_job_building_kind(
                                 static_cast<i8>(ds_read8(static_cast<u16>(PROCESSING_JOBS + j)))));
    if (claim >= 0) m = static_cast<i16>(m - claim_penalty(s, claim));
    // A penalty that uses up m leaves the bare value as the factor. With value 5 and m 6 the
    // factor is 11; a penalty of 7 makes m -1 and the factor 5.
    score = static_cast<i16>((m <= 0 ? value : value + m) * score);
    const i16 t = static_cast<i16>(ds_read16(static_cast<u16>(s.frame + FRAME_TERRAIN)));
    if (k != KIND_LUMBER && t >= 8 && t <= 23 && stock(KIND_LUMBER) <= 10 &&
        colony_production_of(KIND_LUMBER) == 0)
        score = static_cast<i16>(score - 10);
    return score;
}

} // namespace

i16 selected_colony_place_colonist_on_best_tile(i16 c, i16 job) {
    stack_frame frame(FRAME_BYTES);
    search s{};
    s.frame = frame.at();
    const i16 n = selected_colony_nation();
    s.human = nation_is_human(n);
    s.room = call_selected_colony_storage_capacity();
    // claim_penalty reads these two. Human colonies can go without, since their search skips
    // claimed cells.
    if (!s.human) {
        s.armed = armed_units_on_tile();
        s.region = colony_needs.map_land_region(selected_colony_x(), selected_colony_y());
    }
    s.old_job = call_selected_colony_colonist_job(c);
    call_selected_colony_set_colonist_job(c, PLACE_SEARCH_JOB);
    call_selected_colony_compute_production();

    s.food_first = colony_production_of(KIND_FOOD) < colony_demand_of(KIND_FOOD);
    if (ds_read16(AI_PLANNING) != 0) s.food_first = false;
    if (!s.human) {
        if (stock(KIND_FOOD) > s.room) s.food_first = false;
        // Stock of more than 16 times the shortfall cancels food priority: with a shortfall of 3,
        // that is 49 or more.
        if (16 * colony_production_shortfall_of(KIND_FOOD) < stock(KIND_FOOD)) s.food_first = false;
    } else if (!s.food_first && job < 0 && call_selected_colony_count_job(JOB_CARPENTER) == 0 &&
               selected_colony_population() >= 3 &&
               selected_colony_byte(COLONY_PRODUCTION_CODE) < NOTHING_BUILT) {
        // A human colony with no pressing food need, 3 or more people, no Carpenter and something
        // being built gets a Carpenter instead of a field worker. This returns before
        // COLONY_PLACING is set, so there is nothing to undo.
        call_selected_colony_set_colonist_job(c, JOB_CARPENTER);
        ds_write16(BEST_TILE_YIELD, 0);
        ds_write16(BEST_TILE_SCORE, 0);
        return 0;
    }

    // Stays set for the whole search; the loop has no early return, so it is always cleared after
    // it.
    ds_write8(COLONY_PLACING, 1);
    s.count = ds_read8(static_cast<u16>(REACH_COUNTS + call_selected_colony_town_hall_level()));
    for (i16 t = 0; t < s.count; ++t) {
        // The offsets are signed and shifted by 2, which puts the colony at (2, 2); an offset of
        // -1 becomes 1.
        const i16 x =
            static_cast<i16>(static_cast<i8>(ds_read8(static_cast<u16>(REACH_DX + t))) + 2);
        const i16 y =
            static_cast<i16>(static_cast<i8>(ds_read8(static_cast<u16>(REACH_DY + t))) + 2);
        if (colony_reach_entry(x, y) != 0) continue;
        if (colony_claim_entry(x, y) >= 0 && s.human) continue;
        // 255 means nobody works the cell. Only such cells are tried, so resetting the worker to
        // -1 after the trial displaces no one.
        if (call_selected_colony_tile_worker(x, y) != 255) continue;
        call_selected_colony_set_tile_worker(x, y, c);
        const bool steady = c >= 0 && c < selected_colony_population();
        colony_tile_site site{};
        if (steady) {
            site = selected_colony_tile_site(x, y);
            site.jobs_only = true;
        }
        for (i16 j = 0; j <= JOB_FISHERMAN; ++j) {
            if (job >= 0 && j != job) continue;
            i16 yield = 0;
            const i16 score = score_pair(s, site, steady, x, y, j, job, c, yield);
            // The strict comparison lets the first of equal pairs win: the earlier cell in the
            // reach table, then the lower job number.
            if (score > s.best_score) {
                s.best_score = score, s.best_job = j, s.best_yield = yield;
                s.best_x = x, s.best_y = y;
            }
        }
        call_selected_colony_set_tile_worker(x, y, -1);
    }
    ds_write8(COLONY_PLACING, 0);

    i16 result = 1;
    if (s.best_job >= 0) {
        result = 0;
        // Job -2 is a trial run: all field jobs are scored, but the colonist gets his old job back
        // and no cell. The caller learns only the result and the best score.
        if (job != -2) {
            call_selected_colony_set_tile_worker(s.best_x, s.best_y, c);
            call_selected_colony_set_colonist_job(c, s.best_job);
            ds_write16(BEST_TILE_YIELD, static_cast<u16>(s.best_yield));
        } else {
            call_selected_colony_set_colonist_job(c, s.old_job);
            ds_write16(BEST_TILE_YIELD, 0);
        }
    } else {
        // Nothing scored above 0, so he returns to his old job and the result stays 1.
        call_selected_colony_set_colonist_job(c, s.old_job);
        ds_write16(BEST_TILE_YIELD, 0);
    }
    ds_write16(BEST_TILE_SCORE, static_cast<u16>(s.best_score));
    return result;
}
