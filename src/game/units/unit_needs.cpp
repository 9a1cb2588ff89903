// The default entries of unit_needs (unit_needs.h): the providers' call wrappers (the map's
// nation and distance words read as signed).
#include "glue_building.h"
#include "glue_colony_screen.h"
#include "glue_colony_table.h"
#include "glue_colony_visit.h"
#include "glue_combat.h"
#include "glue_combat_strength.h"
#include "glue_contacts.h"
#include "glue_explore.h"
#include "glue_immigration.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_option_dialogs.h"
#include "glue_path_coarse.h"
#include "glue_pedia_woodcut.h"
#include "glue_screen_show.h"
#include "glue_sound_music.h"
#include "glue_status_line.h"
#include "glue_text_file.h"
#include "glue_tribe_relations.h"
#include "glue_village_table.h"
#include "glue_village_visit.h"

#include "glue_treasure.h"
#include "glue_unit_animation.h"
#include "status_panel.h"
#include "unit_needs.h"

namespace {

// A named function rather than a lambda, but it does the same job: it gives the table entry the
// exact type void (i16), whatever the wrapper's own signature is.
void needs_tribe_select(i16 tribe) {
    call_tribe_select(tribe);
}
u16 needs_tribe_alarm(i16 tribe, i16 nation) {
    // The cast keeps the low 16 bits, so a caller sees an unsigned alarm; a negative value would
    // come out large, -1 as 65535.
    return static_cast<u16>(call_tribe_alarm(tribe, nation));
}

} // namespace

// The entries are matched to the fields of unit_needs_table by position alone, so they must stand
// in the order of the struct. Two neighbours of the same type, such as the entries that add and
// remove relation flags, could be swapped without a compile error, and an entry missing at the end
// would be left null. A wrapper whose type fits the field is named directly; the others go through
// a lambda without captures, which converts to a plain function pointer. The header's extern
// declaration gives this const table external linkage.
const unit_needs_table unit_needs_default = {
    call_map_terrain,
    call_map_terrain_type,
    call_map_flags,
    call_map_set_flags,
    call_map_region,
    [](i16 x, i16 y) -> i16 { return static_cast<i16>(call_map_land_region(x, y)); },
    call_map_is_water,
    call_map_occupant_nation,
    call_map_set_occupant_nation,
    [](i16 x, i16 y) -> i16 { return static_cast<i16>(call_map_unit_nation(x, y)); },
    [](i16 x, i16 y) -> i16 { return static_cast<i16>(call_map_settlement_nation(x, y)); },
    [](i16 x, i16 y) -> i16 { return static_cast<i16>(call_map_colony_nation(x, y)); },
    [](i16 x, i16 y) -> i16 { return static_cast<i16>(call_map_village_nation(x, y)); },
    call_map_nation_adjacent,
    call_map_seen_by_mask,
    call_map_has_rumour,
    [](i16 dx, i16 dy) -> i16 { return static_cast<i16>(call_map_distance(dx, dy)); },
    call_unit_reveal_map_around,
    [](u16 slot, i32 v) { call_message_set_number(slot, static_cast<u32>(v)); },
    call_message_set_table_string,
    call_message_set_country_name,
    [](u16 section, u16 file, i16 choice) -> i16 {
        // The default choice goes in as a word and the answer comes back as a signed one, so FFFFh
        // from the box reaches the caller as -1 and can be tested with < 0.
        return static_cast<i16>(call_message_show(section, file, static_cast<u16>(choice)));
    },
    [](u16 section) -> i16 { return static_cast<i16>(call_message_show_game_text(section)); },
    [](u16 section, u16 advisor) -> i16 {
        // The same sign conversion as for the plain box: FFFFh becomes -1.
        return static_cast<i16>(call_message_show_with_advisor(section, advisor));
    },
    call_colony_at,
    [](u16 c, u16 s) { call_colony_gun_type_set(static_cast<i16>(c), static_cast<i16>(s)); },
    [](i16 nation, u16 father) -> u16 {
        // Only the father's number changes type here; small numbers such as 5 and 7, which
        // unit_query.cpp passes, are the same in both types.
        return call_nation_has_founding_father(nation, static_cast<i16>(father));
    },
    call_nation_adjective,
    call_nation_people_name,
    [](i16 nation, i16 other) -> u8 {
        // Only the low byte of the relation is handed on, the same width as the flags that the
        // next two entries add and remove.
        return static_cast<u8>(call_nation_relation(nation, other));
    },
    [](i16 nation, i16 other, u8 flags) { call_nations_add_relation_flags(nation, other, flags); },
    [](i16 nation, i16 other, u8 flags) {
        // Takes flags in the same argument order as the entry that adds them, so a caller can undo
        // an addition with identical arguments.
        call_nations_remove_relation_flags(nation, other, flags);
    },
    [](i16 nation, i32 amount) { call_nation_add_gold(nation, amount); },
    [](i16 nation) { call_european_nation_select(nation); },
    call_europe_recruit,
    needs_tribe_select,
    needs_tribe_alarm,
    call_tribe_change_alarm,
    call_village_at,
    call_village_select,
    call_village_find_nearest,
    call_unit_enter_village,
    call_unit_enter_foreign_colony,
    call_unit_attack,
    call_unit_check_contacts,
    call_unit_cash_treasure,
    call_unit_combat_strength,
    call_map_view_redraw_area,
    call_map_view_draw_area,
    [](i16 unit, u16 flags, i16 other, i16 x0, i16 y0, i16 x1, i16 y1) {
        // The third argument is passed on as it comes, although the table's declaration calls it
        // unused.
        call_unit_animate_move(unit, flags, other, x0, y0, x1, y1);
    },
    status_panel_draw_for_unit,
    call_status_hide,
    call_status_append_table_string,
    [](u16 text) { call_status_append(far_make(DATA_SEGMENT, text)); },
    [](u16 kind, u16 ticks) { call_status_show_now(kind, ticks); },
    [](i16 colony) { call_colony_screen_run(static_cast<u16>(colony)); },
    [](u16 v) { call_sound_command(v); },
    call_music_change_mood,
    [](u16 v) { call_music_set_next_mood(v); },
    call_music_play_track,
    [](u16 event) { call_first_event_show(event); },
    call_screen_show_bytes,
    [](i16 nation) { return static_cast<i32>(call_nation_gold(nation)); },
    call_village_land_price,
    call_tribe_settlement_class,
    call_colony_find_nearest,
    call_colony_create,
    [](i16 c, i16 b) -> u16 { return call_colony_has_building(c, b); },
    [](i16 b, i16 on) -> u16 { return call_selected_colony_set_building(b, on); },
    call_message_set_string,
    [](u16 section, u16 file, u16 buffer, u16 max_length) -> i16 {
        // The cast is what turns the box's FFFFh into the -1 that stands for Escape.
        return static_cast<i16>(call_message_show_text_input(section, file, buffer, max_length));
    },
    call_map_view_redraw,
    call_map_cursor_set,
    call_status_show_unit_sailing,
    call_status_show_unit_arriving,
    call_status_show_unit_inbound,
    call_landfall_ask_country_name,
    call_unit_goto_direction,
    call_text_file_open_section,
    call_text_file_read_line,
    call_text_file_read_field,
    call_text_file_close,
};
// A writable copy, made by value: replacing an entry here leaves unit_needs_default untouched, so
// assigning the default table again restores every entry. It is defined after the default table
// because it is initialised from it.
unit_needs_table unit_needs = unit_needs_default;
