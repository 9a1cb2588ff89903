// Production and demand of the selected colony (production.h).
#include "production.h"

#include "building.h"
#include "colonist.h"
#include "colony_needs.h"
#include "colony_record.h"
#include "colony_tiles.h"
#include "game_header.h"
#include "names.h"
#include "nation_record.h"
#include "unit.h"

#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_colony_tiles.h"
#include "glue_map.h"
#include "glue_production.h"
#include "glue_random.h"
#include "glue_unit_cargo.h"

namespace {

// Works out what the selected colony makes, needs and lacks in a turn, and moves goods between its
// stock and units. The main pass adds up the colony's own tile, the worked grid cells and the
// indoor colonists, then crosses, bells and horses; demand comes last because it reads the
// finished production. Results lie in shared tables indexed by kind of good, which the net
// production and demand questions read afterwards, so those answers are only as fresh as the last
// pass. Tile output has one routine behind two entries, one of which reuses a site prepared by its
// caller.
constexpr u8 FLAG_UNANIMOUS = 0x02; // in request_flags: the liberty share's production bonuses
constexpr u8 FLAG_MAJORITY = 0x04;
constexpr u8 MAP_PLOWED = 0x40;
constexpr u8 MAP_SETTLEMENT_OR_ROAD = 0x0A;
constexpr u8 MAP_MINES_SPENT = 0x04;

enum : i16 {
    B_DOCKS = 6,
    B_STABLE = 17,
    B_PRINTING_PRESS = 19,
    B_NEWSPAPER = 20,
    B_LUMBER_MILL = 36,
    B_CHURCH = 37,
    B_CATHEDRAL = 38,
};
enum : i16 {
    FATHER_FUR_TRAPPERS = 8,
    FATHER_BELLS_HALF = 15,
    FATHER_BELLS_TAX = 17,
    FATHER_BELLS_POPULATION = 18,
    FATHER_CROSSES_HALF = 21,
};
// Jobs and specialties share one numbering, so a colonist is an expert when the two numbers are
// equal. The S_ values lie above the jobs and so match none of them.
enum : i16 {
    J_FARMER = 0,
    J_FUR_TRAPPER = 4,
    J_LUMBERJACK = 5,
    J_ORE_MINER = 6,
    J_SILVER_MINER = 7,
    J_FISHERMAN = 8,
    J_CARPENTER = 13,
    J_PREACHER = 16,
    J_STATESMAN = 17,
    S_SERVANT = 25,
    S_CRIMINAL = 26,
    S_CONVERT = 27,
};
enum : i16 {
    R_MINERALS = 6,
    R_FISH = 7,
    R_SILVER_LODE = 12,
};

void set_word(u16 base, i16 k, i16 v) {
    ds_write16(static_cast<u16>(base + 2 * k), static_cast<u16>(v));
}
void add_production(i16 k, i16 v) {
    set_word(COLONY_PRODUCTION, k, static_cast<i16>(colony_production_of(k) + v));
}
bool has_father(i16 f) {
    return colony_needs.nation_has_founding_father(selected_colony_nation(), f) != 0;
}
bool has_building(i16 b) {
    return call_current_colony_has_building(b) != 0;
}
// The terrain type of a terrain byte: mountains 27, hills 28, else the low five bits.
i16 terrain_type_of_byte(u8 t) {
    // Mountains must be tested first: they have bit 0x20 set as well and would otherwise be taken
    // for hills.
    if ((t & 0xA0) == 0xA0) return 27;
    if (t & 0x20) return 28;
    return t & 0x1F;
}
i16 yield(i16 terrain, i16 job) {
    return terrain_type_yield(static_cast<u16>(terrain), static_cast<u16>(job));
}
// Gives 0, 1 or 2, as the two flags add up when both are set.
i16 flag_bonuses() {
    const u8 f = selected_colony_byte(COLONY_REQUEST_FLAGS);
    return static_cast<i16>(((f & FLAG_MAJORITY) ? 1 : 0) + ((f & FLAG_UNANIMOUS) ? 1 : 0));
}
// The count piles up over calls, so computing the same tile twice counts its units twice.
void add_mining_units(u8 n) {
    ds_write8(COLONY_MINING_UNITS, static_cast<u8>(ds_read8(COLONY_MINING_UNITS) + n));
}

// The colony tile's food (step 2 of the computation).
i16 colony_tile_food(i16 e, u8 flags, i16 res, u8 d) {
    // Terrains 9 and 17 also lie in the range 8 to 23, so the test for 1 food has to come before
    // the test for 2. Terrain 10, plowed, at difficulty 0 with one liberty flag gives 2 + 2 + 1 +
    // 1 = 6.
    i16 food = 3;
    if (e == 1 || e == 9 || e == 17)
        food = 1;
    else if (e == 24)
        food = 0;
    else if ((e >= 8 && e <= 23) || e == 27 || e == 28)
        food = 2;
    if (d == 0) food += 2;
    if (d == 1) food += 1;
    if (flags & MAP_PLOWED) food += 1;
    if (res == 1 || res == 2 || res == 9) food += 2;
    return static_cast<i16>(food + flag_bonuses());
}

// The colony tile's second product (step 3): the kind, -1 none, and its amount.
void colony_tile_second_product(i16 e, i16 res, u8 t, u8 d, i16 &kind, i16 &amount) {
    static constexpr i16 jobs[] = {1, 2, 3, 4, 6, 7};
    kind = -1;
    i16 value = 0;
    // The best yield wins and a tie keeps the earlier job in the list, since a later one must be
    // strictly greater. Farming and lumber are left out of the list. A negative resource bonus
    // means the yield is doubled.
    for (const i16 j : jobs) {
        i16 v = yield(e, j);
        const i16 bonus = call_resource_production_bonus(res, j);
        v = static_cast<i16>(bonus < 0 ? v * 2 : v + bonus);
        if (j == 1) {
            if (v > 0) kind = 1, value = v;
        } else if (v > value) {
            kind = j, value = v;
        }
    }
    amount = 0;
    if (kind < 0) return;
    amount = value;
    // These extras come after the choice, so they never change which good is picked. A yield of 3
    // on a major river at difficulty 0 with one flag becomes 3 + 2 + 1 + 1 = 7.
    if (t & TERRAIN_RIVER) amount += (t & TERRAIN_MAJOR) ? 2 : 1;
    if (d == 0) amount += 1;
    amount = static_cast<i16>(amount + flag_bonuses());
}

// Each step works on the running total, so the order matters. Ten bells with the first father
// become 15, a tax rate of 20 makes them 18, and a Newspaper then doubles them to 36. The Printing
// Press alone would give 27; the two buildings do not add up.
i16 liberty_bells(i16 bells) {
    const i16 n = selected_colony_nation();
    if (has_father(FATHER_BELLS_HALF))
        bells = static_cast<i16>(bells + (static_cast<u16>(bells) >> 1));
    if (has_father(FATHER_BELLS_TAX)) {
        const i16 tax = static_cast<i8>(nation_tax_rate(static_cast<u16>(n)));
        bells = static_cast<i16>(bells + static_cast<i16>(tax * bells) / 100);
    }
    // Nations not played by a human get one bell for every five colonists or part of five: 7
    // colonists give 2.
    if (has_father(FATHER_BELLS_POPULATION) && !nation_is_human(n))
        bells = static_cast<i16>(bells + (selected_colony_population() + 3) / 5);
    bells = static_cast<i16>(bells + ds_read8(COLONY_EXTRA_BELLS));
    if (has_building(B_NEWSPAPER))
        bells = static_cast<i16>(bells * 2);
    else if (has_building(B_PRINTING_PRESS))
        bells = static_cast<i16>(bells + bells / 2);
    return bells;
}

// Horses (step 9): the breeding potential goes to production, the part not bred to the stock
// shortfall, so that the net production is what was bred. Returns the horses bred.
i16 breed_horses() {
    const i16 horses = selected_colony_stock(KIND_HORSES);
    i16 potential = 0;
    // Breeding needs at least two horses. Sixty horses give a potential of 4 without a Stable (two
    // groups of up to 50, times 2) and 6 with one (three groups of up to 25).
    if (horses >= 2) {
        const i16 s = has_building(B_STABLE) ? 25 : 50;
        potential = static_cast<i16>(((horses + s - 1) / s) * 2);
    }
    i16 surplus =
        static_cast<i16>(colony_production_of(KIND_FOOD) - 2 * selected_colony_population());
    if (surplus < 0) surplus = 0;
    // Each horse bred eats one food, and at most half the surplus, rounded up, is used: 7 spare
    // food feeds 4 horses.
    i16 food = static_cast<i16>((surplus + 1) / 2);
    if (food > potential) food = potential;
    i16 room = static_cast<i16>(call_selected_colony_storage_capacity() - horses);
    if (room < 0) room = 0;
    // The smallest of potential, food and free storage decides. With a potential of 6, food for 4
    // and ample room, 4 are bred and 2 go to the shortfall.
    const i16 bred = room < food ? room : food;
    add_production(KIND_HORSES, potential);
    set_word(COLONY_STOCK_SHORTFALL, KIND_HORSES, static_cast<i16>(potential - bred));
    return bred;
}

} // namespace

