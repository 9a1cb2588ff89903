// Exploring and visibility.
#include "explore.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_explore.h"
#include "glue_map.h"
#include "map.h"
#include "map_needs.h"
#include "path_local.h"
#include "unit.h"

namespace {

// Records what a nation learns of the map, with one visibility bit per nation on each tile, set
// without touching the others. A unit's reveal passes its position, nation and kind to a walk over
// the square around it, which picks tiles by water and land region. Each picked tile gets its bit,
// and then its occupant, unit stack and colony are brought up to date. The walk around a colony is
// simpler: it sets the bits itself and gives a colony not yet known a first population and fort
// level.
void mark_seen(i16 x, i16 y, i16 nation) {
    const far_pointer p = call_map_visibility_pointer(x, y);
    far_write8(p, static_cast<u8>(far_read8(p) | (VISIBILITY_SEEN_BY_FIRST << nation)));
}

} // namespace

void map_reveal_tile(i16 x, i16 y, i16 nation, u16 far) {
    mark_seen(x, y, nation);
    // The first power to see a tile nobody held becomes its occupant; a rumour keeps nobody.
    if (call_map_occupant_nation(x, y) == 0xFF && !call_map_has_rumour(x, y))
        call_map_set_occupant_nation(x, y, nation);
    const i16 stack = static_cast<i16>(map_needs.unit_stack_at(x, y));
    // From afar a stack is noted only if its owner, the low four bits, is one of nations 0 to 3;
    // nearby any stack is.
    if (stack >= 0 && (!far || (unit_nation_seen_by(static_cast<u16>(stack)) & 0x0F) <= 3))
        map_needs.unit_stack_set_seen_by(stack, nation);
    const i16 colony = static_cast<i16>(map_needs.colony_at(x, y));
    if (colony >= 0) map_needs.colony_update_seen_by_nation(colony, nation);
}

// The water argument must be exactly 0 or 1, as it is compared with the answer of
// call_map_is_water.
void map_reveal_around(i16 x, i16 y, i16 nation, u16 water, i16 radius) {
    if (nation > 3 || !call_map_is_inner_tile(x, y)) return;
    const u16 home = call_map_land_region(x, y);
    for (i16 dy = static_cast<i16>(-radius); dy <= radius; ++dy) {
        for (i16 dx = static_cast<i16>(-radius); dx <= radius; ++dx) {
            const i16 tx = static_cast<i16>(x + dx), ty = static_cast<i16>(y + dy);
            if (!call_map_is_inner_tile(tx, ty)) continue;
            const bool near = dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
            if (near) {
                // The word is set before the event is shown, so the event starts once.
                if (ds_read16(WESTERN_OCEAN_SIGHTED) == 0 &&
                    player_controller(static_cast<u16>(nation)) == PLAYER_HUMAN &&
                    call_map_is_water(tx, ty) &&
                    (call_map_flags(tx, ty) & MAP_FLAG_WESTERN_OCEAN)) {
                    ds_write16(WESTERN_OCEAN_SIGHTED, 1);
                    map_needs.first_event_show(FIRST_EVENT_WESTERN_OCEAN);
                }
            } else {
                // Beyond the 3 x 3 square a ship sees water, a land unit its own land.
                if (call_map_is_water(tx, ty) != water) continue;
                // Land of another region, such as an island across a strait, stays hidden.
                if (!water && call_map_land_region(tx, ty) != home) continue;
            }
            call_map_reveal_tile(tx, ty, nation, near ? 0 : 1);
        }
    }
}

void unit_reveal_map_around(i16 unit, i16 radius) {
    const u16 u = static_cast<u16>(unit);
    call_map_reveal_around(unit_x(u), unit_y(u), static_cast<i16>(unit_nation_seen_by(u) & 0x0F),
                           path_type_is_ship(unit_type(u)) ? 1 : 0, radius);
}

// Covers 11 x 11 tiles, less those outside the inner map, and leaves occupants and unit stacks
// alone.
void colony_reveal_area(i16 colony, i16 nation) {
    const u16 c = static_cast<u16>(colony);
    const i16 cx = colony_x(c), cy = colony_y(c);
    for (i16 tx = static_cast<i16>(cx - COLONY_REVEAL_RADIUS); tx <= cx + COLONY_REVEAL_RADIUS;
         ++tx)
        for (i16 ty = static_cast<i16>(cy - COLONY_REVEAL_RADIUS); ty <= cy + COLONY_REVEAL_RADIUS;
             ++ty) {
            if (!call_map_is_inner_tile(tx, ty)) continue;
            mark_seen(tx, ty, nation);
            const i16 k = static_cast<i16>(map_needs.colony_at(tx, ty));
            // A seen population of 0 means not yet known; what the nation already knows is kept.
            if (k >= 0 &&
                colony_seen_population(static_cast<u16>(k), static_cast<u16>(nation)) == 0) {
                colony_set_seen_population(static_cast<u16>(k), static_cast<u16>(nation), 1);
                colony_set_seen_fort_level(static_cast<u16>(k), static_cast<u16>(nation), 0);
            }
        }
}
