// The land around the selected colony: its grid, workers, reach and the check before
// production.
#include "colony_tiles.h"

#include "colonist.h"
#include "colony_needs.h"
#include "colony_record.h"
#include "game_header.h"
#include "map_layers.h"
#include "names.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"

#include <vector>

#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_tiles.h"

namespace {

constexpr u16 NEAREST_TRIBE_POINTER = 0x8D4E; // u16, set by village_find_nearest
constexpr u8 UNIT_TYPE_PIONEERS = 2;
constexpr u8 MAP_FLAG_WORKED = 0x10;
constexpr i16 CELLS = 5;
constexpr i16 ALARM_COMPUTER = 5;

i8 reach_dx(i16 t) {
    return static_cast<i8>(ds_read8(static_cast<u16>(REACH_DX + t)));
}
i8 reach_dy(i16 t) {
    return static_cast<i8>(ds_read8(static_cast<u16>(REACH_DY + t)));
}
u8 reach_count(i16 level) {
    return ds_read8(static_cast<u16>(REACH_COUNTS + level));
}
i16 cell_tile_x(i16 x) {
    return static_cast<i16>(selected_colony_x() + x - 2);
}
i16 cell_tile_y(i16 y) {
    return static_cast<i16>(selected_colony_y() + y - 2);
}
u16 worker_byte(i16 t) {
    return selected_colony_field(static_cast<u16>(COLONY_TILE_WORKER + t));
}

// The cell worked by colonist c (the last in the scan order), false when none.
bool find_colonist_tile(i16 c, i16 &cell_x, i16 &cell_y) {
    bool found = false;
    for (i16 y = 0; y < CELLS; ++y) {
        for (i16 x = 0; x < CELLS; ++x) {
            if (call_selected_colony_tile_worker(x, y) == c) {
                cell_x = x;
                cell_y = y;
                found = true;
            }
        }
    }
    return found;
}

i16 abs16(i16 v) {
    return v < 0 ? static_cast<i16>(-v) : v;
}

// The first entry of the reach tables at offset (x - 2, y - 2), or -1.
i16 scan_tile_number(i16 x, i16 y) {
    for (i16 t = 0; t < static_cast<i16>(COLONY_TILE_WORKERS); ++t) {
        if (reach_dx(t) == x - 2 && reach_dy(t) == y - 2) return t;
    }
    return -1;
}

// The scan's answers for the grid's 25 cells, worked out from a copy of the two reach tables.
// An answer t stands while the tables' entries 0 to t (all 20 for -1) still equal the copy:
// those words are compared at every call, so a change to the tables is seen at once. The
// colony's searches ask the same cells many times over.
constexpr u16 REACH_TABLE_WORDS = COLONY_TILE_WORKERS / 4;
static_assert(REACH_TABLE_WORDS * 4 == COLONY_TILE_WORKERS);
struct cell_numbers {
    u32 dx[REACH_TABLE_WORDS] = {};
    u32 dy[REACH_TABLE_WORDS] = {};
    i8 cell[CELLS * CELLS] = {};
    u8 words[CELLS * CELLS] = {}; // of each table that decide the cell's answer; 0: not made
};
cell_numbers numbers;

void copy_reach_tables() {
    for (u16 i = 0; i < REACH_TABLE_WORDS; ++i) {
        numbers.dx[i] = ds_read32(static_cast<u16>(REACH_DX + 4 * i));
        numbers.dy[i] = ds_read32(static_cast<u16>(REACH_DY + 4 * i));
    }
    for (i16 c = 0; c < CELLS * CELLS; ++c) {
        const i16 t = scan_tile_number(static_cast<i16>(c / CELLS), static_cast<i16>(c % CELLS));
        numbers.cell[c] = static_cast<i8>(t);
        numbers.words[c] = static_cast<u8>(t < 0 ? REACH_TABLE_WORDS : t / 4 + 1);
    }
}

i16 tile_number(i16 x, i16 y) {
    if (x < 0 || x >= CELLS || y < 0 || y >= CELLS) return scan_tile_number(x, y);
    const i16 c = static_cast<i16>(CELLS * x + y);
    const u16 words = numbers.words[c];
    u32 changed = words == 0 ? 1 : 0;
    for (u16 i = 0; i < words; ++i)
        changed |= (ds_read32(static_cast<u16>(REACH_DX + 4 * i)) ^ numbers.dx[i]) |
                   (ds_read32(static_cast<u16>(REACH_DY + 4 * i)) ^ numbers.dy[i]);
    if (changed) copy_reach_tables();
    return numbers.cell[c];
}

} // namespace

