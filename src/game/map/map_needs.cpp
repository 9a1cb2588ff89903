// The default entries of map_needs (map_needs.h): the providers' call wrappers.
#include "map_needs.h"

#include "glue_colony_table.h"
#include "glue_input_helpers.h"
#include "glue_map_view_draw.h"
#include "glue_message_show.h"
#include "glue_nation.h"
#include "glue_pedia_woodcut.h"
#include "glue_save_file.h"
#include "glue_unit_query.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"

// Entries bind to the table's fields by position, so a new or moved field needs its entry at the
// same place here; two neighbours with the same signature could be swapped without a compile
// error. The lambdas adapt argument and result types, drop results or fix an argument, as the
// redraw's 1; wrappers named directly are used as they are.
const map_needs_table map_needs_default = {
    [](u16 text, i16 a, i16 b, i16 c) {
        // The casts keep the 16 bits unchanged, so -1 is passed as 65535.
        call_debug_warning(text, static_cast<u16>(a), static_cast<u16>(b), static_cast<u16>(c));
    },
    call_keyboard_flush,
    [](u16 slot) { call_game_save_slot(slot); },
    [](i16 x, i16 y) -> u16 { return static_cast<u16>(call_unit_stack_at(x, y)); },
    [](i16 unit, i16 nation) { call_unit_stack_set_seen_by(unit, static_cast<u16>(nation)); },
    call_unit_stack_move_to,
    [](i16 ship) { call_ship_lift_with_passengers(ship); },
    [](i16 unit) { call_unit_use_up_moves(unit); },
    call_map_open_tile_near_foreigners,
    [](i16 x, i16 y) -> u16 { return static_cast<u16>(call_colony_at(x, y)); },
    [](i16 colony, i16 nation) { call_colony_update_seen_by_nation(colony, nation); },
    [](i16 nation, i16 father) -> u16 { return call_nation_has_founding_father(nation, father); },
    [](u16 event) { call_first_event_show(event); },
    [] { call_map_view_redraw(1); },
    call_map_tile_draw_number,
};
// This is a separate, writable copy: replacing an entry here leaves map_needs_default intact, so
// assigning that table back restores every default.
map_needs_table map_needs = map_needs_default;
