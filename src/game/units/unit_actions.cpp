#include "unit_actions.h"

#include "glue_unit_actions.h"
#include "glue_unit_query.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "names.h"
#include "unit.h"
#include "unit_needs.h"

namespace {

constexpr u8 ROOM_CARRIER_LIMIT = 98;
constexpr u8 OPEN_OCEAN_REGION = 1;
constexpr int WALK_MAX = 301;

enum move_reason : i16 {
    REASON_NONE = 0,
    REASON_LANDFALL = 2,
    REASON_LANDFALL_RIVER = 3,
    REASON_OFF_THE_SIDE = 4,
    REASON_SEA_LANE_EAST = 5,
    REASON_FOREIGN_SHIPS = 7,
    REASON_NOT_THE_OCEAN = 8,
    REASON_FOREIGN_LAND_FROM_SEA = 9,
};

u16 w(i16 unit) {
    return static_cast<u16>(unit);
}

bool water_byte(u8 terrain) {
    const u8 base = terrain & TERRAIN_BASE_MASK;
    return base == TERRAIN_OCEAN || base == TERRAIN_SEA_LANE;
}

void set_reason(i16 reason) {
    ds_write16(MOVE_CHECK_REASON, static_cast<u16>(reason));
}

// The first unit of the lifted group that may go ashore: no carrier, moves left.
i16 landing_unit(i16 unit) {
    i16 u = call_unit_first_on_tile(unit);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = call_unit_next_on_tile(u))
        if (unit_type_record_room(unit_type(w(u))) <= ROOM_CARRIER_LIMIT &&
            unit_moves_used(w(u)) < call_unit_movement_points(u))
            return u;
    return -1;
}

} // namespace

u16 unit_check_move(i16 unit, i16 x, i16 y) {
    set_reason(REASON_NONE);
    const u8 type = unit_type(w(unit));
    const bool ship = unit_type_is_ship(type);
    if (!(y > 0 && y < map_height() - 1)) return 0;
    if (!(x > 0 && x < map_width() - 1)) {
        if (ship) set_reason(REASON_OFF_THE_SIDE);
        return 0;
    }
    const i16 ux = unit_x(w(unit)), uy = unit_y(w(unit));
    const i16 n = unit_nation(w(unit));
    const i16 settlement = unit_needs.map_settlement_nation(x, y);
    const i16 owner = settlement >= 0 ? settlement : unit_needs.map_unit_nation(x, y);
    call_unit_lift_from_map(unit);
    const u8 t = unit_needs.map_terrain(x, y), ut = unit_needs.map_terrain(ux, uy);
    const bool onto_water = water_byte(t);

    u16 result = 0;
    if (!ship && onto_water) { // boarding: a stack of its own with a ship that has room
        const i16 s = call_unit_stack_at(x, y);
        result = s >= 0 && unit_nation(w(s)) == n &&
                         call_unit_stack_find_ship_room(s, unit_type_record_room(type), 0) != 0
                     ? 1
                     : 0;
    } else if (ship && onto_water) {
        const i16 units = unit_needs.map_unit_nation(x, y);
        if (unit_needs.map_region(x, y) != OPEN_OCEAN_REGION) {
            set_reason(REASON_NOT_THE_OCEAN);
        } else if (units >= 0 && units != n && type < UNIT_PRIVATEER) {
            set_reason(REASON_FOREIGN_SHIPS);
        } else {
            result = 1;
        }
    } else if (!ship) { // land onto land
        if (water_byte(ut) && owner >= 0 && owner != n)
            set_reason(REASON_FOREIGN_LAND_FROM_SEA);
        else
            result = 1;
    } else if (settlement >= 0) { // a ship into a colony or village
        result = 1;
    } else if ((owner == -1 || owner == n) &&
               (water_byte(ut) || unit_needs.map_colony_nation(ux, uy) >= 0)) {
        const i16 lander = landing_unit(unit);
        if (lander >= 0) {
            ds_write16(MOVE_CHECK_LANDING_UNIT, static_cast<u16>(lander));
            set_reason((t & TERRAIN_RIVER) ? REASON_LANDFALL_RIVER : REASON_LANDFALL);
        }
    }
    // Eastward along a sea lane a ship sails for Europe unless it follows a route or a go-to.
    if (ship && result == 1 && (t & TERRAIN_BASE_MASK) == TERRAIN_SEA_LANE &&
        (ut & TERRAIN_BASE_MASK) == TERRAIN_SEA_LANE && ux < x &&
        (unit_orders(w(unit)) & ~1) != UNIT_ORDERS_TRADE_ROUTE) {
        set_reason(REASON_SEA_LANE_EAST);
        result = 0;
    }
    call_unit_stack_move_to(unit, ux, uy);
    return result;
}