// The tile check runs before the recompute, so production is reckoned on the tiles as the check
// leaves them.
void selected_colony_update() {
    call_selected_colony_check_tiles();
    call_selected_colony_recompute();
}

void selected_colony_recompute() {
    call_selected_colony_count_tile_units();
    call_selected_colony_compute_production();
}

// Rebuilds the production, demand and shortfall figures from the present state of the colony. The
// order of the steps is part of the result: horses need the final food figure, and demand needs
// the final production.
void selected_colony_compute_production() {
    // Cleared as a word, although the grid walk below adds to its low byte only.
    ds_write16(COLONY_FISH_LANDED, 0);
    const i16 cx = selected_colony_x(), cy = selected_colony_y();
    const i16 e = static_cast<i16>(call_map_terrain_type(cx, cy));
    const u8 flags = colony_needs.map_flags(cx, cy);
    const i16 res = colony_needs.map_special_resource(cx, cy);
    const u8 t = static_cast<u8>(call_map_terrain(cx, cy));
    const u8 d = game_header_difficulty();

    const i16 food = colony_tile_food(e, flags, res, d);
    ds_write8(COLONY_TILE_FOOD, static_cast<u8>(food));
    i16 second = -1, amount = 0;
    colony_tile_second_product(e, res, t, d, second, amount);
    ds_write8(COLONY_TILE_SECOND_KIND, static_cast<u8>(second));
    ds_write8(COLONY_TILE_SECOND_AMOUNT, static_cast<u8>(amount));

    // The table must be emptied before the first add, because all later steps but the bells add to
    // what is there.
    mem_fill(cpu.DS, COLONY_PRODUCTION, 0, 2 * COLONY_KINDS);
    set_word(COLONY_PRODUCTION, KIND_FOOD, food);
    if (second >= 0) add_production(second, amount);

    stack_frame frame(2);
    const u16 kind_out = frame.at();
    // A cell that nobody works (or off the reach tables) makes nothing and leaves kind -1: the
    // tile production's answer without its call. The grid's workers are read before the walk,
    // which writes none of them.
    u8 workers[25];
    selected_colony_grid_workers(workers);
    for (i16 y = 0; y < 5; ++y)
        for (i16 x = 0; x < 5; ++x) {
            const i16 worker = workers[5 * y + x];
            if (worker >= 0x80) {
                ds_write16(kind_out, 0xFFFF);
                continue;
            }
            const i16 p = call_selected_colony_tile_production(x, y, kind_out, 1);
            const i16 kind = static_cast<i16>(ds_read16(kind_out));
            if (kind < 0) continue;
            add_production(kind, p);
            // Fish are asked for as food, so their kind comes back as 0; the catch can only be
            // told from farm food by the worker's job.
            if (call_selected_colony_colonist_job(worker) == J_FISHERMAN)
                ds_write8(COLONY_FISH_LANDED, static_cast<u8>(ds_read8(COLONY_FISH_LANDED) + p));
        }
    // Colonists with outdoor jobs give kind -1 here, so the output already counted on the grid is
    // not added twice.
    for (i16 i = 0; i < selected_colony_population(); ++i) {
        const i16 p = call_selected_colony_colonist_production(i, kind_out);
        const i16 kind = static_cast<i16>(ds_read16(kind_out));
        if (kind >= 0) add_production(kind, p);
    }

    add_production(KIND_CROSSES, 1);
    if (has_building(B_CHURCH)) add_production(KIND_CROSSES, 1);
    if (has_building(B_CATHEDRAL)) add_production(KIND_CROSSES, 1);

    // Cleared first because liberty_bells adds this byte to its total, and a leftover would be
    // counted again.
    ds_write8(COLONY_EXTRA_BELLS, 0);
    // One bell is added before the bonuses, so a colony without statesmen still has something to
    // multiply; with a Newspaper it makes 2.
    set_word(COLONY_PRODUCTION, KIND_BELLS,
             liberty_bells(static_cast<i16>(colony_production_of(KIND_BELLS) + 1)));

    const i16 bred = breed_horses();

    // Bred horses eat too, so breeding has to come before this: 5 colonists and 4 bred horses need
    // 14 food.
    call_selected_colony_set_demand(KIND_FOOD,
                                    static_cast<i16>(bred + 2 * selected_colony_population()));
    call_selected_colony_set_demand(KIND_LUMBER, colony_production_of(KIND_HAMMERS));
    // Must run before the demand for tools below, which subtracts the ore shortfall set here.
    call_selected_colony_set_manufacturing_demand(KIND_ORE, KIND_TOOLS);
    call_selected_colony_set_manufacturing_demand(2, 10);
    call_selected_colony_set_manufacturing_demand(3, 11);
    call_selected_colony_set_manufacturing_demand(4, 12);
    call_selected_colony_set_manufacturing_demand(1, 9);
    call_selected_colony_set_demand(KIND_TOOLS, colony_production_of(KIND_MUSKETS));
}

