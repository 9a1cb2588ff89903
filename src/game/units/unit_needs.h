// What the units call in other game modules: the world map's tile accessors
// and exploring, the text boxes, the colonies, the European powers, the natives, combat and
// contacts, the map screen, the colony screen, sound and the first events. Every such call goes
// through the table unit_needs, so that the tests can put doubles in its place; its default
// entries (unit_needs.cpp) are the providers' call wrappers.
//
// Tile coordinates and nations are signed words; a result of FFFFh reads as -1.
#pragma once

#include "machine.h"

struct unit_needs_table {
    // ---- the world map: tile accessors ----
    u8 (*map_terrain)(i16 x, i16 y);       // the raw terrain byte
    u16 (*map_terrain_type)(i16 x, i16 y); // 27/28 for raised tiles, else bits 0-4; 25 off
    u8 (*map_flags)(i16 x, i16 y);         // the flags byte
    void (*map_set_flags)(i16 x, i16 y, u8 bits, u16 set);
    u8 (*map_region)(i16 x, i16 y);          // the region nibble
    i16 (*map_land_region)(i16 x, i16 y);    // -1 on water or off the inner map
    u16 (*map_is_water)(i16 x, i16 y);       // base type 25 or 26
    u8 (*map_occupant_nation)(i16 x, i16 y); // the occupant nibble, 255 for nobody
    void (*map_set_occupant_nation)(i16 x, i16 y, i16 nation);
    i16 (*map_unit_nation)(i16 x, i16 y);       // -1: no units
    i16 (*map_settlement_nation)(i16 x, i16 y); // -1: no settlement
    i16 (*map_colony_nation)(i16 x, i16 y);     // -1: no colony
    i16 (*map_village_nation)(i16 x, i16 y);    // -1: no village
    u16 (*map_nation_adjacent)(i16 x, i16 y, i16 nation);
    u16 (*map_seen_by_mask)(i16 x, i16 y, i16 nation);
    u16 (*map_has_rumour)(i16 x, i16 y);
    i16 (*map_distance)(i16 dx, i16 dy);
    // ---- the world map: exploring ----
    void (*unit_reveal_map_around)(i16 unit, i16 radius);

    // ---- the text boxes (section and file names are near texts of the data segment) ----
    void (*message_set_number)(u16 slot, i32 value);
    far_pointer (*message_set_table_string)(u16 slot, u16 entry);
    far_pointer (*message_set_country_name)(u16 slot, u16 capital, u16 nation);
    i16 (*message_show)(u16 section, u16 file, i16 default_choice);
    i16 (*message_show_game_text)(u16 section);
    i16 (*message_show_with_advisor)(u16 section, u16 advisor);

    // ---- the colonies, the European powers and the natives ----
    i16 (*colony_at)(i16 x, i16 y);                      // -1: none
    void (*colony_gun_type_set)(u16 icon, u16 strength); // row 23 of the unit types
    u16 (*nation_has_founding_father)(i16 nation, u16 father);
    u16 (*nation_adjective)(i16 nation);   // a string-table entry
    u16 (*nation_people_name)(i16 nation); // a string-table entry
    u8 (*nation_relation)(i16 nation, i16 other);
    void (*nations_add_relation_flags)(i16 nation, i16 other, u8 flags);
    void (*nations_remove_relation_flags)(i16 nation, i16 other, u8 flags);
    void (*nation_add_gold)(i16 nation, i32 amount); // clamped to 0..999,999
    void (*european_nation_select)(i16 nation);
    void (*europe_recruit)(u16 free, u16 flag);
    void (*tribe_select)(i16 tribe);
    u16 (*tribe_alarm)(i16 tribe, i16 nation);
    void (*tribe_change_alarm)(i16 tribe, i16 nation, i16 amount, u16 flag);
    i16 (*village_at)(i16 x, i16 y);
    void (*village_select)(i16 village);
    i16 (*village_find_nearest)(i16 x, i16 y, i16 nation, i16 skip);
    u16 (*unit_enter_village)(i16 unit, i16 x, i16 y);

    // ---- contacts and combat ----
    u16 (*unit_enter_foreign_colony)(i16 unit, i16 colony);
    i16 (*unit_attack)(i16 unit, i16 x, i16 y, i16 show, i16 real);
    void (*unit_check_contacts)(i16 unit, i16 x, i16 y);
    i16 (*unit_cash_treasure)(i16 unit, i16 nation);
    i16 (*unit_combat_strength)(i16 unit, i16 attacking);

    // ---- the map screen, the colony screen, sound and events ----
    u16 (*map_view_redraw_area)(i16 x1, i16 y1, i16 x2, i16 y2, u16 flag);
    void (*map_view_draw_area)(i16 x, i16 y, i16 width, i16 height, u16 flag);
    void (*unit_animate_move)(i16 unit, u16 flags, i16 unused, i16 ux, i16 uy, i16 x, i16 y);
    // The status panel drawn again for the boxes that follow the unit's move (the map screen's
    // status_panel_draw_for_unit, which draws only for the selected unit with the map shown).
    void (*status_panel_draw_for_unit)(i16 unit);
    void (*status_hide)(u16 flag);
    void (*status_append_table_string)(u16 entry);
    void (*status_append)(u16 text);
    void (*status_show_now)(u16 flag, u16 ticks);
    void (*colony_screen_run)(i16 colony);
    void (*sound_command)(u16 command);
    void (*music_change_mood)(u16 mood);
    void (*music_set_next_mood)(u16 mood);
    void (*music_play_track)(u16 track);
    void (*first_event_show)(u16 event);
    void (*screen_show_bytes)(u16 mode);

    // ---- pioneer work, founding, the crossings and the selected unit's moves ----
    i32 (*nation_gold)(i16 nation);
    i16 (*village_land_price)(i16 village, i16 nation, i16 x, i16 y);
    i16 (*tribe_settlement_class)(i16 tribe); // 1-3: how far its villages claim land
    // The nearest colony of the nation (-1 any) in the land region (-1 any); selects it and
    // leaves the distance at DS:8DB8h.
    i16 (*colony_find_nearest)(i16 x, i16 y, i16 nation, i16 region);
    i16 (*colony_create)(i16 nation, i16 x, i16 y, i16 unit); // -1 refused
    u16 (*colony_has_building)(i16 colony, i16 building);
    u16 (*selected_colony_set_building)(i16 building, i16 on);
    far_pointer (*message_set_string)(u16 slot, far_pointer text);
    // A text box with a text field: the default text at the near buffer, at most max_length
    // characters; the text typed is left at DS:9820h. 0 entered, -1 Escape.
    i16 (*message_show_text_input)(u16 section, u16 file, u16 buffer, u16 max_length);
    void (*map_view_redraw)(u16 flag);
    void (*map_cursor_set)(i16 x, i16 y);
    void (*status_show_unit_sailing)(u16 unit);
    void (*status_show_unit_arriving)(u16 unit);
    void (*status_show_unit_inbound)(u16 unit);
    void (*landfall_ask_country_name)();
    u16 (*unit_goto_direction)(i16 unit); // 0-7, 8 no step, FFFFh none
    // The sectioned text files (file and section: near texts); the reader's line and field.
    u16 (*text_file_open_section)(u16 file, u16 section); // 0 found
    far_pointer (*text_file_read_line)();                 // 0 at the end
    far_pointer (*text_file_read_field)();
    void (*text_file_close)();
};
extern unit_needs_table unit_needs;
// The entries as the program runs them: the providers' call wrappers.
extern const unit_needs_table unit_needs_default;