// ---- queries ----

i16 colony_tile_number(i16 x, i16 y) {
    return tile_number(x, y);
}

// The module's own bodies ask tile_number directly: their results (AX) replace what
// colony_tile_number's call wrapper would have left.
i16 selected_colony_tile_worker(i16 x, i16 y) {
    const i16 t = tile_number(x, y);
    return t < 0 ? 255 : ds_read8(worker_byte(t));
}

i16 selected_colony_tile_worker_job(i16 x, i16 y, u16 specialty_out) {
    const i16 t = tile_number(x, y);
    if (t < 0) return -1;
    const i8 worker = static_cast<i8>(ds_read8(worker_byte(t)));
    if (worker < 0) return -1;
    ds_write16(specialty_out, static_cast<u16>(call_selected_colony_colonist_specialty(worker)));
    return call_selected_colony_colonist_job(worker);
}

i16 selected_colony_colonist_tile(i16 c, u16 x_out, u16 y_out) {
    i16 x = 0;
    i16 y = 0;
    if (!find_colonist_tile(c, x, y)) return 0;
    ds_write16(x_out, static_cast<u16>(x));
    ds_write16(y_out, static_cast<u16>(y));
    return 1;
}

i16 selected_colony_tile_worked(i16 x, i16 y) {
    if (call_colony_tile_number(x, y) < 0) return 0;
    return colony_needs.map_flags(cell_tile_x(x), cell_tile_y(y)) & MAP_FLAG_WORKED;
}

i16 selected_colony_covers_tile(i16 x, i16 y) {
    if (!colony_needs.map_is_inner_tile(x, y)) return 0;
    const u8 cx = static_cast<u8>(selected_colony_x());
    const u8 cy = static_cast<u8>(selected_colony_y());
    if (static_cast<u8>(x) == cx && static_cast<u8>(y) == cy) return 1;
    const i16 reach = reach_count(call_selected_colony_town_hall_level());
    for (i16 t = 0; t < reach; ++t) {
        if (static_cast<u8>(x) == static_cast<u8>(cx + reach_dx(t)) &&
            static_cast<u8>(y) == static_cast<u8>(cy + reach_dy(t)))
            return 1;
    }
    return 0;
}

i16 tile_next_to_water(i16 x, i16 y) {
    i16 found = 0;
    i16 best = 0;
    for (u16 d = 0; d < 8; ++d) {
        const i16 nx = static_cast<i16>(x + static_cast<i8>(ds_read8(DIRECTION_DX + d)));
        const i16 ny = static_cast<i16>(y + static_cast<i8>(ds_read8(DIRECTION_DY + d)));
        if (!colony_needs.map_is_inner_tile(nx, ny) || !colony_needs.map_is_water(nx, ny)) continue;
        i16 region = colony_needs.map_region(nx, ny);
        if (region == 0) region = 16;
        if (!found || region < best) {
            best = region;
            ds_write16(WATER_TILE_X, static_cast<u16>(nx));
            ds_write16(WATER_TILE_Y, static_cast<u16>(ny));
        }
        found = 1;
    }
    return found;
}