// Gathers what the map says about grid cell x, y, where cell 2, 2 is the colony itself. The
// neighbour count of -1 means not counted yet; it is filled in when a fishing job first needs it.
colony_tile_site selected_colony_tile_site(i16 x, i16 y) {
    colony_tile_site site{};
    site.tx = static_cast<i16>(selected_colony_x() + x - 2);
    site.ty = static_cast<i16>(selected_colony_y() + y - 2);
    site.terrain = static_cast<u8>(call_map_terrain(site.tx, site.ty));
    site.resource = colony_needs.map_special_resource(site.tx, site.ty);
    site.flags = colony_needs.map_flags(site.tx, site.ty);
    site.ocean_neighbours = -1;
    return site;
}

namespace {

// The production of job m on the site by a colonist of the specialty (from its base yield on).
i16 site_production(colony_tile_site &site, i16 m, i16 specialty, u16 kind_out, i16 fish_as_food) {
    const i16 tx = site.tx;
    const i16 ty = site.ty;
    const u8 t = site.terrain;
    const i16 res = site.resource;
    const u8 flags = site.flags;
    const i16 base = yield(terrain_type_of_byte(t), m);
    const bool river = (t & TERRAIN_RIVER) != 0;
    const bool major = river && (t & TERRAIN_MAJOR);

    i16 mv = 0;
    // A zero base yield stays zero: the terrain and river extras do not bring an unsuitable tile
    // to life.
    if (base != 0) {
        mv = base;
        if (m >= J_FISHERMAN) {
            if (site.ocean_neighbours < 0)
                site.ocean_neighbours = static_cast<i16>(
                    call_map_count_neighbours_with_terrain_between(tx, ty, 25, 26));
            const u16 n = static_cast<u16>(site.ocean_neighbours);
            // Fewer than six neighbours of terrain 25 or 26 add 1 to the catch, six or seven take
            // 1 away, and eight take 2.
            if (n < 6)
                mv += 1;
            else if (n < 8)
                mv -= 1;
            else
                mv -= 2;
        } else if (m == J_FUR_TRAPPER) {
            mv = static_cast<i16>(base + ((flags & MAP_SETTLEMENT_OR_ROAD) ? 1 : 0) +
                                  (river ? (major ? 2 : 1) : 0));
        }
    }
    // With jobs_only set, the colony's bonus, Docks and father are read once and kept in the site.
    // A change to any of them needs a new site, or the old answers are used.
    if (site.jobs_only && !site.colony_read) {
        site.bonus = call_selected_colony_production_bonus();
        site.docks = has_building(B_DOCKS);
        site.fur_father = has_father(FATHER_FUR_TRAPPERS);
        site.colony_read = true;
    }
    // Only the positive part of the bonus enters here; a negative one is taken off the finished
    // result at the end, so it is never doubled along the way.
    const i16 o = site.jobs_only ? site.bonus : call_selected_colony_production_bonus();
    const i16 p = o > 0 ? o : 0;
    const bool expert = specialty == m;
    i16 q = mv < 1 ? 0 : static_cast<i16>(mv + p);
    // Most experts double their output, while farmers and fishermen add the bonus again plus 2.
    // With a yield of 3 and a bonus of 1, that is 8 against 7.
    if (expert && q != 0)
        q = (m != J_FARMER && m != J_FISHERMAN) ? static_cast<i16>(q * 2)
                                                : static_cast<i16>(q + p + 2);

    i16 r =
        site.jobs_only ? resource_production_bonus(res, m) : call_resource_production_bonus(res, m);
    // The fish resource adds nothing where the tile has no catch of its own.
    if (res == R_FISH && q < 1) r = 0;
    // A negative resource bonus doubles the amount; a positive one is added, and counts twice for
    // an expert.
    i16 v = r < 0 ? static_cast<i16>(q * 2) : static_cast<i16>(q + (expert ? r * 2 : r));

    bool bare = false;
    if (res == R_MINERALS) add_mining_units(m == J_SILVER_MINER ? 2 : m == J_ORE_MINER ? 1 : 0);
    if (res == R_SILVER_LODE && m == J_SILVER_MINER) add_mining_units(1);
    // Silver mining on a tile without a resource, while its mines are not spent, is held to 1 at
    // most: an expert or a settlement or road on the tile is needed to get it. The improvements
    // below are then skipped.
    if (res == -1 && m == J_SILVER_MINER && !(flags & MAP_MINES_SPENT)) {
        bare = true;
        if (v != 0) v = (expert || (flags & MAP_SETTLEMENT_OR_ROAD)) ? 1 : 0;
    }
    if (m == J_LUMBERJACK) v = static_cast<i16>(v * 2);

    if (!bare && v > 0) {
        // The unit in which improvements are added: 2 where the output was doubled before, for
        // lumber and for most experts, otherwise 1.
        const i16 w = (expert && m != J_FARMER && m != J_FISHERMAN) ? 2 : m == J_LUMBERJACK ? 2 : 1;
        bool added = false;
        if (m == J_FARMER) v += w, added = true;
        // Plowing helps jobs 0 to 3, a settlement or road helps the others. A major river counts
        // double only when no other improvement was added: with w = 2, a plowed tile gains 2 + 2
        // and an unplowed one 4.
        if ((m <= 3 && (flags & MAP_PLOWED)) || (m >= 4 && (flags & MAP_SETTLEMENT_OR_ROAD)))
            v += w, added = true;
        if (river) v = static_cast<i16>(v + ((major && !added) ? 2 * w : w));
    }
    // Comes after all bonuses, so without Docks no bonus can leave a catch behind.
    if (m >= J_FISHERMAN && !(site.jobs_only ? site.docks : has_building(B_DOCKS))) v = 0;
    if (m == J_FUR_TRAPPER && (site.jobs_only ? site.fur_father : has_father(FATHER_FUR_TRAPPERS)))
        v = static_cast<i16>(v * 2);
    if (v > 0 && specialty == S_CONVERT && (m <= J_FUR_TRAPPER || m == J_FISHERMAN)) v += 1;

    const i16 xv = v > 0 ? v : 0;
    if (fish_as_food && m >= J_FISHERMAN) ds_write16(kind_out, 0);
    // The negative bonus is applied last and cannot push the result below zero: 5 with a bonus of
    // -2 gives 3, and 1 gives 0.
    if (v > 0 && o < 0) return static_cast<i16>(o + xv > 0 ? o + xv : 0);
    return xv;
}

} // namespace

