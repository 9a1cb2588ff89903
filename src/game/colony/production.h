// Production and demand of the selected colony: what its worked tiles, its colonists in their
// buildings and its own tile make, the crosses, liberty bells and horses it adds, and from that
// the demand for food and raw materials with the parts that production, and production and
// stock, leave uncovered. Also the net production per kind, the storage room, the custom
// house's export choices, loading and unloading units at the colony, the colony's random seed
// and the food a new colonist costs.
//
// Kinds k: goods 0-15 (0 food ... 15 muskets), 16 hammers, 17 crosses, 18 liberty bells.
// Derived tables, i16 words at base + 2k, valid from selected_colony_update until the colony's
// workers, buildings or stock change or another colony is selected:
//   8DC8h production   8E0Ah demand   8E32h not covered by production
//   8E5Ah not covered by production and stock
// Bytes of the last computation: A891h the colony tile's food, A892h cleared, A893h/A894h the
// colony tile's second product (kind, FFh none) and amount, A895h fish landed, A896h the mining
// units that wear out the colony's mines.
#pragma once

#include "machine.h"

constexpr u16 COLONY_PRODUCTION = 0x8DC8;
constexpr u16 COLONY_DEMAND = 0x8E0A;
constexpr u16 COLONY_PRODUCTION_SHORTFALL = 0x8E32;
constexpr u16 COLONY_STOCK_SHORTFALL = 0x8E5A;
constexpr u16 COLONY_KINDS = 20;
constexpr u16 COLONY_TILE_FOOD = 0xA891;
constexpr u16 COLONY_EXTRA_BELLS = 0xA892;
constexpr u16 COLONY_TILE_SECOND_KIND = 0xA893;
constexpr u16 COLONY_TILE_SECOND_AMOUNT = 0xA894;
constexpr u16 COLONY_FISH_LANDED = 0xA895;
constexpr u16 COLONY_MINING_UNITS = 0xA896;
constexpr u16 COLONY_AMOUNT_MOVED = 0x8DC4;
constexpr u16 COLONY_MADE_FROM = 0x02A2; // i8 per kind: the kind it is made from, -1 none
constexpr u16 ICON_SHEET_POINTER = 0x083E;
constexpr u16 START_TICKS = 0x8D80;
constexpr i16 COLONY_NEW_COLONIST_FOOD = 200;

constexpr i16 KIND_FOOD = 0;
constexpr i16 KIND_LUMBER = 5;
constexpr i16 KIND_ORE = 6;
constexpr i16 KIND_HORSES = 8;
constexpr i16 KIND_TOOLS = 14;
constexpr i16 KIND_MUSKETS = 15;
constexpr i16 KIND_HAMMERS = 16;
constexpr i16 KIND_CROSSES = 17;
constexpr i16 KIND_BELLS = 18;

inline i16 colony_production_of(i16 k) {
    return static_cast<i16>(ds_read16(static_cast<u16>(COLONY_PRODUCTION + 2 * k)));
}
inline i16 colony_demand_of(i16 k) {
    return static_cast<i16>(ds_read16(static_cast<u16>(COLONY_DEMAND + 2 * k)));
}
inline i16 colony_production_shortfall_of(i16 k) {
    return static_cast<i16>(ds_read16(static_cast<u16>(COLONY_PRODUCTION_SHORTFALL + 2 * k)));
}
inline i16 colony_stock_shortfall_of(i16 k) {
    return static_cast<i16>(ds_read16(static_cast<u16>(COLONY_STOCK_SHORTFALL + 2 * k)));
}

i16 selected_colony_tile_production(i16 x, i16 y, u16 kind_out, i16 fish_as_food);

// What selected_colony_tile_production reads of a cell's map tile: the tile's terrain byte,
// special resource and flags, and the count of its ocean neighbours (-1 until a fisherman asks).
// A search that tries several jobs on one cell reads them once while nothing writes the map.
// With jobs_only set (nothing but the colonists' job and experience bytes change between its
// uses) the colony's production bonus, its docks and the fur trappers' father are read once too.
struct colony_tile_site {
    i16 tx, ty;
    u8 terrain;
    i16 resource;
    u8 flags;
    i16 ocean_neighbours;
    bool jobs_only;
    bool colony_read;
    i16 bonus;
    bool docks;
    bool fur_father;
};
// not a game function
colony_tile_site selected_colony_tile_site(i16 x, i16 y);
// selected_colony_tile_production's body on a site read from the same cell: the same answer
// and the same writes (its own frame word at SP-2 included), the inner calls' wrappers aside.
// not a game function
i16 selected_colony_tile_production_on(colony_tile_site &site, i16 x, i16 y, u16 kind_out,
                                       i16 fish_as_food);
i16 selected_colony_colonist_production(i16 i, u16 kind_out);
i16 selected_colony_production_bonus();
i16 resource_production_bonus(i16 resource, i16 job);
i16 colony_net_production(i16 k, u16 shortfall_out);
i16 selected_colony_meets_demand(i16 k);
i16 selected_colony_storage_capacity();
i16 selected_colony_exports(i16 k);
i16 colony_food_for_new_colonist(u16 width_out, u16 step_out);

void selected_colony_update();
void selected_colony_recompute();
void selected_colony_compute_production();
void selected_colony_set_demand(i16 k, i16 amount);
i16 colony_set_demand(i16 k, i16 production, i16 amount, i16 stock);
void selected_colony_set_manufacturing_demand(i16 raw, i16 product);
void selected_colony_set_export(i16 k, i16 on);
void selected_colony_load_unit(i16 u, i16 k, i16 amount);
void selected_colony_unload_unit_hold(i16 u, i16 slot);
void selected_colony_seed_random();