namespace {

// The villages and the other colonies that the reach tests of the grid's cells can see: villages
// on the grid and colonies within two tiles of it (in the records' order). The cache's walk
// over the grid writes none of their records, nor the counts.
struct reach_records {
    std::vector<i16> villages;
    std::vector<i16> colonies;
};

bool within(i16 v, i16 centre, i16 reach) {
    return v >= centre - reach && v <= centre + reach;
}

void gather_reach_records(reach_records &records) {
    const i16 cx = selected_colony_x(), cy = selected_colony_y();
    records.villages.clear();
    records.colonies.clear();
    const i16 villages = game_header_village_count();
    for (i16 v = 0; v < villages; ++v) {
        const u16 at = static_cast<u16>(VILLAGE_RECORDS + VILLAGE_RECORD_SIZE * v);
        if (within(ds_read8(static_cast<u16>(at + VILLAGE_X)), cx, 2) &&
            within(ds_read8(static_cast<u16>(at + VILLAGE_Y)), cy, 2))
            records.villages.push_back(v);
    }
    const i16 selected = selected_colony_index();
    const i16 colonies = game_header_colony_count();
    for (i16 j = 0; j < colonies; ++j)
        if (j != selected && within(colony_x(static_cast<u16>(j)), cx, 4) &&
            within(colony_y(static_cast<u16>(j)), cy, 4))
            records.colonies.push_back(j);
}

// The reach of cell (x, y); the town hall's level is asked unless the caller read it, and all
// the villages and colonies are looked at unless the caller gathered those that can count.
i16 tile_reach(i16 x, i16 y, const i16 *town_hall_level, const reach_records *records) {
    const i16 tx = cell_tile_x(x);
    const i16 ty = cell_tile_y(y);
    const u8 nation = selected_colony_nation();
    if (!colony_needs.map_is_inner_tile(tx, ty) ||
        !colony_needs.map_offset_within_radius(
            abs16(static_cast<i16>(x - 2)), abs16(static_cast<i16>(y - 2)),
            town_hall_level != nullptr ? *town_hall_level : call_selected_colony_town_hall_level()))
        return REACH_OUT;
    if (nation <= 3 &&
        !(colony_needs.map_visibility(tx, ty) & (VISIBILITY_SEEN_BY_FIRST << nation)))
        return REACH_OUT;

    i16 r = 0;
    const i16 guard_nation = colony_needs.map_unit_nation(tx, ty);
    if (guard_nation >= 0 && guard_nation <= 3 && guard_nation != nation &&
        !colony_needs.map_is_water(tx, ty)) {
        for (i16 u = colony_needs.unit_stack_at(tx, ty), walked = 0;
             u >= 0 && walked < UNIT_WALK_MAX; u = colony_needs.unit_next_on_tile(u), ++walked) {
            const u16 unit = static_cast<u16>(u);
            const u8 type = unit_type(unit);
            const bool armed = unit_type_record_attack(type) > 1 ||
                               (type == UNIT_TYPE_PIONEERS && nation_is_human(unit_nation(unit)));
            const u8 orders = unit_orders(unit);
            if (armed && (orders == UNIT_ORDERS_FORTIFY || orders == UNIT_ORDERS_FORTIFIED)) {
                colony_needs.unit_set_seen_by(u, nation);
                r |= REACH_GUARD;
            }
        }
    }
    if (colony_needs.map_has_rumour(tx, ty)) r |= REACH_RUMOUR;
    // The records' x and y bytes are compared as one word; the walks write nothing they read.
    static_assert(VILLAGE_Y == VILLAGE_X + 1 && COLONY_Y == COLONY_X + 1);
    const u16 tile_word = static_cast<u16>(static_cast<u8>(tx) | (static_cast<u8>(ty) << 8));
    const auto village_at = [&](i16 v) {
        const u16 at = static_cast<u16>(VILLAGE_RECORDS + VILLAGE_RECORD_SIZE * v);
        if (ds_read16(static_cast<u16>(at + VILLAGE_X)) == tile_word) r |= REACH_VILLAGE;
    };
    const auto colony_near = [&](i16 j) {
        const u16 c = static_cast<u16>(j);
        const u16 xy = ds_read16(colony_field(c, COLONY_X));
        const u8 cx = static_cast<u8>(xy);
        const u8 cy = static_cast<u8>(xy >> 8);
        if (xy == tile_word) r |= REACH_COLONY;
        if (abs16(static_cast<i16>(cx - tx)) <= 2 && abs16(static_cast<i16>(cy - ty)) <= 2) {
            const i16 s = call_colony_tile_number(static_cast<i16>(x + selected_colony_x() - cx),
                                                  static_cast<i16>(y + selected_colony_y() - cy));
            if (s != -1 && static_cast<i8>(colony_tile_worker(c, static_cast<u16>(s))) >= 0)
                r |= REACH_WORKED_BY_OTHER;
        }
    };
    if (records != nullptr) {
        for (const i16 v : records->villages) village_at(v);
        for (const i16 j : records->colonies) colony_near(j);
    } else {
        const i16 villages = game_header_village_count();
        for (i16 v = 0; v < villages; ++v) village_at(v);
        const i16 selected = selected_colony_index();
        const i16 colonies = game_header_colony_count();
        for (i16 j = 0; j < colonies; ++j)
            if (j != selected) colony_near(j);
    }
    if (x == 2 && y == 2) r |= REACH_CENTRE;
    return r;
}

} // namespace