// The site must describe the same cell as x and y, which here only find the worker. The job goes
// to kind_out, -1 when nobody works the cell, and the specialty comes back through the frame.
i16 selected_colony_tile_production_on(colony_tile_site &site, i16 x, i16 y, u16 kind_out,
                                       i16 fish_as_food) {
    stack_frame frame(2);
    const i16 m = selected_colony_tile_worker_job(x, y, frame.at());
    ds_write16(kind_out, static_cast<u16>(m));
    if (m < 0) return 0;
    return site_production(site, m, static_cast<i16>(ds_read16(frame.at())), kind_out,
                           fish_as_food);
}

// Reads the cell afresh for a single answer; the map is asked only once a worker is known to be
// there.
i16 selected_colony_tile_production(i16 x, i16 y, u16 kind_out, i16 fish_as_food) {
    stack_frame frame(2);
    const i16 m = call_selected_colony_tile_worker_job(x, y, frame.at());
    ds_write16(kind_out, static_cast<u16>(m));
    if (m < 0) return 0;
    const i16 specialty = static_cast<i16>(ds_read16(frame.at()));
    colony_tile_site site = selected_colony_tile_site(x, y);
    return site_production(site, m, specialty, kind_out, fish_as_food);
}

// The colonist's job, specialty and the bonus are asked without their call wrappers: the result
// in AX replaces what they left, and they write nothing.
i16 selected_colony_colonist_production(i16 i, u16 kind_out) {
    const i16 f = selected_colony_colonist_job(i);
    const i16 s = selected_colony_colonist_specialty(i);
    const i16 g = selected_colony_production_bonus();
    const bool expert = s == f;
    i16 kind = -1, result = 0;
    // Jobs outside 9 to 17 make no indoor good: the kind stays -1, and the returned 3 or 1 must
    // not be added to production.
    if (f < 9 || f > J_STATESMAN) {
        result = expert ? 3 : 1;
    } else {
        // Basic output by class of colonist: 2 for servants, 1 for criminals and converts, 3 for
        // the rest.
        const i16 o = s == S_SERVANT ? 2 : (s == S_CRIMINAL || s == S_CONVERT) ? 1 : 3;
        i16 r = static_cast<i16>(g + o);
        // Used for hammers and crosses. With a bonus of 1, an ordinary colonist makes 4 and an
        // expert 7, and the Lumber Mill or Cathedral doubles that.
        const i16 big = static_cast<i16>(expert ? g + 6 : g + o);
        if (f == J_CARPENTER) {
            kind = KIND_HAMMERS;
            result = has_building(B_LUMBER_MILL) ? static_cast<i16>(big * 2) : big;
        } else if (f == J_PREACHER) {
            kind = KIND_CROSSES;
            result = has_building(B_CATHEDRAL) ? static_cast<i16>(big * 2) : big;
            if (has_father(FATHER_CROSSES_HALF)) result = static_cast<i16>(result + (result >> 1));
        } else if (f == J_STATESMAN) {
            kind = KIND_BELLS;
            result = expert ? static_cast<i16>(r * 2) : r;
        } else {
            kind = f;
            const i16 n = call_selected_colony_building_level(call_job_building(f));
            // Level 2 adds the basic output once more and level 3 half as much again on top. With
            // no bonus, an ordinary colonist makes 3, 6 and 9 at levels 1 to 3, and an expert
            // twice that.
            if (n >= 2) r = static_cast<i16>(r + o);
            result = n >= 3 ? static_cast<i16>(r + r / 2) : r;
            if (expert) result = static_cast<i16>(result * 2);
        }
    }
    if (kind_out != 0) ds_write16(kind_out, static_cast<u16>(kind));
    return result > 0 ? result : 0;
}

