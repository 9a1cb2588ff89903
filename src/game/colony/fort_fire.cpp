// Fort fire on enemy ships (fort_fire.h).
#include "fort_fire.h"

#include "colony_messages.h"
#include "colony_needs.h"
#include "colony_record.h"
#include "colony_tiles.h"
#include "game_header.h"
#include "names.h"
#include "nation_record.h"
#include "unit.h"

#include "glue_building.h"
#include "glue_combat.h"
#include "glue_fort_fire.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_unit_table.h"

namespace {

// Finds targets on the eight tiles around the selected colony and turns each into an ordinary unit
// attack. The yes/no test and the firing loop both ask the same one-direction search, so they
// agree on what counts as a target. Strength is worked out once, from the forts and the artillery
// on the colony's tile, and is then written into the shared type row for the gun before each shot.
// The functions take the colony from the current selection, so it must be selected before they are
// called.
enum : i16 { B_FORT = 1, B_FORTRESS = 2 };
constexpr u8 FIRST_SHIP = 13, LAST_SHIP = 18, PRIVATEER = 16;
constexpr u16 GUN_TYPE = 23;

i16 step_x(i16 d) {
    return static_cast<i16>(selected_colony_x() +
                            static_cast<i8>(ds_read8(static_cast<u16>(DIRECTION_DX + d))));
}
i16 step_y(i16 d) {
    return static_cast<i16>(selected_colony_y() +
                            static_cast<i8>(ds_read8(static_cast<u16>(DIRECTION_DY + d))));
}
// Gives 0, 1 or 2, because each building that answers yes counts by itself; the result multiplies
// the firing strength.
i16 fort_count() {
    return static_cast<i16>((call_current_colony_has_building(B_FORT) ? 1 : 0) +
                            (call_current_colony_has_building(B_FORTRESS) ? 1 : 0));
}

} // namespace

// Returns the unit number of the target, or -1. The first ship found in the stack decides for the
// whole tile: if it may not be fired on, units below it are not looked at.
i16 selected_colony_enemy_ship_in_direction(i16 d) {
    const i16 x = step_x(d), y = step_y(d);
    if (!colony_needs.map_is_water(x, y)) return -1;
    i16 ship = colony_needs.unit_stack_at(x, y);
    // The step limit ends the walk even if the chain of units loops back on itself.
    for (int walked = 0; ship >= 0 && walked < UNIT_WALK_MAX; ++walked) {
        const u8 t = unit_type(static_cast<u16>(ship));
        if (t >= FIRST_SHIP && t <= LAST_SHIP) break;
        ship = colony_needs.unit_next_on_tile(ship);
    }
    // The loop can also end at its step limit on a land unit, so the type is tested again here.
    if (ship < 0 || unit_type(static_cast<u16>(ship)) < FIRST_SHIP ||
        unit_type(static_cast<u16>(ship)) > LAST_SHIP)
        return -1;
    const i16 n = selected_colony_nation();
    const i16 owner = unit_nation(static_cast<u16>(ship));
    if (owner == n) return -1;
    // Without peace, a ship of any type is a target; under peace only a Privateer is.
    if (!(colony_needs.nation_relation(n, owner) & RELATION_PEACE)) return ship;
    return unit_type(static_cast<u16>(ship)) == PRIVATEER ? ship : -1;
}

// The sense is negative: 1 means there is nothing to do, which includes a colony without either
// building.
i16 selected_colony_no_ships_to_fire_on() {
    if (fort_count() == 0) return 1;
    for (i16 d = 0; d < 8; ++d)
        if (call_selected_colony_enemy_ship_in_direction(d) >= 0) return 0;
    return 1;
}

void selected_colony_fire_on_ships() {
    const i16 forts = fort_count();
    const u16 name =
        building_type_name(call_current_colony_has_building(B_FORTRESS) ? B_FORTRESS : B_FORT);
    const i16 cx = selected_colony_x(), cy = selected_colony_y(), n = selected_colony_nation();
    // Starts at 1 so that a fort fires without artillery. One building and two artillery units
    // give 3 * 1 * 4 = 12; with both buildings it is 24.
    i16 guns = 1;
    for (i16 u = colony_needs.unit_stack_at(cx, cy), walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
         u = colony_needs.unit_next_on_tile(u), ++walked)
        if (unit_type(static_cast<u16>(u)) == UNIT_ARTILLERY) ++guns;
    const i16 strength = static_cast<i16>(guns * forts * 4);
    if (strength == 0) return;
    const i16 viewer = game_header_viewing_nation();
    for (i16 d = 0; d < 8; ++d) {
        const i16 ship = call_selected_colony_enemy_ship_in_direction(d);
        if (ship < 0) continue;
        const u16 s = static_cast<u16>(ship);
        call_message_set_table_string(3, unit_type_record_name(unit_type(s)));
        // The seen-by bits start at bit 4, so viewer 2 tests 0x40.
        const i16 shown = (call_map_nation_adjacent(cx, cy, viewer) != 0 ||
                           (unit_nation_seen_by(s) & (0x10 << viewer)) != 0)
                              ? 1
                              : 0;
        const i16 g = call_colony_gun_unit_create(unit_type_record_icon(UNIT_ARTILLERY), cx, cy,
                                                  static_cast<u16>(n), static_cast<u16>(strength));
        // The gun's type row is filled anew for every shot, before the attack is run.
        const u16 row = unit_type_record_at(GUN_TYPE);
        ds_write8(static_cast<u16>(row + UNIT_TYPE_GUNS), static_cast<u8>(strength));
        ds_write16(static_cast<u16>(row + UNIT_TYPE_NAME), name & 0xFF);
        ds_write8(static_cast<u16>(row + UNIT_TYPE_MOVES), 8);
        unit_set_moves_used(static_cast<u16>(g), 0);
        if (shown) {
            call_map_view_redraw_area(cx, cy, cx, cy, 0);
            call_message_set_table_string(0, name);
            call_message_set_string(1, far_make(cpu.DS, selected_colony_field(COLONY_NAME)));
            call_message_set_table_string(2, call_nation_adjective(unit_nation(s)));
            call_message_show_with_advisor(SECTION_FORTFIRE, 0);
        }
        call_unit_attack(g, step_x(d), step_y(d), shown, 1);
        call_colony_gun_unit_delete();
    }
}