i16 selected_colony_tile_in_reach(i16 x, i16 y) {
    return tile_reach(x, y, nullptr, nullptr);
}

void selected_colony_grid_workers(u8 workers[25]) {
    u32 changed = numbers.words[0] == 0 ? 1 : 0;
    for (u16 i = 0; i < REACH_TABLE_WORDS; ++i)
        changed |= (ds_read32(static_cast<u16>(REACH_DX + 4 * i)) ^ numbers.dx[i]) |
                   (ds_read32(static_cast<u16>(REACH_DY + 4 * i)) ^ numbers.dy[i]);
    if (changed) copy_reach_tables();
    for (i16 y = 0; y < CELLS; ++y)
        for (i16 x = 0; x < CELLS; ++x) {
            const i16 t = numbers.cell[CELLS * x + y];
            workers[CELLS * y + x] = t < 0 ? 255 : ds_read8(worker_byte(t));
        }
}

// ---- commands ----

void selected_colony_free_colonist_tile(i16 c) {
    i16 x = 0;
    i16 y = 0;
    if (find_colonist_tile(c, x, y)) call_selected_colony_set_tile_worker(x, y, -1);
}

void selected_colony_set_tile_worker(i16 x, i16 y, i16 c) {
    const i16 t = call_colony_tile_number(x, y);
    const i16 region = colony_needs.map_land_region(selected_colony_x(), selected_colony_y());
    if (t == -1) return;
    ds_write8(worker_byte(t), static_cast<u8>(c));
    if (c < 0 || ds_read8(COLONY_PLACING) != 0) return;
    const i16 tx = cell_tile_x(x);
    const i16 ty = cell_tile_y(y);
    const i16 nation = selected_colony_nation();
    if (colony_needs.map_unit_nation(tx, ty) < 0 && colony_needs.map_settlement_nation(tx, ty) < 0)
        colony_needs.map_set_occupant_nation(tx, ty, nation);
    const u16 claim_at = static_cast<u16>(COLONY_CLAIMS + CELLS * x + y);
    const i8 claim = static_cast<i8>(ds_read8(claim_at));
    if (claim >= 0) {
        colony_needs.village_find_nearest(tx, ty, -1, region);
        bool settled = false;
        if (!nation_is_human(nation)) {
            const i32 price = colony_needs.village_land_price(
                static_cast<i16>(ds_read16(SELECTED_VILLAGE_INDEX)), nation, tx, ty);
            const i32 gold = colony_needs.nation_gold(nation);
            if (gold - price >= (price >> 1)) {
                const u16 tribe = ds_read16(NEAREST_TRIBE_POINTER);
                ds_write8(
                    static_cast<u16>(tribe + TRIBE_LAND_SALES),
                    static_cast<u8>(ds_read8(static_cast<u16>(tribe + TRIBE_LAND_SALES)) + 1));
                colony_needs.nation_spend_gold(nation, price);
                settled = price != 0;
            }
        }
        if (!settled) {
            const i16 current = game_header_current_nation();
            const i16 u = nation_is_human(current) ? static_cast<i16>(game_header_difficulty() + 5)
                                                   : ALARM_COMPUTER;
            const i16 distance = static_cast<i16>(ds_read16(NEAREST_DISTANCE));
            i16 amount = u;
            if (distance < 3) amount = static_cast<i16>(amount + u);
            if (distance < 2) amount = static_cast<i16>(amount + u);
            if (colony_needs.map_special_resource(tx, ty) != -1)
                amount = static_cast<i16>(amount * 2);
            colony_needs.tribe_change_alarm(static_cast<i16>(claim - TRIBE_FIRST_NATION), nation,
                                            amount, 0);
        }
        ds_write8(claim_at, 0xFF);
    }
    call_selected_colony_set_tile_worked(x, y, 1);
}