// Can be negative. Only human nations pay for the part of the population outside the liberty
// percentage: 12 colonists at 40 percent count as 7, which costs 1 at difficulty 4 (7 / 6) and
// nothing at difficulty 2 (7 / 8). The divisor needs a difficulty below 10.
i16 selected_colony_production_bonus() {
    i16 bonus = flag_bonuses();
    const i16 n = selected_colony_nation();
    if (nation_is_human(n)) {
        const i16 pop = selected_colony_population();
        const i16 tories =
            static_cast<i16>((pop * (100 - call_selected_colony_liberty_percent()) + 50) / 100);
        bonus = static_cast<i16>(bonus - tories / (10 - game_header_difficulty()));
    }
    return bonus;
}

// Returns -1 as a mark for doubling, not as a loss; other results are units to add, 0 for no
// effect.
i16 resource_production_bonus(i16 resource, i16 job) {
    if ((resource == 5 && job == 1) || (resource == 4 && job == 2) || (resource == 3 && job == 3))
        return -1;
    if ((resource == 8 && job == 4) || (resource == 6 && job == 6) || (resource == 7 && job == 8))
        return 3;
    if (((resource == 1 || resource == 2 || resource == 9) && job == 0) ||
        (resource == 9 && job == 4) || (resource == 10 && job == 5) ||
        (resource == 13 && job == 6) || (resource == 12 && job == 7))
        return 2;
    if (resource == 6 && job == 7) return 1;
    return 0;
}

void selected_colony_set_demand(i16 k, i16 amount) {
    i16 p = colony_production_of(k);
    // Tools that lack ore will not be made, so they cannot cover the demand.
    if (k == KIND_TOOLS) p = static_cast<i16>(p - colony_stock_shortfall_of(KIND_ORE));
    call_colony_set_demand(k, p, amount, selected_colony_stock(static_cast<u16>(k)));
}

// Returns the stock shortfall if there is one, otherwise the full amount, so the result alone does
// not tell the two apart. Production 4 and stock 3 against a demand of 10 leave a production
// shortfall of 6 and a stock shortfall of 3.
i16 colony_set_demand(i16 k, i16 production, i16 amount, i16 stock) {
    set_word(COLONY_PRODUCTION_SHORTFALL, k, 0);
    set_word(COLONY_STOCK_SHORTFALL, k, 0);
    set_word(COLONY_DEMAND, k, amount);
    if (production < amount)
        set_word(COLONY_PRODUCTION_SHORTFALL, k, static_cast<i16>(amount - production));
    const i16 covered = static_cast<i16>(production + stock);
    if (covered < amount) {
        const i16 s = static_cast<i16>(amount - covered);
        set_word(COLONY_STOCK_SHORTFALL, k, s);
        return s;
    }
    return amount;
}