void selected_colony_set_tile_worked(i16 x, i16 y, i16 on) {
    if (call_colony_tile_number(x, y) < 0) return;
    colony_needs.map_set_flags(cell_tile_x(x), cell_tile_y(y), MAP_FLAG_WORKED,
                               static_cast<u16>(on));
}

void selected_colony_cache_tiles_in_reach() {
    if (ds_read8(COLONY_REACH_VALID)) return;
    // The cells' reach without the call wrappers, the town hall's level asked once and the
    // villages and colonies near the grid gathered once; AX is left as the last cell's call
    // would have left it.
    const i16 level = call_selected_colony_town_hall_level();
    static reach_records records;
    gather_reach_records(records);
    i16 r = 0;
    for (i16 x = 0; x < CELLS; ++x) {
        for (i16 y = 0; y < CELLS; ++y) {
            r = tile_reach(x, y, &level, &records);
            ds_write8(static_cast<u16>(COLONY_REACH_TABLE + CELLS * x + y), static_cast<u8>(r));
        }
    }
    cpu.AX = static_cast<u16>(r);
    ds_write8(COLONY_REACH_VALID, 1);
}

void selected_colony_release_blocked_tiles() {
    for (i16 y = 0; y < CELLS; ++y) {
        for (i16 x = 0; x < CELLS; ++x) {
            if (colony_reach_entry(x, y) != 0) call_selected_colony_set_tile_worker(x, y, -1);
        }
    }
}

void selected_colony_place_field_workers() {
    bool placed[256] = {};
    for (i16 t = 0; t < static_cast<i16>(COLONY_TILE_WORKERS); ++t) {
        const i8 worker = static_cast<i8>(ds_read8(worker_byte(t)));
        if (worker >= 0) placed[static_cast<u8>(worker)] = true;
    }
    for (i16 i = 0; i < selected_colony_population(); ++i) {
        if (placed[i] || call_selected_colony_colonist_job(i) > JOB_FISHERMAN) continue;
        if (colony_needs.selected_colony_place_colonist_on_best_tile(i, -1) == 0)
            placed[i] = true;
        else
            call_selected_colony_set_colonist_job(i, JOB_CARPENTER);
    }
}

void selected_colony_check_tiles() {
    call_selected_colony_cache_tiles_in_reach();
    call_selected_colony_release_blocked_tiles();
    call_selected_colony_place_field_workers();
    ds_write16(COLONY_CARRIER_COUNT, static_cast<u16>(call_selected_colony_count_carriers()));
    ds_write32(COLONY_CARRIER_COUNT + 2, 0);
}