// From building level 3 on, two raw units make three products: 9 products need 6 raw. The
// shortfall is then turned back into products, so 4 missing raw units become 6.
void selected_colony_set_manufacturing_demand(i16 raw, i16 product) {
    const i16 p = colony_production_of(product);
    i16 d = p;
    if (call_selected_colony_building_level(call_job_building(product)) >= 3)
        d = static_cast<i16>((2 * p) / 3);
    call_selected_colony_set_demand(raw, d);
    const i16 s = colony_stock_shortfall_of(raw);
    // A total lack of raw goods gives exactly p, because rounding would lose some: for p = 10, d
    // is 6, and 3 * 6 / 2 would give 9.
    if (s != 0 && d != p)
        set_word(COLONY_STOCK_SHORTFALL, raw, s == d ? p : static_cast<i16>((3 * s) / 2));
}

// Also takes off the products that cannot be made for lack of raw goods. The shortfall is written
// out only for kinds with a raw material, so the caller must set its variable beforehand.
i16 colony_net_production(i16 k, u16 shortfall_out) {
    i16 net = static_cast<i16>(colony_production_of(k) - colony_demand_of(k));
    const i8 from = static_cast<i8>(ds_read8(static_cast<u16>(COLONY_MADE_FROM + k)));
    if (from >= 0) {
        const i16 s = colony_stock_shortfall_of(from);
        net = static_cast<i16>(net - s);
        if (shortfall_out != 0) ds_write16(shortfall_out, static_cast<u16>(s));
    }
    return net;
}

// Demand must be strictly below production plus stock; an exact match answers 0.
i16 selected_colony_meets_demand(i16 k) {
    const i16 have =
        static_cast<i16>(colony_production_of(k) + selected_colony_stock(static_cast<u16>(k)));
    return colony_demand_of(k) < have ? 1 : 0;
}

i16 selected_colony_storage_capacity() {
    return static_cast<i16>(100 * selected_colony_byte(COLONY_STORAGE_LEVEL) + 100);
}

// Returns the bit itself, so test for nonzero rather than for 1: kind 10 lies in byte 1 and
// answers 4 when set.
i16 selected_colony_exports(i16 k) {
    const u8 bits = selected_colony_byte(static_cast<u16>(COLONY_EXPORTS + k / 8));
    return static_cast<i16>(bits & (1 << (k % 8)));
}

void selected_colony_set_export(i16 k, i16 on) {
    const u16 at = static_cast<u16>(COLONY_EXPORTS + k / 8);
    const u8 mask = static_cast<u8>(1 << (k % 8));
    const u8 bits = selected_colony_byte(at);
    selected_colony_set_byte(at, static_cast<u8>(on ? bits | mask : bits & ~mask));
}

// Moves at most 100 and never more than the stock holds. The amount is also left in shared memory,
// and orders other than a trade route are cleared.
void selected_colony_load_unit(i16 u, i16 k, i16 amount) {
    const u16 good = static_cast<u16>(k);
    i16 moved = amount < 100 ? amount : 100;
    if (moved > selected_colony_stock(good)) moved = selected_colony_stock(good);
    ds_write16(COLONY_AMOUNT_MOVED, static_cast<u16>(moved));
    selected_colony_set_stock(good, static_cast<i16>(selected_colony_stock(good) - moved));
    call_unit_load_cargo(u, good, static_cast<u16>(moved));
    if (unit_orders(static_cast<u16>(u)) != UNIT_ORDERS_TRADE_ROUTE)
        unit_set_orders(static_cast<u16>(u), 0);
}

// The amount is taken from shared memory after the unload call, so nothing may come between the
// two. No storage limit is applied at this point.
void selected_colony_unload_unit_hold(i16 u, i16 slot) {
    const i16 k = call_unit_unload_hold(u, slot);
    if (k < 0) return;
    const u16 good = static_cast<u16>(k);
    selected_colony_set_stock(
        good, static_cast<i16>(selected_colony_stock(good) + ds_read16(COLONY_AMOUNT_MOVED)));
}

// The seed depends only on the colony's position and the low 16 bits of the start ticks, so the
// same colony gets the same seed while those ticks stay unchanged.
void selected_colony_seed_random() {
    call_random_reseed();
    const u16 ticks = static_cast<u16>(ds_read32(START_TICKS));
    call_random_seed(static_cast<u16>(selected_colony_x() + 256 * selected_colony_y() + ticks));
}

// The food needed is returned in every case, but the two outputs are written only when the icon
// sheet is loaded, and either address may be 0. Twenty icons of width 4 with gaps take 5 * 20 - 1
// = 99; width 5 would take 119 and is cut to 118.
i16 colony_food_for_new_colonist(u16 width_out, u16 step_out) {
    const far_pointer sheet = ds_read_far(ICON_SHEET_POINTER);
    if (!far_is_null(sheet)) {
        const i16 w = static_cast<i16>(far_read16(far_add(sheet, 338)));
        i16 width = static_cast<i16>((w + 1) * 20 - 1);
        if (width > 118) width = 118;
        if (step_out != 0) ds_write16(step_out, 20);
        if (width_out != 0) ds_write16(width_out, static_cast<u16>(width));
    }
    return COLONY_NEW_COLONIST_FOOD;
}
